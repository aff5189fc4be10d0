#!/usr/bin/env python3
"""Runs the commands of every README as written.

Every fenced block of commands in a Markdown file of the repository carries
a comment on the line above it that says how it is proven:

  <!-- doc-test: run -->          run here, in order, in a scratch copy of
                                   the sources with a scratch home folder
  <!-- doc-test: run-stop -->     started; once Wallpaper.bmp appears it gets
                                   Ctrl-C (SIGINT) and must stop politely
  <!-- doc-test: with-dayarc -->  a dayarc is started first; the block must
                                   stop it politely
  <!-- doc-test: in FILE -->      FILE, which CI runs, holds each line as a
                                   whole line or as a quoted string
  <!-- doc-test: windows-retest -->  run with --windows-retest, after the
                                   Windows build, from the repository itself
  <!-- doc-test: skip REASON -->  not run here; the reason is printed

"run" and "run-stop" may end in "expect TEXT": what the block printed must
then hold TEXT (a start-up line of dayarc, a line of dayarc-render --info).

A block of commands without a mark fails the test. Commands that need a
desktop meet stand-ins: no X display (dayarc only writes its file), and
systemctl and journalctl scripts that start, stop and show a dayarc of the
scratch folder. As root everything runs in a PID namespace of its own, so
that pkill reaches no process outside.

readme_commands_test.py --source DIR [--windows-retest]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TEXT_LANGUAGES = {"ini", "text", "txt", "json", "xml", "diff", "c", "cpp", "cmake", "markdown", "md", "roff"}
MARK = re.compile(r"^\s*<!--\s*doc-test:\s*(\S+)\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)(```+)\s*([^\s`]*)")
BUILD_TIMEOUT_S = 900
STOP_TIMEOUT_S = 30

SYSTEMCTL = r"""#!/bin/bash
# Stand-in for systemctl --user and the dayarc.service unit.
set -u
state="$DOC_TEST_STATE"
unit=""
case "$*" in
  "--user enable --now dayarc.service" | "--user enable --now dayarc" | "--user start dayarc.service" | "--user start dayarc") verb=start ;;
  "--user stop dayarc.service" | "--user stop dayarc" | "--user disable --now dayarc.service" | "--user disable --now dayarc") verb=stop ;;
  "--user status dayarc.service" | "--user status dayarc") verb=status ;;
  *) echo "systemctl stand-in: not a command of the README: systemctl $*" >&2; exit 1 ;;
esac
# A process that has ended but is not reaped yet (a zombie) counts as ended.
alive() { [ -r "/proc/$1/stat" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
running() { [ -f "$state/unit.pid" ] && alive "$(cat "$state/unit.pid")"; }
case $verb in
  start)
    running && exit 0
    setsid dayarc >>"$state/journal.log" 2>&1 </dev/null &
    echo $! >"$state/unit.pid"
    ;;
  stop)
    running || exit 0
    pid=$(cat "$state/unit.pid")
    kill -TERM "$pid"
    for _ in $(seq 300); do alive "$pid" || exit 0; sleep 0.1; done
    echo "systemctl stand-in: dayarc did not stop within 30 s" >&2
    exit 1
    ;;
  status) running ;;
esac
"""

JOURNALCTL = r"""#!/bin/bash
# Stand-in for journalctl --user -u dayarc: what the unit's dayarc printed.
case "$*" in
  "--user -u dayarc" | "--user -u dayarc.service" | "--user -b -u dayarc" | "--user -u dayarc -b") ;;
  *) echo "journalctl stand-in: not a command of the README: journalctl $*" >&2; exit 1 ;;
esac
[ -s "$DOC_TEST_STATE/journal.log" ] || { echo "journalctl stand-in: the unit printed nothing" >&2; exit 1; }
cat "$DOC_TEST_STATE/journal.log"
"""


class Block:
    def __init__(self, path, line, language, kind, argument, text):
        self.path, self.line, self.language = path, line, language
        self.kind, self.argument, self.text = kind, argument, text

    def where(self):
        return f"{self.path}:{self.line}"


def source_files(source):
    """The files of the sources: git's tracked and new ones, or without git
    everything outside the build folders."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True)
    if listed.returncode == 0:
        names = [n.decode() for n in listed.stdout.split(b"\0") if n]
        return sorted(n for n in names if os.path.isfile(os.path.join(source, n)))
    found = []
    for folder, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if not d.startswith("build") and d != ".git"]
        found += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    return sorted(found)


def markdown_files(source):
    return [name for name in source_files(source) if name.endswith(".md")]


def read_blocks(source, path):
    lines = open(os.path.join(source, path), encoding="utf-8").read().splitlines()
    blocks, problems = [], []
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        indent, ticks, language = fence.group(1), fence.group(2), fence.group(3).lower()
        start = i
        body = []
        i += 1
        while i < len(lines) and not lines[i].strip().startswith(ticks):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i].lstrip())
            i += 1
        i += 1
        previous = start - 1
        while previous >= 0 and not lines[previous].strip():
            previous -= 1
        mark = MARK.match(lines[previous]) if previous >= 0 else None
        if language in TEXT_LANGUAGES:
            continue
        if not mark:
            problems.append(f"{path}:{start + 1}: a block of commands ({language or 'no language'}) "
                            "without a <!-- doc-test: ... --> mark")
            continue
        blocks.append(Block(path, start + 1, language, mark.group(1), mark.group(2), "\n".join(body) + "\n"))
    return blocks, problems


def command_lines(text):
    joined, current = [], ""
    for line in text.splitlines():
        if current:
            current += "\n"
        current += line
        if line.endswith("\\") or line.endswith("^"):
            continue
        if current.strip() and not current.strip().startswith(("#", "rem ", "::")):
            joined.append(current.strip())
        current = ""
    return joined


def check_in_file(source, block):
    target = os.path.join(source, block.argument)
    if not os.path.isfile(target):
        return f"{block.where()}: {block.argument} does not exist"
    content = open(target, encoding="utf-8").read()
    whole_lines = {line.strip() for line in content.splitlines()}
    for command in command_lines(block.text):
        quoted = any(q + command + q in content for q in ("'", '"', "'''", '"""'))
        if command not in whole_lines and not quoted:
            return f"{block.where()}: {block.argument} does not run {command!r} as written"
    return None


class Sandbox:
    def __init__(self, source):
        self.base = tempfile.mkdtemp(prefix="dayarc-doc-test-")
        self.src = os.path.join(self.base, "src")
        self.home = os.path.join(self.base, "home")
        self.tmp = os.path.join(self.base, "tmp")
        self.state = os.path.join(self.base, "state")
        self.stand_ins = os.path.join(self.base, "stand-ins")
        # The dayarc started here takes its one-copy lock in this runtime
        # folder, never in the user's: another dayarc of the same user on the
        # machine (another suite's, the tester's own) does not stand in its way.
        self.runtime = os.path.join(self.base, "runtime")
        for folder in (self.home, self.tmp, self.state, self.stand_ins):
            os.makedirs(folder)
        os.makedirs(self.runtime, mode=0o700)
        # A scratch copy of the sources, as a fresh clone with the changes at
        # hand: the commands build and write there, never in the repository.
        for name in source_files(source):
            os.makedirs(os.path.dirname(os.path.join(self.src, name)), exist_ok=True)
            shutil.copy2(os.path.join(source, name), os.path.join(self.src, name))
        for name, text in (("systemctl", SYSTEMCTL), ("journalctl", JOURNALCTL)):
            with open(os.path.join(self.stand_ins, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(self.stand_ins, name), 0o755)
        user = os.environ.get("USER") or subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        self.env = {
            "HOME": self.home, "USER": user, "LOGNAME": user, "TMPDIR": self.tmp, "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": self.runtime,
            # The install for oneself first, then the run command's build.
            "PATH": ":".join([self.stand_ins, os.path.join(self.home, ".local/bin"), "/usr/local/bin", "/usr/bin",
                              "/bin", "/usr/sbin", "/sbin", os.path.join(self.src, "build/run/app"),
                              os.path.join(self.src, "build/run/tools/render")]),
            "DOC_TEST_STATE": self.state, "TERM": "dumb", "XDG_RUNTIME_DIR": self.runtime,
        }
        for name in ("CI", "CMAKE_BUILD_PARALLEL_LEVEL"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def wallpaper_written(self):
        return os.path.exists(os.path.join(self.tmp, "Wallpaper.bmp"))

    def start(self, command, log):
        return subprocess.Popen(command, cwd=self.src, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)


def wait_for(predicate, timeout_s, process=None):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if predicate():
            return True
        if process is not None and process.poll() is not None:
            return predicate()
        time.sleep(0.1)
    return predicate()


def tail(path, lines=15):
    with open(path, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def expectation_missing(block, log_path):
    if not block.argument.startswith("expect "):
        return None
    wanted = block.argument[len("expect "):]
    with open(log_path, errors="replace") as f:
        if wanted in f.read():
            return None
    return f"{block.where()}: the output does not hold {wanted!r}:\n{tail(log_path)}"


def run_block(sandbox, block, index):
    log_path = os.path.join(sandbox.base, f"block-{index}.log")
    with open(log_path, "w") as log:
        if block.kind == "run":
            process = sandbox.start(["bash", "-e", "-c", block.text], log)
            try:
                status = process.wait(timeout=BUILD_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                return f"{block.where()}: did not end within {BUILD_TIMEOUT_S} s"
            if status != 0:
                return f"{block.where()}: status {status}:\n{tail(log_path)}"
            return expectation_missing(block, log_path)

        if block.kind == "run-stop":
            if os.path.exists(os.path.join(sandbox.tmp, "Wallpaper.bmp")):
                os.remove(os.path.join(sandbox.tmp, "Wallpaper.bmp"))
            process = sandbox.start(["bash", "-e", "-c", block.text], log)
            if not wait_for(sandbox.wallpaper_written, BUILD_TIMEOUT_S, process):
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGKILL)
                return f"{block.where()}: no Wallpaper.bmp (status {process.poll()}):\n{tail(log_path)}"
            os.killpg(process.pid, signal.SIGINT)  # what Ctrl-C in a terminal does
            try:
                status = process.wait(timeout=STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                return f"{block.where()}: Ctrl-C did not stop it within {STOP_TIMEOUT_S} s"
            if status != 0:
                return f"{block.where()}: Ctrl-C ended it with status {status}:\n{tail(log_path)}"
            if sandbox.wallpaper_written():
                return f"{block.where()}: Ctrl-C left Wallpaper.bmp behind"
            return expectation_missing(block, log_path)

        if block.kind == "with-dayarc":
            program = shutil.which("dayarc", path=sandbox.env["PATH"])
            if not program:
                return f"{block.where()}: no dayarc on the scratch PATH to stop"
            with open(os.path.join(sandbox.base, "dayarc.log"), "w") as dayarc_log:
                dayarc = subprocess.Popen([program], cwd=sandbox.src, env=sandbox.env, stdin=subprocess.DEVNULL,
                                          stdout=dayarc_log, stderr=subprocess.STDOUT)
            if not wait_for(sandbox.wallpaper_written, 60, dayarc):
                dayarc.kill()
                return f"{block.where()}: the dayarc to stop did not start:\n{tail(dayarc_log.name)}"
            status = sandbox.start(["bash", "-e", "-c", block.text], log).wait(timeout=STOP_TIMEOUT_S)
            try:
                ended = dayarc.wait(timeout=STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                dayarc.kill()
                dayarc.wait()
                return f"{block.where()}: dayarc still runs after the block (status {status})"
            if status != 0 or ended != 0:
                return f"{block.where()}: block status {status}, dayarc ended with {ended}:\n{tail(log_path)}"
            return None
    return f"{block.where()}: unknown doc-test kind {block.kind!r}"


def in_own_pid_namespace():
    """As root, runs this script again in a PID namespace of its own. Not for
    the Windows recipe: it stops nothing with pkill, and an X server in the
    namespace would leave a lock naming a process number of the namespace."""
    if "--windows-retest" in sys.argv:
        return None
    if os.environ.get("DAYARC_DOC_TEST_NAMESPACE") or os.geteuid() != 0 or not shutil.which("unshare"):
        return None
    env = dict(os.environ, DAYARC_DOC_TEST_NAMESPACE="1")
    return subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", sys.executable] + sys.argv, env=env).returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--windows-retest", action="store_true")
    args = parser.parse_args()
    source = os.path.abspath(args.source)

    status = in_own_pid_namespace()
    if status is not None:
        return status

    blocks, failures = [], []
    for path in markdown_files(source):
        found, problems = read_blocks(source, path)
        blocks += found
        failures += problems
    skipped = []

    if args.windows_retest:
        chosen = [b for b in blocks if b.kind == "windows-retest"]
        if not os.path.isdir(os.path.join(source, "build/windows/win")):
            print("SKIP: no Windows build in build/windows (scripts/windows/build.sh build/windows)")
            return 1 if os.environ.get("CI") else SKIP
        for block in chosen:
            result = subprocess.run(["bash", "-e", "-c", block.text], cwd=source, stdin=subprocess.DEVNULL,
                                    timeout=BUILD_TIMEOUT_S)
            print(("ok   " if result.returncode == 0 else "FAIL ") + block.where())
            if result.returncode != 0:
                failures.append(f"{block.where()}: status {result.returncode}")
    else:
        run_kinds = {"run", "run-stop", "with-dayarc"}
        if os.geteuid() != 0 and any(b.kind == "with-dayarc" for b in blocks):
            skipped.append("the blocks that stop dayarc with pkill -u \"$USER\" run only as root, "
                           "in a PID namespace, so that they reach no other copy of this user's")
        sandbox = Sandbox(source)
        try:
            for index, block in enumerate(blocks):
                if block.kind in ("in",):
                    problem = check_in_file(source, block)
                elif block.kind == "skip":
                    print(f"skip {block.where()}: {block.argument}")
                    continue
                elif block.kind == "windows-retest":
                    print(f"later {block.where()}: run after the Windows build (--windows-retest)")
                    continue
                elif block.kind in run_kinds:
                    if block.kind == "with-dayarc" and os.geteuid() != 0:
                        continue
                    problem = run_block(sandbox, block, index)
                else:
                    problem = f"{block.where()}: unknown doc-test kind {block.kind!r}"
                print(("FAIL " if problem else "ok   ") + f"{block.where()} ({block.kind} {block.argument})".strip())
                if problem:
                    failures.append(problem)
        finally:
            subprocess.run([os.path.join(sandbox.stand_ins, "systemctl"), "--user", "stop", "dayarc"],
                           env=sandbox.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            sandbox.close()

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        return 1
    for reason in skipped:
        print("SKIP: " + reason)
    if skipped:
        return 1 if os.environ.get("CI") else SKIP
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
