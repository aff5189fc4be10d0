#!/usr/bin/env python3
"""The direction of the dependencies, as the includes have it.

- Nothing in render/, image/ or config/ reaches platform/desktop.h, also
  through other headers: a frame is painted the same with or without a
  desktop, and the preview tool paints what the program hands over.
- Only platform/ includes the system's desktop headers (windows.h and the
  other Win32 headers, Xlib, GIO and GLib): the rest of the program builds
  without them.

include_direction_test.py --source DIR
"""

import argparse
import os
import re
import sys

FOREIGN_OF_DESKTOP = ("render", "image", "config")
PRODUCT = ("app", "assets", "config", "image", "render", "solar")
DESKTOP_HEADER = "platform/desktop.h"
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>", re.MULTILINE)
SYSTEM_DESKTOP = re.compile(r"^(windows\.h|winuser\.h|shobjidl\.h|objbase\.h|shlobj\.h|X11/|gio/|glib\.h|glib/)", re.I)
SOURCE_SUFFIXES = (".h", ".cpp", ".inl")


def resolve(source, including, name):
    """The file a quoted include names: beside the including file first,
    then from the top of the sources (the one include directory)."""
    for candidate in (os.path.join(os.path.dirname(including), name), name):
        path = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(source, path)):
            return path
    return None


def quoted_includes(source, path, cache):
    if path not in cache:
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        names = [resolve(source, path, n) for n in QUOTED.findall(text)]
        cache[path] = [n for n in names if n]
    return cache[path]


def chain_to(source, start, target, cache):
    """The chain of includes from start to target, or None."""
    seen = {start}
    queue = [[start]]
    while queue:
        chain = queue.pop(0)
        for name in quoted_includes(source, chain[-1], cache):
            if name == target:
                return chain + [name]
            if name not in seen:
                seen.add(name)
                queue.append(chain + [name])
    return None


def files_under(source, folders):
    for folder in folders:
        for directory, _, names in os.walk(os.path.join(source, folder)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), source)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    source = parser.parse_args().source
    cache = {}
    problems = []
    checked = 0
    for path in files_under(source, FOREIGN_OF_DESKTOP):
        checked += 1
        chain = chain_to(source, path, DESKTOP_HEADER, cache)
        if chain:
            problems.append(f"{path} reaches {DESKTOP_HEADER}: " + " -> ".join(chain))
    for path in files_under(source, PRODUCT):
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            for name in ANGLED.findall(f.read()):
                if SYSTEM_DESKTOP.match(name):
                    problems.append(f"{path} includes <{name}>, which only platform/ may include")
    for problem in problems:
        print("FAIL: " + problem)
    if checked == 0:
        print(f"FAIL: no sources found under {', '.join(FOREIGN_OF_DESKTOP)} of {source}")
        return 1
    if problems:
        return 1
    print(f"PASS: {checked} files of {', '.join(FOREIGN_OF_DESKTOP)} stay clear of {DESKTOP_HEADER}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
