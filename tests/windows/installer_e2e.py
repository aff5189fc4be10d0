#!/usr/bin/env python3
"""The Windows installer end to end under Wine on Xvfb.

dayarc-setup.exe /S installs for the user without elevation into
%LOCALAPPDATA%\\Programs\\dayarc: the program, its text and the uninstaller,
a Start-menu entry, the Run value that starts it at log-in, an Apps &
features entry with version and size; and it starts dayarc, whose file
becomes the wallpaper. The uninstaller /S stops dayarc politely, which hands
the previous wallpaper back, and leaves no file, no Run value and no Apps &
features entry. An upgrade or an uninstall over a copy that is slow to stop
waits for it; a program file that cannot be replaced fails the install. The
zip holds the program and its text.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import Wine, check, failures, require, wait_for, windows_path  # noqa: E402

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
ENVIRONMENT_KEY = r"HKCU\Environment"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\dayarc"
PREVIOUS_WALLPAPER = r"C:\users\Public\Pictures\before dayarc.bmp"
# The README's commands, run as written in a command prompt.
INSTALL_COMMAND = "dayarc-setup.exe /S"
STOP_COMMAND = "taskkill /IM dayarc.exe"
UNINSTALL_COMMAND = r'"%LOCALAPPDATA%\Programs\dayarc\uninstall.exe" /S'

TIMEOUT_S = 90




def dayarc_pids():
    """The Linux processes of the dayarc.exe copies of this Wine prefix; Wine
    names its processes after the Windows program, and other prefixes may
    run one too."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "dayarc.exe"], capture_output=True, text=True)
    prefix = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
    pids = []
    for pid in found.stdout.split():
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if prefix in f.read().split(b"\0"):
                    pids.append(int(pid))
        except OSError:
            pass  # ended meanwhile
    return pids


def dayarc_running():
    return bool(dayarc_pids())


def held_for(pid, seconds):
    """Holds a process still (SIGSTOP) for a while, as a copy that is slow to
    stop; returns the thread that lets it go on."""
    os.kill(pid, signal.SIGSTOP)

    def let_go():
        time.sleep(seconds)
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
    thread = threading.Thread(target=let_go)
    thread.start()
    return thread


def quiet(**kwargs):
    return dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def command_prompt(wine, base, folder, line, capture=False):
    """Runs one line as typed into a command prompt open in folder; with
    capture, gives what it printed."""
    script = os.path.join(base, "command.bat")
    with open(script, "w", newline="\r\n") as f:
        f.write(f'@echo off\ncd /d "{windows_path(folder)}"\n{line}\n')
    if not capture:
        return wine.run(["cmd", "/c", windows_path(script)], **quiet(timeout=TIMEOUT_S))
    result = wine.run(["cmd", "/c", windows_path(script)], stdin=subprocess.DEVNULL, capture_output=True,
                      timeout=TIMEOUT_S)
    return (result.stdout + result.stderr).decode("utf-8", "replace").strip()


def check_zip(path, program):
    with zipfile.ZipFile(path) as archive:
        names = sorted(archive.namelist())
        check(names == ["dayarc/", "dayarc/README.txt", "dayarc/dayarc.exe"] or
              names == ["dayarc/README.txt", "dayarc/dayarc.exe"], f"the zip holds dayarc.exe and README.txt ({names})")
        with open(program, "rb") as f:
            check(archive.read("dayarc/dayarc.exe") == f.read(), "the zip's dayarc.exe is the one that ships")
        text = archive.read("dayarc/README.txt").decode("utf-8")
        check("Config.ini" in text and "taskkill /IM dayarc.exe" in text, "its README.txt tells of Config.ini and how to stop")


def run(wine, setup, program, version, base):
    with open(setup, "rb") as f:
        data = f.read()
    check(b'level="asInvoker"' in data and b"requireAdministrator" not in data,
          "the installer's manifest asks for no elevation (asInvoker)")

    temp = os.path.join(base, "temp")
    os.makedirs(temp)
    wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", windows_path(temp))
    wine.set_registry_value(DESKTOP_KEY, "Wallpaper", PREVIOUS_WALLPAPER)

    local = wine.environment_value("LOCALAPPDATA")
    require(local and "%" not in local, f"%LOCALAPPDATA% under Wine ({local!r})")
    install_dir = local + r"\Programs\dayarc"
    install_unix = wine.unix_path(install_dir)
    state_unix = wine.unix_path(local + r"\dayarc")
    start_menu = wine.unix_path(wine.environment_value("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs\dayarc.lnk")
    for leftover in (install_unix, state_unix):
        shutil.rmtree(leftover, ignore_errors=True)

    started = time.monotonic()
    result = command_prompt(wine, base, os.path.dirname(os.path.abspath(setup)), INSTALL_COMMAND)
    check(result.returncode == 0, f"{INSTALL_COMMAND} succeeds (status {result.returncode})")
    for name in ("dayarc.exe", "README.txt", "uninstall.exe"):
        check(os.path.isfile(os.path.join(install_unix, name)), f"{install_dir}\\{name} is installed")
    with open(program, "rb") as f, open(os.path.join(install_unix, "dayarc.exe"), "rb") as g:
        check(f.read() == g.read(), "the installed dayarc.exe is the one that ships")
    check(os.path.isfile(start_menu), "a Start-menu entry dayarc.lnk")

    run_value = wine.registry_value(RUN_KEY, "dayarc")
    # --login: a start at log-in that finds dayarc running shows no box.
    check(run_value == f'"{install_dir}\\dayarc.exe" --login',
          f"the Run value names the installed program, started as at log-in ({run_value!r})")

    apps = wine.registry_key(UNINSTALL_KEY) or {}
    check(apps.get("displayname") == "dayarc", f"Apps & features: DisplayName ({apps.get('displayname')!r})")
    check(apps.get("displayversion") == version, f"Apps & features: DisplayVersion {version} ({apps.get('displayversion')!r})")
    check(bool(apps.get("publisher")), f"Apps & features: Publisher ({apps.get('publisher')!r})")
    uninstaller = f'"{install_dir}\\uninstall.exe"'
    check(apps.get("uninstallstring") == uninstaller, f"Apps & features: UninstallString ({apps.get('uninstallstring')!r})")
    check(apps.get("quietuninstallstring") == uninstaller + " /S",
          f"Apps & features: QuietUninstallString ({apps.get('quietuninstallstring')!r})")
    installed_kib = sum(os.path.getsize(os.path.join(install_unix, n)) for n in os.listdir(install_unix)) // 1024
    size = apps.get("estimatedsize")
    check(isinstance(size, int) and abs(size - installed_kib) <= 64,
          f"Apps & features: EstimatedSize {size} KiB for {installed_kib} KiB of files")

    bmp = os.path.join(temp, "Wallpaper.bmp")
    expected = windows_path(temp).replace("\\", "/") + "/Wallpaper.bmp"
    shown = wait_for(lambda: os.path.exists(bmp) and wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected, TIMEOUT_S)
    check(shown, f"the installer started dayarc: its file is the wallpaper after {time.monotonic() - started:.1f} s "
                 f"({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
    check(os.path.isfile(os.path.join(install_unix, "Config.ini")), "Config.ini is written beside the installed program")

    said = command_prompt(wine, base, temp, STOP_COMMAND, capture=True)
    stopped = wait_for(lambda: not dayarc_running(), 30)
    if not stopped:
        # A close that reaches the window is never lost (the stop it asks
        # for holds), so a copy still running had no close: Wine's taskkill
        # missed its window once in some runs. Said, and typed once more.
        print(f"     {STOP_COMMAND} said {said!r} and dayarc still runs; typed once more", flush=True)
        said = command_prompt(wine, base, temp, STOP_COMMAND, capture=True)
        stopped = wait_for(lambda: not dayarc_running(), 30)
    check(stopped, f"{STOP_COMMAND} stops it ({said!r})")
    check(stopped and wine.registry_value(DESKTOP_KEY, "Wallpaper") == PREVIOUS_WALLPAPER,
          f"and hands the previous wallpaper back ({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
    check(stopped and not os.path.exists(bmp), "and deletes its file")
    if not stopped:
        wine.run(["taskkill", "/F", "/IM", "dayarc.exe"], **quiet())
        wait_for(lambda: not dayarc_running(), 30)
    # Started again as the log-in would, for the uninstaller to stop.
    wine.set_registry_value(DESKTOP_KEY, "Wallpaper", PREVIOUS_WALLPAPER)
    wine.start([install_dir + r"\dayarc.exe"], **quiet())
    check(wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected, TIMEOUT_S),
          "started again, its file is the wallpaper")

    check_upgrade(wine, base, setup, program, install_unix, expected)
    check_failed_replace(wine, base, setup, install_unix, expected)

    # The uninstall over a copy that is slow to stop: the files go only after
    # it has handed the wallpaper back.
    pids = dayarc_pids()
    check(len(pids) == 1, f"one dayarc runs before the uninstall ({pids})")
    # What runs before this one may have left: a frame of a monitor that has
    # gone, and the temporary file of a write that was cut short.
    for leftover in ("Wallpaper-1280x1024.bmp", "Wallpaper.bmp.0123456789abcdef.tmp", ".dayarc-2-Wallpaper.bmp"):
        with open(os.path.join(temp, leftover), "wb") as f:
            f.write(b"BM")
    # Not dayarc's: stays.
    with open(os.path.join(temp, "Wallpaper of mine.bmp"), "wb") as f:
        f.write(b"BM")
    held = held_for(pids[0], 3) if pids else None
    started = time.monotonic()
    command_prompt(wine, base, temp, UNINSTALL_COMMAND)
    if held:
        held.join()
    # The uninstaller runs on from a copy of itself in %TEMP% and removes the
    # install folder last.
    gone = wait_for(lambda: not os.path.exists(install_unix) and not dayarc_running(), TIMEOUT_S)
    check(gone, f"the uninstaller stopped dayarc and removed {install_dir} "
                f"({time.monotonic() - started:.1f} s; left: {os.listdir(install_unix) if os.path.exists(install_unix) else []})")
    wallpaper = wine.registry_value(DESKTOP_KEY, "Wallpaper")
    check(wallpaper == PREVIOUS_WALLPAPER, f"the previous wallpaper is back ({wallpaper!r})")
    check(not os.path.exists(start_menu), "the Start-menu entry is gone")
    check(wine.registry_value(RUN_KEY, "dayarc") is None, "the Run value is gone")
    check(wine.registry_key(UNINSTALL_KEY) is None, "the Apps & features entry is gone")
    check(not os.path.exists(state_unix), f"{local}\\dayarc (what dayarc kept) is gone")
    # Only the uninstaller's own copy may still be there for a moment.
    wait_for(lambda: len([n for n in os.listdir(temp) if not n.lower().startswith("~nsu")]) <= 1, 10)
    left = sorted(n for n in os.listdir(temp) if not n.lower().startswith("~nsu"))
    check(left == ["Wallpaper of mine.bmp"], f"nothing of dayarc is left in %TEMP%, and the user's file is ({left})")


def with_extra_byte(program):
    """The program with a byte appended: it runs as it did, and tells an old
    installed copy from the new one."""
    with open(program, "rb") as f:
        return f.read() + b"\0"


def check_upgrade(wine, base, setup, program, install_unix, expected):
    """An upgrade over a running copy that is slow to stop (held for 3 s)
    waits for it, replaces the program and leaves exactly one new copy."""
    installed = os.path.join(install_unix, "dayarc.exe")
    command_prompt(wine, base, os.path.dirname(installed), STOP_COMMAND)
    wait_for(lambda: not dayarc_running(), 30)
    with open(installed, "wb") as f:
        f.write(with_extra_byte(program))
    wine.start([windows_path(installed)], **quiet())
    check(wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected, TIMEOUT_S),
          "the old program runs and paints")
    old = dayarc_pids()
    held = held_for(old[0], 3) if old else None
    result = command_prompt(wine, base, os.path.dirname(os.path.abspath(setup)), INSTALL_COMMAND)
    if held:
        held.join()
    check(result.returncode == 0, f"the upgrade over a running copy held for 3 s succeeds (status {result.returncode})")
    with open(program, "rb") as f, open(installed, "rb") as g:
        check(f.read() == g.read(), "the new dayarc.exe is in place")
    one_new = wait_for(lambda: len(dayarc_pids()) == 1 and not set(dayarc_pids()) & set(old), TIMEOUT_S)
    check(one_new, f"exactly one new copy runs (before {old}, now {dayarc_pids()})")
    check(wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected, TIMEOUT_S),
          "and paints")


def check_failed_replace(wine, base, setup, install_unix, expected):
    """A program file that cannot be replaced fails the silent install with a
    status that is not 0, and the old program runs again. The file is made
    immutable (chattr +i, which holds for root too, as read-only does not)."""
    installed = os.path.join(install_unix, "dayarc.exe")
    command_prompt(wine, base, os.path.dirname(installed), STOP_COMMAND)
    wait_for(lambda: not dayarc_running(), 30)
    with open(installed, "rb") as f:
        before = f.read()
    with open(installed, "wb") as f:
        f.write(before + b"\0")
    locked = subprocess.run(["chattr", "+i", installed], **quiet()).returncode == 0 if shutil.which("chattr") else False
    if not locked:
        print("note: chattr +i is not possible here: the failed replace is not checked", flush=True)
        wine.start([windows_path(installed)], **quiet())
        wait_for(lambda: len(dayarc_pids()) == 1, TIMEOUT_S)
        return
    try:
        result = command_prompt(wine, base, os.path.dirname(os.path.abspath(setup)), INSTALL_COMMAND)
        check(result.returncode != 0, f"an install that cannot replace dayarc.exe fails (status {result.returncode})")
        with open(installed, "rb") as f:
            check(f.read() == before + b"\0", "the old program file is left as it was")
        check(wait_for(lambda: len(dayarc_pids()) == 1, TIMEOUT_S) and
              wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected, TIMEOUT_S),
              f"the old program runs again ({dayarc_pids()})")
    finally:
        subprocess.run(["chattr", "-i", installed], **quiet())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the cross build's Wine runner")
    parser.add_argument("--setup", required=True, help="dayarc-setup.exe")
    parser.add_argument("--zip", required=True, help="the portable zip")
    parser.add_argument("--program", required=True, help="the dayarc.exe that ships (without debugging information)")
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    check_zip(args.zip, args.program)
    wine = Wine(args.wine)
    require(shutil.which("pgrep"), "pgrep (procps) is not installed")
    saved = {key_name: wine.registry_value(*key_name) for key_name in
             ((ENVIRONMENT_KEY, "TEMP"), (DESKTOP_KEY, "Wallpaper"), (RUN_KEY, "dayarc"))}
    base = tempfile.mkdtemp(prefix="dayarc-installer-e2e-")
    try:
        run(wine, args.setup, args.program, args.version, base)
    finally:
        if dayarc_running():
            wine.run(["taskkill", "/F", "/IM", "dayarc.exe"], **quiet())
        for (key, name), value in saved.items():
            wine.set_registry_value(key, name, value)
        wine.run(["reg", "delete", UNINSTALL_KEY, "/f"], **quiet())
        shutil.rmtree(base, ignore_errors=True)
    print("PASS" if not failures else f"{len(failures)} check(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
