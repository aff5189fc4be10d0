#!/usr/bin/env python3
"""The light and dark theme of dayarc.exe under Wine.

With Theme = sun in the Config.ini beside the program, the Personalize
values AppsUseLightTheme and SystemUsesLightTheme are 1 at noon and 0 at
midnight (the next frame is asked for by a second start), each change is
broadcast as WM_SETTINGCHANGE "ImmersiveColorSet", and a polite stop hands
back the user's own values; so does a polite stop after taskkill /F and a
new start.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import Wine, check, failures, wait_for, windows_path  # noqa: E402

PERSONALIZE_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
NAMES = ("appsuselighttheme", "systemuseslighttheme")
NOON = 1718877600  # 2024-06-20 10:00 UTC, noon in Zurich
MIDNIGHT = NOON + 43200
TIMEOUT_S = 60
CONFIG = "Latitude = 47.37N\r\nLongitude = 8.54E\r\nUpdateDelay = 1\r\nTheme = sun\r\n"


def personalize(wine):
    values = wine.registry_key(PERSONALIZE_KEY) or {}
    return tuple(values.get(name) for name in NAMES)


def set_personalize(wine, apps, system):
    for name, value in zip(("AppsUseLightTheme", "SystemUsesLightTheme"), (apps, system)):
        if value is None:
            args = ["reg", "delete", PERSONALIZE_KEY, "/v", name, "/f"]
        else:
            args = ["reg", "add", PERSONALIZE_KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f"]
        wine.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def saved_theme_files():
    return glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local", "dayarc",
                                  "previous-theme"))


class Run:
    def __init__(self, wine, exe, moment, base):
        self.wine = wine
        env = dict(os.environ, DAYARC_FRAME_TIME=moment)
        self.err_path = os.path.join(base, "stderr.txt")
        with open(self.err_path, "ab") as err:
            self.process = wine.start([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err, env=env)

    def quiet(self, args, env=None):
        return self.wine.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=env)

    def stop_politely(self):
        self.quiet(["taskkill", "/IM", "dayarc.exe"])
        try:
            self.process.wait(timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            return None
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.quiet(["taskkill", "/F", "/IM", "dayarc.exe"])
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def broadcasts(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines().count("ImmersiveColorSet")
    except OSError:
        return 0


def run(wine, args, base):
    folder = os.path.join(base, "bin")
    os.makedirs(folder)
    exe = os.path.join(folder, "dayarc.exe")
    shutil.copy(args.program, exe)
    with open(os.path.join(folder, "Config.ini"), "w", newline="") as f:
        f.write(CONFIG)
    heard = os.path.join(base, "heard.txt")
    listener = wine.start([args.listener, windows_path(heard)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    try:
        check(wait_for(lambda: os.path.exists(heard), TIMEOUT_S), "the listener window is up")
        user = (1, 0)
        set_personalize(wine, *user)

        first = Run(wine, exe, f"{NOON},43200", base)
        try:
            check(wait_for(lambda: personalize(wine) == (1, 1), TIMEOUT_S), f"light at noon ({personalize(wine)})")
            check(wait_for(lambda: broadcasts(heard) >= 1, 20), "the switch to light is broadcast")
            check(len(saved_theme_files()) == 1, "the user's values are kept in previous-theme")
            # A second start asks the running copy for a new frame: midnight
            # (as at log-in, without the message box a user's start shows).
            wine.run([exe, "--login"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     env=dict(os.environ, DAYARC_FRAME_TIME=str(NOON)), timeout=TIMEOUT_S)
            check(wait_for(lambda: personalize(wine) == (0, 0), TIMEOUT_S), f"dark at midnight ({personalize(wine)})")
            check(wait_for(lambda: broadcasts(heard) >= 2, 20), "the switch to dark is broadcast")
            status = first.stop_politely()
            check(status == 0, f"a polite stop ends it with status 0 ({status})")
        finally:
            first.kill()
        check(personalize(wine) == user, f"the user's values are back ({personalize(wine)})")
        check(broadcasts(heard) >= 3, "the hand-back is broadcast")
        check(saved_theme_files() == [], "nothing is kept after the stop")

        killed = Run(wine, exe, str(MIDNIGHT), base)
        try:
            check(wait_for(lambda: personalize(wine) == (0, 0), TIMEOUT_S), "dark at midnight")
        finally:
            killed.kill()
        check(personalize(wine) == (0, 0), "killed with /F, the dark values stay")
        again = Run(wine, exe, str(MIDNIGHT), base)
        try:
            check(wait_for(lambda: personalize(wine) == (0, 0), TIMEOUT_S),
                  "a new start stays dark")
            status = again.stop_politely()
            check(status == 0, f"a polite stop ends it with status 0 ({status})")
        finally:
            again.kill()
        check(personalize(wine) == user, f"after a kill, a new start and a stop the user's values are back "
                                         f"({personalize(wine)})")
        check(saved_theme_files() == [], "nothing is kept after the stop")
    finally:
        listener.kill()
        wine.run(["taskkill", "/F", "/IM", os.path.basename(args.listener)], stdin=subprocess.DEVNULL,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the cross build's Wine runner")
    parser.add_argument("--program", required=True, help="dayarc.exe")
    parser.add_argument("--listener", required=True, help="dayarc-settings-listener.exe")
    args = parser.parse_args()
    wine = Wine(args.wine)
    saved = personalize(wine)
    base = tempfile.mkdtemp(prefix="dayarc-windows-theme-")
    try:
        run(wine, args, base)
    finally:
        for path in saved_theme_files():
            os.remove(path)
        set_personalize(wine, *saved)
        shutil.rmtree(base, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
