#!/usr/bin/env python3
"""The objects built for a wider instruction set keep their code to
themselves.

An inline function or template that a SIMD object instantiates is emitted
there as a weak symbol, compiled with that object's instruction set; the
linker keeps one copy of each weak symbol for the whole program, and may
keep this one, so that a caller on a processor without AVX2 runs AVX2
instructions. So every weak symbol an object compiled with -msse2, -mavx2
or the like defines must lie in a namespace of its own, one named after its
instruction set (dayarc::avx2_kernels for -mavx2).

simd_symbols_test.py --compile-commands FILE --nm NM
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys

ISA_FLAG = re.compile(r"^-m(sse\d*|ssse3|avx\w*|fma|bmi\d?|f16c|popcnt|sse4\.\d|sse4[a-z]?)$")
# Defined weak symbols: W and V, and GNU unique objects (u), which the
# linker merges in the same way.
WEAK_TYPES = {"W", "V", "u"}
NAMESPACE = re.compile(r"\bnamespace\s+(\w+)\s*\{")


def simd_objects(commands_file):
    """(source, object, instruction sets) of every compile with an
    instruction-set flag."""
    with open(commands_file, encoding="utf-8") as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        words = entry.get("arguments") or shlex.split(entry["command"])
        flags = [w[2:] for w in words if ISA_FLAG.match(w)]
        if not flags or "-o" not in words:
            continue
        output = words[words.index("-o") + 1]
        found.append((entry["file"], os.path.join(entry["directory"], output), flags))
    return found


def own_namespaces(source, flags):
    """The namespaces of the source named after one of its instruction sets."""
    with open(source, encoding="utf-8", errors="replace") as f:
        names = NAMESPACE.findall(f.read())
    return sorted({n for n in names if any(flag.replace(".", "") in n for flag in flags)})


def weak_symbols(nm, path):
    listed = subprocess.run([nm, "-C", "--defined-only", path], capture_output=True, text=True, check=True)
    symbols = []
    for line in listed.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] in WEAK_TYPES:
            symbols.append(parts[2])
    return symbols


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    objects = simd_objects(args.compile_commands)
    if not objects:
        print("SKIP: no object is compiled with an instruction-set flag here")
        return 77
    problems = []
    for source, path, flags in objects:
        if not os.path.isfile(path):
            problems.append(f"{path} is not built")
            continue
        namespaces = own_namespaces(source, flags)
        if not namespaces:
            problems.append(f"{source} (-m{', -m'.join(flags)}) declares no namespace named after its instruction set")
            continue
        allowed = tuple(f"dayarc::{n}::" for n in namespaces)
        for symbol in weak_symbols(args.nm, path):
            if not symbol.startswith(allowed):
                problems.append(f"{os.path.basename(source)} (-m{', -m'.join(flags)}) defines the weak symbol "
                                f"{symbol} outside {' and '.join(a[:-2] for a in allowed)}")
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("PASS: " + ", ".join(os.path.basename(s) for s, _, _ in objects) + ": no weak symbol outside their own namespaces")
    return 0


if __name__ == "__main__":
    sys.exit(main())
