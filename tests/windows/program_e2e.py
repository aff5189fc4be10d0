#!/usr/bin/env python3
"""dayarc.exe end to end under Wine on Xvfb (1366x768).

1. The file itself: GUI subsystem, no DLL outside Windows, manifest and
   version resource inside.
2. With TEMP in a folder named with non-ASCII letters, Wallpaper.bmp appears
   there, 1366x768 and 24-bit, and the registry's wallpaper names it with "/"
   separators as built. Ended from outside (taskkill /F), it leaves both.
3. The first start beside a fresh copy, with the time zone "Tokyo Standard
   Time" (set in the registry, where Windows keeps it, and in TZ, from which
   Wine works it out): Config.ini is written with Tokyo's place, CR LF and
   one byte a character, under a comment naming the zone.
4. With TEMP on a full small tmpfs: "Error writing to stream" and the file
   with the system's reason on standard error and in dayarc.log, exit status
   -1 (255), no file but the log left behind, and the registry's
   wallpaper back to what it was before the start.
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import Wine, check, failures, require, wait_for, windows_path  # noqa: E402

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
ENVIRONMENT_KEY = r"HKCU\Environment"
SCREEN = (1366, 768)
FOLDER_NAME = "Zürich Ω"
START_TIMEOUT_S = 60
EXIT_TIMEOUT_S = 120



# System DLLs present on every Windows 10/11; anything else would have to
# ship beside the program.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll", "advapi32.dll", "shell32.dll", "gdi32.dll",
               "ole32.dll", "ucrtbase.dll"}


def pe_imports_and_subsystem(exe):
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    require(objdump, "x86_64-w64-mingw32-objdump (binutils-mingw-w64-x86-64) is not installed")
    text = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    dlls = sorted({line.split(":", 1)[1].strip().lower() for line in text.splitlines() if "DLL Name:" in line})
    subsystem = next((line.split()[1] for line in text.splitlines() if line.startswith("Subsystem")), "")
    return dlls, subsystem


def check_program_file(exe):
    dlls, subsystem = pe_imports_and_subsystem(exe)
    check(subsystem == "00000002", f"GUI subsystem, no console window (Subsystem {subsystem})")
    foreign = [d for d in dlls if d not in SYSTEM_DLLS and not d.startswith("api-ms-win-")]
    check(not foreign, f"imports only Windows' own DLLs {dlls}")
    with open(exe, "rb") as f:
        data = f.read()
    check(b"<dpiAwareness" in data and b"PerMonitorV2" in data and b"true/pm" in data,
          "the manifest declares per-monitor DPI awareness")
    check(b"<longPathAware" in data, "the manifest declares long paths")
    check("VS_VERSION_INFO".encode("utf-16-le") in data and "dayarc.exe".encode("utf-16-le") in data,
          "a version resource names dayarc.exe")


def read_bmp_header(path):
    with open(path, "rb") as f:
        header = f.read(54)
    if len(header) < 54 or header[:2] != b"BM":
        return None
    size, = struct.unpack_from("<I", header, 2)
    width, height = struct.unpack_from("<ii", header, 18)
    bits, compression = struct.unpack_from("<HI", header, 28)
    return {"size": size, "width": width, "height": height, "bits": bits, "compression": compression}



def stop(wine, process):
    if process.poll() is None:
        wine.run(["taskkill", "/F", "/IM", "dayarc.exe"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run_writes_wallpaper(wine, exe, base):
    folder = os.path.join(base, FOLDER_NAME)
    os.makedirs(folder)
    temp = windows_path(folder)
    wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", temp)
    expected_setting = temp.replace("\\", "/") + "/Wallpaper.bmp"
    bmp = os.path.join(folder, "Wallpaper.bmp")

    started = time.monotonic()
    stderr_file = os.path.join(base, "stderr.txt")
    with open(stderr_file, "wb") as err:
        process = wine.start([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    try:
        appeared = wait_for(lambda: os.path.exists(bmp) or process.poll() is not None, START_TIMEOUT_S)
        appeared = appeared and os.path.exists(bmp)
        check(appeared, f"Wallpaper.bmp in {FOLDER_NAME} after {time.monotonic() - started:.1f} s")
        if not appeared:
            return
        header = read_bmp_header(bmp)
        check(header is not None and (header["width"], header["height"]) == SCREEN,
              f"the file is {SCREEN[0]}x{SCREEN[1]} ({header})")
        check(header is not None and header["bits"] == 24 and header["compression"] == 0,
              "24 bits a pixel, uncompressed")
        check(os.path.getsize(bmp) == 54 + (SCREEN[0] * 3 + 3) // 4 * 4 * SCREEN[1], "the file is complete")
        # The setting follows the file within the same pass.
        set_ok = wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected_setting, 10)
        check(set_ok, f"the registry's Wallpaper is {expected_setting!r} "
                      f"(is {wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
    finally:
        stop(wine, process)
    with open(stderr_file, "rb") as err:
        stderr = err.read().decode("utf-8", "replace")
    check(os.path.exists(bmp), "ended from outside, the file stays")
    check(wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected_setting, "and stays the wallpaper")
    check(stderr.strip() == "", f"nothing on standard error while running ({stderr.strip()!r})")


TIME_ZONE_KEY = r"HKLM\System\CurrentControlSet\Control\TimeZoneInformation"


def run_time_zone_place(wine, exe, base):
    program_folder = os.path.join(base, "program")
    os.makedirs(program_folder)
    program = os.path.join(program_folder, "dayarc.exe")
    shutil.copy2(exe, program)
    temp_folder = os.path.join(base, "temp")
    os.makedirs(temp_folder)
    wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", windows_path(temp_folder))
    saved_zone = wine.registry_value(TIME_ZONE_KEY, "TimeZoneKeyName")
    wine.set_registry_value(TIME_ZONE_KEY, "TimeZoneKeyName", "Tokyo Standard Time")
    config = os.path.join(program_folder, "Config.ini")
    # Wine gives its programs the zone of the Unix side, whatever the
    # registry holds.
    env = dict(os.environ, TZ="Asia/Tokyo")
    try:
        with open(os.path.join(base, "stderr.txt"), "wb") as err:
            process = wine.start([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                 env=env)
        try:
            written = wait_for(lambda: os.path.exists(os.path.join(temp_folder, "Wallpaper.bmp")), START_TIMEOUT_S)
            check(written, "Wallpaper.bmp appears")
        finally:
            stop(wine, process)
    finally:
        wine.set_registry_value(TIME_ZONE_KEY, "TimeZoneKeyName", saved_zone)
    check(os.path.exists(config), "Config.ini is written beside the program")
    if not os.path.exists(config):
        return
    with open(config, "rb") as f:
        text = f.read()
    expected = (b"# Tokyo's place, from the time zone Asia/Tokyo. For your exact place, write it as a map gives it, "
                b"such as Place = -33.4489, -70.6693, or name a city: Place = Tokyo\r\n"
                b"Latitude = 35\xB039'16\"N\r\nLongitude = 139\xB044'41\"E\r\nUpdateDelay = 10\r\n")
    check(text == expected, f"Config.ini holds Tokyo's place with its comment, CR LF and ISO 8859-1 ({text!r})")


def run_disk_full(wine, exe, base):
    require(os.geteuid() == 0, "mounting a small tmpfs needs root")
    mount_point = os.path.join(base, "full")
    os.makedirs(mount_point)
    # 1 MiB: the 3 MB frame cannot fit, so a write stores nothing.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mount_point], check=True)
    try:
        folder = os.path.join(mount_point, FOLDER_NAME)
        os.makedirs(folder)
        temp = windows_path(folder)
        wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", temp)
        previous = r"C:\users\Public\Pictures\before dayarc ü.bmp"
        wine.set_registry_value(DESKTOP_KEY, "Wallpaper", previous)

        stderr_file = os.path.join(base, "stderr.txt")
        with open(stderr_file, "wb") as err:
            process = wine.start([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        try:
            process.wait(timeout=EXIT_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            stop(wine, process)
            check(False, f"the program ends by itself within {EXIT_TIMEOUT_S} s")
            return
        with open(stderr_file, "rb") as err:
            stderr = err.read().decode("utf-8", "replace")
        lines = stderr.strip().splitlines()
        check(len(lines) == 2 and lines[0] == "Error writing to stream" and "Wallpaper.bmp: " in lines[1]
              and not lines[1].rstrip(".").endswith("Success")
              and "completed successfully" not in lines[1],
              f"standard error is the error's text, then the file and the system's reason ({stderr!r})")
        check(process.returncode == 255, f"exit status -1, 255 under Wine (is {process.returncode})")
        # The log stays for the user to read what happened; nothing else.
        left = os.listdir(folder)
        check(left == ["dayarc.log"], f"no file but the log left behind ({left})")
        if left == ["dayarc.log"]:
            with open(os.path.join(folder, "dayarc.log"), "rb") as log:
                check(b"Error writing to stream" in log.read(), "the log holds the error")
        check(wine.registry_value(DESKTOP_KEY, "Wallpaper") == previous,
              f"the wallpaper of before is back ({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
    finally:
        subprocess.run(["umount", mount_point], check=False)


CASES = {
    "writes-wallpaper": run_writes_wallpaper,
    "time-zone-place": run_time_zone_place,
    "disk-full": run_disk_full,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the cross build's Wine runner")
    parser.add_argument("--program", required=True, help="dayarc.exe")
    parser.add_argument("--case", required=True, choices=sorted(CASES) + ["program-file"])
    args = parser.parse_args()

    if args.case == "program-file":
        check_program_file(args.program)
    else:
        wine = Wine(args.wine)
        saved_temp = wine.registry_value(ENVIRONMENT_KEY, "TEMP")
        saved_wallpaper = wine.registry_value(DESKTOP_KEY, "Wallpaper")
        base = tempfile.mkdtemp(prefix="dayarc-windows-e2e-")
        try:
            CASES[args.case](wine, args.program, base)
        finally:
            # A run ended with /F leaves the wallpaper it kept for the next one.
            for path in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData",
                                               "Local", "dayarc", "previous-wallpaper")):
                os.remove(path)
            wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", saved_temp)
            wine.set_registry_value(DESKTOP_KEY, "Wallpaper", saved_wallpaper)
            shutil.rmtree(base, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
