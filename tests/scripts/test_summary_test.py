#!/usr/bin/env python3
"""The summary of the test command on a small JUnit file of each kind of
test: passed, failed, skipped with a reason, and a desktop test that ran
twice because its desktop crashed under the first run.

test_summary_test.py --script scripts/test_summary.py
"""

import argparse
import os
import subprocess
import sys
import tempfile

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="native" tests="5">
<testcase name="e2e_xfce_desktop" status="run"><system-out>FAIL: no second frame
DESKTOP LOST: xfdesktop (process 42) ended while the test ran: the desktop itself crashed, not dayarc
RETRIED: the desktop crashed under the first run (see DESKTOP LOST above); running the test once more
PASS</system-out></testcase>
<testcase name="e2e_mate_desktop" status="run"><system-out>PASS</system-out></testcase>
<testcase name="e2e_lxde_desktop" status="fail"><failure message="Failed"/><system-out>FAIL: boom</system-out></testcase>
<testcase name="e2e_sway_desktop" status="run"><skipped message="Skipped"/><system-out>SKIP: sway is missing</system-out></testcase>
<testcase name="e2e_kde_desktop" status="run"><system-out>PASS</system-out></testcase>
</testsuite>
"""

# (suite argument, lines the summary must hold, status)
CASES = [
    ("native|failed||{junit}",
     ["native           FAILED   3 passed, 1 failed, 1 skipped, 1 retried",
      "failed: e2e_lxde_desktop",
      "retried once, the desktop crashed under it (xfdesktop (process 42)): e2e_xfce_desktop",
      "skipped (sway is missing): e2e_sway_desktop"], 1),
    ("debian package|passed|installed into a fresh root|",
     ["debian package   passed   installed into a fresh root"], 0),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    script = parser.parse_args().script
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        junit = os.path.join(folder, "ctest-junit.xml")
        with open(junit, "w", encoding="utf-8") as f:
            f.write(JUNIT)
        for suite, expected, status in CASES:
            shown = subprocess.run([sys.executable, script, suite.format(junit=junit)], capture_output=True, text=True)
            lines = [line.strip() for line in shown.stdout.splitlines()]
            for line in expected:
                if line.strip() not in lines:
                    problems.append(f"{suite}: no line {line!r} in:\n{shown.stdout}")
            if shown.returncode != status:
                problems.append(f"{suite}: status {shown.returncode}, not {status}")
        # A passing run without a retry says nothing of retries.
        with open(junit, "w", encoding="utf-8") as f:
            f.write(JUNIT.replace("RETRIED:", "Retried by hand:"))
        shown = subprocess.run([sys.executable, script, f"native|passed||{junit}"], capture_output=True, text=True)
        if "retried" in shown.stdout:
            problems.append(f"a run without RETRIED shows a retry:\n{shown.stdout}")
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("PASS: the summary shows every kind of result, retries by name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
