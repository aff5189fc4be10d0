#!/usr/bin/env python3
"""dayarc.exe under Wine on Xvfb, as the session and other programs treat it.

cancelled-logoff  WM_QUERYENDSESSION, then WM_ENDSESSION(FALSE) (a log-off the
                  user cancelled): dayarc answers yes, runs on and paints.
end-session       wineboot -e, ten times: each run takes its whole exit path
                  (the user's wallpaper back, the saved copy and the frame gone).
users-picture     another program sets a picture while dayarc runs: dayarc
                  says it yields, paints no more, and a stop hands that
                  picture back.
deep-temp         a TEMP of 250 characters: frames and log go to
                  %LOCALAPPDATA%\\dayarc, said in the log.
deleted-temp      the TEMP folder deleted while dayarc runs is made again at
                  the next frame.
squatted-lock     Local\\dayarc held by an event: dayarc says so in a log and
                  does not run.
refused-hand-back the wallpaper setting refuses every write at the stop (its
                  registry key taken away): the user's picture stays saved
                  and the log says so once; once the setting takes writes
                  again, the next run's stop hands the picture back.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import Wine, check, failures, wait_for, windows_path  # noqa: E402

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
ENVIRONMENT_KEY = r"HKCU\Environment"
PREVIOUS = r"C:\users\Public\Pictures\before dayarc.bmp"
TIMEOUT_S = 60


def quiet():
    return {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


class Run:
    """One dayarc.exe started with TEMP at folder and previous as the
    wallpaper (None: the wallpaper as it is)."""

    def __init__(self, wine, exe, temp_unix, state_unix, previous=PREVIOUS):
        self.wine, self.exe, self.temp, self.state = wine, exe, temp_unix, state_unix
        wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", windows_path(temp_unix))
        if previous is not None:
            wine.set_registry_value(DESKTOP_KEY, "Wallpaper", previous)
        self.frame = os.path.join(temp_unix, "Wallpaper.bmp")
        self.process = wine.start([exe], **quiet())

    def wallpaper(self):
        return self.wine.registry_value(DESKTOP_KEY, "Wallpaper")

    def painting(self, folder=None):
        frame = os.path.join(folder or self.temp, "Wallpaper.bmp")
        setting = windows_path(folder or self.temp).replace("\\", "/") + "/Wallpaper.bmp"
        return wait_for(lambda: os.path.exists(frame) and self.wallpaper() == setting, TIMEOUT_S)

    def log(self, folder=None):
        try:
            with open(os.path.join(folder or self.temp, "dayarc.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def ended(self, timeout_s=TIMEOUT_S):
        try:
            self.process.wait(timeout=timeout_s)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop_politely(self):
        self.wine.run(["taskkill", "/IM", "dayarc.exe"], **quiet())
        return self.ended()

    def end(self):
        if self.process.poll() is None:
            self.wine.run(["taskkill", "/F", "/IM", "dayarc.exe"], **quiet())
            if not self.ended(30):
                self.process.kill()
                self.process.wait()


def tool(wine, tool_exe, *args):
    result = wine.run([tool_exe] + list(args), stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT_S)
    return result.returncode, result.stdout.decode("utf-8", "replace").strip()


def case_cancelled_logoff(wine, exe, tool_exe, base, state):
    temp = os.path.join(base, "temp")
    os.makedirs(temp)
    run = Run(wine, exe, temp, state)
    try:
        check(run.painting(), "dayarc paints")
        status, answer = tool(wine, tool_exe, "query")
        check(status == 0 and answer == "1", f"WM_QUERYENDSESSION is answered yes ({status}, {answer!r})")
        status, _ = tool(wine, tool_exe, "cancel")
        check(status == 0, "WM_ENDSESSION(FALSE) is served")
        time.sleep(2)
        check(run.process.poll() is None, "after the cancelled log-off dayarc still runs")
        before = os.stat(run.frame).st_mtime_ns
        tool(wine, tool_exe, "display")
        check(wait_for(lambda: os.path.exists(run.frame) and os.stat(run.frame).st_mtime_ns != before, TIMEOUT_S),
              "and paints a new frame when asked")
        check(run.stop_politely() and run.wallpaper() == PREVIOUS, "a stop still hands the wallpaper back")
    finally:
        run.end()


def case_end_session(wine, exe, tool_exe, base, state):
    temp = os.path.join(base, "temp")
    os.makedirs(temp)
    whole = 0
    for attempt in range(10):
        run = Run(wine, exe, temp, state)
        try:
            if not check(run.painting(), f"run {attempt + 1}: dayarc paints"):
                continue
            saved = os.path.join(state, "previous-wallpaper")
            check(os.path.exists(saved), f"run {attempt + 1}: the saved copy is there while it runs")
            wine.run(["wineboot", "-e"], **quiet(), timeout=TIMEOUT_S)
            ended = run.ended()
            back = run.wallpaper() == PREVIOUS
            gone = not os.path.exists(saved) and not os.path.exists(run.frame)
            print(f"     run {attempt + 1}: ended {ended}, wallpaper back {back}, files gone {gone}", flush=True)
            whole += ended and back and gone
        finally:
            run.end()
    check(whole == 10, f"the end of the session ran the whole exit path {whole} of 10 times")


def users_picture(base):
    """A picture of the user's that is there: a 1x1 bitmap; its Windows path."""
    mine_unix = os.path.join(base, "my own.bmp")
    with open(mine_unix, "wb") as f:
        f.write(b"BM" + (58).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") +
                (40).to_bytes(4, "little") + (1).to_bytes(4, "little") + (1).to_bytes(4, "little") +
                (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24) + b"\x10\x20\x30\x00")
    return windows_path(mine_unix)


def case_users_picture(wine, exe, tool_exe, base, state):
    temp = os.path.join(base, "temp")
    os.makedirs(temp)
    mine = users_picture(base)
    run = Run(wine, exe, temp, state)
    try:
        check(run.painting(), "dayarc paints")
        status, _ = tool(wine, tool_exe, "set-wallpaper", mine)
        check(status == 0, "another program sets a picture")
        check(wait_for(lambda: "dayarc pauses" in run.log(), TIMEOUT_S),
              f"dayarc says it yields ({run.log().splitlines()[-1:]})")
        # A frame asked for is not painted over the user's picture.
        tool(wine, tool_exe, "display")
        time.sleep(3)
        check(run.wallpaper() == mine, f"the user's picture stays ({run.wallpaper()!r})")
        check(run.stop_politely(), "a polite stop ends it")
        check(run.wallpaper() == mine, f"and hands back the user's picture, not the one of before ({run.wallpaper()!r})")
    finally:
        run.end()


def case_deep_temp(wine, exe, tool_exe, base, state):
    deep = os.path.join(base, "t")
    # 250 characters as Windows sees it (Z:\...).
    deep += "t" * (250 - len(windows_path(deep)))
    os.makedirs(deep)
    check(len(windows_path(deep)) == 250, f"TEMP has {len(windows_path(deep))} characters")
    run = Run(wine, exe, deep, state)
    try:
        setting = wine.environment_value("LOCALAPPDATA").replace("\\", "/") + "/dayarc/Wallpaper.bmp"
        check(wait_for(lambda: os.path.exists(os.path.join(state, "Wallpaper.bmp")) and run.wallpaper() == setting,
                       TIMEOUT_S), f"frames go to %LOCALAPPDATA%\\dayarc ({run.wallpaper()!r})")
        check("too deep" in run.log(folder=state), f"the log there says why ({run.log(folder=state)[:300]!r})")
        check(run.stop_politely() and not os.path.exists(os.path.join(state, "Wallpaper.bmp")),
              "a stop removes the frame there")
    finally:
        run.end()


def case_deleted_temp(wine, exe, tool_exe, base, state):
    temp = os.path.join(base, "temp", "Temp")
    os.makedirs(temp)
    run = Run(wine, exe, temp, state)
    try:
        check(run.painting(), "dayarc paints")
        shutil.rmtree(os.path.join(base, "temp"))
        tool(wine, tool_exe, "display")
        check(wait_for(lambda: os.path.exists(run.frame), TIMEOUT_S), "the next frame makes the folder again")
        check(run.stop_politely() and run.wallpaper() == PREVIOUS, "a stop hands the wallpaper back")
    finally:
        run.end()


def case_squatted_lock(wine, exe, tool_exe, base, state):
    temp = os.path.join(base, "temp")
    os.makedirs(temp)
    squatter = wine.start([tool_exe, "squat", "60"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    try:
        check(squatter.stdout.readline().strip() == b"squatting", "an event holds Local\\dayarc")
        run = Run(wine, exe, temp, state)
        try:
            check(run.ended(), "dayarc does not run")
            check(run.process.returncode != 0, f"and ends with a failure (status {run.process.returncode})")
            said = run.log(folder=state)
            check("Local\\dayarc" in said and "does not start" in said, f"the log says why ({said!r})")
            check(not os.path.exists(run.frame), "no frame was painted")
        finally:
            run.end()
    finally:
        squatter.kill()
        squatter.wait()
        wine.run(["taskkill", "/F", "/IM", "dayarc-session.exe"], **quiet())


def saved_value(state):
    """The wallpaper kept in the saved copy (its last line), or None."""
    try:
        with open(os.path.join(state, "previous-wallpaper"), "rb") as f:
            return f.read().decode("utf-8", "replace").split("\n")[-1]
    except OSError:
        return None


def case_refused_hand_back(wine, exe, tool_exe, base, state):
    temp = os.path.join(base, "temp")
    os.makedirs(temp)
    mine = users_picture(base)
    refuser = None
    run = Run(wine, exe, temp, state, previous=mine)
    try:
        check(run.painting(), "dayarc paints over the user's picture")
        check(saved_value(state) == mine, f"the user's picture is saved ({saved_value(state)!r})")
        frame_setting = run.wallpaper()
        refuser = wine.start([tool_exe, "refuse-desktop-key"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        check(refuser.stdout.readline().strip() == b"refusing", "the wallpaper setting refuses every write")
        check(run.stop_politely(), "a polite stop ends dayarc")
        check(saved_value(state) == mine, f"the saved copy still holds the user's picture ({saved_value(state)!r})")
        said = run.log().count("could not be handed back")
        check(said == 1, f"the log says once that the hand-back failed ({said} times)")

        refuser.stdin.close()
        check(refuser.stdout.readline().strip() == b"allowing" and refuser.wait(TIMEOUT_S) == 0,
              "the wallpaper setting takes writes again")
        refuser = None
        check(run.wallpaper() == frame_setting, f"and still names dayarc's frame ({run.wallpaper()!r})")
        # The setting still names the frame of the run before.
        again = Run(wine, exe, temp, state, previous=None)
        try:
            check(again.painting(), "the next run paints")
            check(again.stop_politely(), "and a polite stop ends it")
            check(again.wallpaper() == mine, f"which hands back the user's picture ({again.wallpaper()!r})")
            check(saved_value(state) is None, "and removes the saved copy")
        finally:
            again.end()
    finally:
        run.end()
        if refuser is not None:
            refuser.stdin.close()
            try:
                refuser.wait(TIMEOUT_S)
            except subprocess.TimeoutExpired:
                refuser.kill()
                refuser.wait()


CASES = {
    "cancelled-logoff": case_cancelled_logoff,
    "end-session": case_end_session,
    "users-picture": case_users_picture,
    "deep-temp": case_deep_temp,
    "deleted-temp": case_deleted_temp,
    "squatted-lock": case_squatted_lock,
    "refused-hand-back": case_refused_hand_back,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the cross build's Wine runner")
    parser.add_argument("--program", required=True, help="dayarc.exe")
    parser.add_argument("--tool", required=True, help="dayarc-session.exe")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()

    wine = Wine(args.wine)
    saved_temp = wine.registry_value(ENVIRONMENT_KEY, "TEMP")
    saved_wallpaper = wine.registry_value(DESKTOP_KEY, "Wallpaper")
    local = wine.environment_value("LOCALAPPDATA")
    state = wine.unix_path(local + r"\dayarc")
    base = tempfile.mkdtemp(prefix="dayarc-session-e2e-")
    try:
        for leftover in glob.glob(os.path.join(state, "*")):
            os.remove(leftover)
        CASES[args.case](wine, args.program, args.tool, base, state)
    finally:
        for leftover in glob.glob(os.path.join(state, "*")):
            os.remove(leftover)
        wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", saved_temp)
        wine.set_registry_value(DESKTOP_KEY, "Wallpaper", saved_wallpaper)
        shutil.rmtree(base, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
