#!/usr/bin/env python3
"""One screen at the end of the test command: every suite, what passed,
what failed and what was skipped and why.

test_summary.py SUITE...   where each SUITE is NAME|STATUS|NOTE|JUNIT_XML
(STATUS passed, failed or skipped; NOTE and JUNIT_XML may be empty).
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

LISTED = 6  # names shown per list before "and N more"


def skip_reason(case):
    output = case.findtext("system-out") or ""
    for line in output.splitlines():
        match = re.match(r"\s*SKIP:\s*(.*)", line)
        if match:
            return match.group(1)
    # GoogleTest: "file:line: Skipped" and the message on the next line.
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return lines[i + 1].strip()
    skipped = case.find("skipped")
    message = skipped.get("message") if skipped is not None else ""
    return f"no reason given ({message})" if message else "no reason given"


def lost_desktop(output):
    """What the first run of a retried desktop test said of the crash."""
    for line in output.splitlines():
        match = re.match(r"\s*DESKTOP LOST:\s*(.*?) ended while the test ran", line)
        if match:
            return match.group(1)
    return "the desktop crashed"


def read_junit(path):
    """Each test passed, failed or skipped, and those run twice because the
    desktop crashed under the first run (with what crashed)."""
    passed, failed, skipped, retried = [], [], [], []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        if re.search(r"^\s*RETRIED:", output, re.MULTILINE):
            retried.append((name, lost_desktop(output)))
        if case.get("status") == "notrun" or case.find("skipped") is not None or "[  SKIPPED ]" in output:
            skipped.append((name, skip_reason(case)))
        elif case.get("status") == "fail" or case.find("failure") is not None:
            failed.append(name)
        else:
            passed.append(name)
    return passed, failed, skipped, retried


def shortened(names):
    shown = ", ".join(names[:LISTED])
    return shown + (f" and {len(names) - LISTED} more" if len(names) > LISTED else "")


def main():
    print("=" * 72)
    print("Summary")
    overall = 0
    for spec in sys.argv[1:]:
        name, status, note, junit = (spec.split("|", 3) + ["", "", ""])[:4]
        if status == "failed":
            overall = 1
        line = f"{name:<16} {status.upper() if status == 'failed' else status:<8}"
        details = []
        if junit and os.path.isfile(junit):
            passed, failed, skipped, retried = read_junit(junit)
            line += f" {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped"
            if retried:
                line += f", {len(retried)} retried"
            if failed:
                details.append("failed: " + shortened(failed))
            for test, crashed in retried:
                details.append(f"retried once, the desktop crashed under it ({crashed}): {test}")
            reasons = {}
            for test, reason in skipped:
                reasons.setdefault(reason, []).append(test)
            for reason, tests in reasons.items():
                details.append(f"skipped ({reason}): " + shortened(tests))
        if note:
            line += ("; " if junit else " ") + note
        print(line)
        for detail in details:
            print(" " * 19 + detail)
    print("=" * 72)
    return overall


if __name__ == "__main__":
    sys.exit(main())
