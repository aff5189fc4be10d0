#!/usr/bin/env python3
"""dayarc.exe and the Windows desktop under Wine: one copy, polite stops,
several monitors and display changes.

second-copy     A second dayarc.exe (started as at log-in, so without a
                message box) asks the first one to read Config.ini again,
                says so, exits with status 3 and leaves the setting alone;
                the first one paints a new frame.
config-edit     Config.ini saved while dayarc.exe runs, in place and through
                a rename: the next frame is dayarc-render's for the new
                place at the same moment, long before the pace's next one;
                a broken save keeps the place and is said once in
                dayarc.log.
virtual-desktop The next three, in one Wine session.
polite-stop     In a Wine virtual desktop (which paints the wallpaper, so the
                screen can be looked at): taskkill without /F hands the
                previous Wallpaper value back, the screen shows that picture
                again, the frame file and the saved value are gone.
killed-restart  taskkill /F, a new start, then a polite stop: still the
                original picture, on the screen too, not the plain colour.
long-path       TEMP deeper than MAX_PATH, which the setting (at most 259
                characters) cannot name: the frame and dayarc.log go to
                %LOCALAPPDATA%\\dayarc, the log says why once, and the
                setting names the frame there.
display-change  In the virtual desktop, a display mode change is followed
                within seconds by a frame of the new size, on the screen.
two-monitors    Xephyr with two Xinerama heads, 1920x1080 at 0,0 and
                1280x1024 at 1920,0, nested in the Xvfb display, and Wine's
                XRandR off so that EnumDisplayMonitors reports both: one
                3200x1080 picture spanned over both, each half the preview
                tool's frame of that monitor's size at the same moment, the
                rest black; WallpaperStyle 22 while it runs, and after a
                forced kill, a new start and a polite stop the user's
                picture and values back.
"""

import argparse
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from wine_session import Wine, check, failures, require, wait_for, windows_path  # noqa: E402

COMPARE_SCREEN = os.path.join(here, "..", "e2e", "compare_root.py")

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
ENVIRONMENT_KEY = r"HKCU\Environment"
EXPLORER_KEY = r"HKCU\Software\Wine\Explorer"
DESKTOPS_KEY = r"HKCU\Software\Wine\Explorer\Desktops"
X11_KEY = r"HKCU\Software\Wine\X11 Driver"
SCREEN = (1366, 768)
START_TIMEOUT_S = 60
STOP_TIMEOUT_S = 30
# 2024-06-21 10:00 UTC: a morning sun, so that the frames are not plain.
FRAME_TIME = 1718964000
FRAME_AT = "2024-06-21 10:00:00"




def bmp_size(path):
    try:
        with open(path, "rb") as f:
            header = f.read(54)
    except OSError:
        return None
    if len(header) < 54 or header[:2] != b"BM":
        return None
    return struct.unpack_from("<ii", header, 18)


def bmp_rows(path):
    """Width, height and the rows top first, each as the file's BGR bytes."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        rows.append(data[start:start + width * 3])
    return width, height, rows


def write_bmp(path, width, height, colour_of):
    """A 24-bit bottom-up bitmap; colour_of(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_of(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


class Run:
    """One dayarc.exe, its TEMP folder and its standard error."""

    def __init__(self, wine, exe, folder, env=None):
        self.wine = wine
        self.folder = folder
        self.bmp = os.path.join(folder, "Wallpaper.bmp")
        self.err_path = os.path.join(folder, "..", os.path.basename(folder) + "-stderr.txt")
        with open(self.err_path, "wb") as err:
            self.process = wine.start([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                      env=env)

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_frame(self, size=None):
        def ready():
            if self.process.poll() is not None:
                return True
            got = bmp_size(self.bmp)
            return got is not None and (size is None or got == size)
        wait_for(ready, START_TIMEOUT_S)
        got = bmp_size(self.bmp)
        return got is not None and (size is None or got == size)

    def stop_politely(self, env=None):
        result = self.wine.run(["taskkill", "/IM", "dayarc.exe"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        try:
            self.process.wait(timeout=STOP_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            return None
        return result.returncode

    def kill(self, env=None):
        if self.process.poll() is None:
            self.wine.run(["taskkill", "/F", "/IM", "dayarc.exe"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def use_temp(wine, folder):
    os.makedirs(folder, exist_ok=True)
    wine.set_registry_value(ENVIRONMENT_KEY, "TEMP", windows_path(folder))


def saved_wallpaper_files():
    pattern = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local", "dayarc",
                           "previous-wallpaper")
    return glob.glob(pattern)


def capture_screen(path, display):
    xwd = shutil.which("xwd")
    require(xwd, "xwd (x11-apps) is not installed")
    with open(path, "wb") as f:
        subprocess.run([xwd, "-root", "-silent", "-display", display], stdout=f, check=True)


def xwd_rows_bgr(path, width, height):
    """The top-left width x height pixels of a capture as BGR rows, for the
    32-bit little-endian 0xRRGGBB captures Xvfb gives; None for others."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, cw, ch = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if (version, pixmap_format, bits_per_pixel, byte_order) != (7, 2, 32, 0) or \
            masks != (0xFF0000, 0xFF00, 0xFF) or depth < 24 or width > cw or height > ch:
        return None
    start = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        bgr = bytearray(width * 3)
        bgr[0::3], bgr[1::3], bgr[2::3] = row[0::4], row[1::4], row[2::4]
        rows.append(bytes(bgr))
    return rows


def screen_shows(base, display, bmp):
    """Whether the screen shows the bitmap's pixels from its top-left corner."""
    capture = os.path.join(base, "screen.xwd")
    capture_screen(capture, display)
    width, height, rows = bmp_rows(bmp)
    screen = xwd_rows_bgr(capture, width, height)
    if screen is not None:
        return screen == rows
    # Any other capture format: the general (slower) comparison.
    compared = subprocess.run([sys.executable, COMPARE_SCREEN, capture, bmp, "--at", "0,0"],
                              stdin=subprocess.DEVNULL, capture_output=True)
    return compared.returncode == 0


def virtual_desktop(wine, size):
    """Every Wine program in one virtual desktop, whose window Wine paints
    with the wallpaper like Explorer does."""
    return wine.restart(settings=[(EXPLORER_KEY, "Desktop", "Default"),
                                  (DESKTOPS_KEY, "Default", f"{size[0]}x{size[1]}")])


def plain_session(wine):
    wine.restart(settings=[(EXPLORER_KEY, "Desktop", None), (DESKTOPS_KEY, "Default", None),
                           (X11_KEY, "UseXRandR", None)])


# --- The cases --------------------------------------------------------------

def run_second_copy(wine, args, base):
    use_temp(wine, os.path.join(base, "first"))
    first = Run(wine, args.program, os.path.join(base, "first"))
    try:
        if not check(first.wait_for_frame(), "the first copy paints its frame"):
            return
        before = os.stat(first.bmp)
        setting = wine.registry_value(DESKTOP_KEY, "Wallpaper")
        started = time.monotonic()
        second = subprocess.run([args.wine, args.program, "--login"], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=START_TIMEOUT_S)
        took = time.monotonic() - started
        message = second.stdout.decode("utf-8", "replace").strip()
        check(second.returncode == 3, f"the second copy exits with status 3 (is {second.returncode}, {took:.1f} s)")
        check(re.fullmatch(r"dayarc is already running \(process \d+\); it reads Config.ini again now", message)
              is not None, f"and says so with the first one's process id ({message!r}, "
                           f"{second.stderr.decode('utf-8', 'replace').strip()!r})")

        def repainted():
            try:
                after = os.stat(first.bmp)
            except OSError:
                return False
            return (after.st_mtime_ns, after.st_ino) != (before.st_mtime_ns, before.st_ino)
        check(wait_for(repainted, 30), "the first copy, asked to read again, paints a new frame")
        # The new frame goes under the other of its two names.
        other = setting[:setting.rfind("/") + 1] + ".dayarc-2-" + setting[setting.rfind("/") + 1:]
        check(wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == other, 10),
              f"the wallpaper setting names its new frame, under its other name "
              f"({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
        check(first.process.poll() is None, "the first copy keeps running")

        # Started by the user (no --login), it has no console to be read:
        # the same words in a message box, which it waits on.
        xwininfo = shutil.which("xwininfo")
        require(xwininfo, "xwininfo (x11-utils) is not installed")
        by_user = subprocess.Popen([args.wine, args.program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            def box():
                tree = subprocess.run([xwininfo, "-root", "-tree"], capture_output=True, text=True).stdout
                # The hidden window is 1x1; the box is the one of a real size.
                return any(int(w) >= 100 for w in re.findall(r'"dayarc": \("dayarc\.exe" [^)]*\)\s+(\d+)x\d+',
                                                              tree))
            check(wait_for(box, 30), "started by the user, the second copy shows a message box")
            check(by_user.poll() is None, "and waits for it to be closed")
        finally:
            # taskkill /IM ends both copies.
            first.kill()
            by_user.wait(timeout=30)
    finally:
        first.kill()


def latin1_config(latitude, longitude, delay):
    return f"Latitude = {latitude}\r\nLongitude = {longitude}\r\nUpdateDelay = {delay}\r\n".encode("latin-1")


def run_config_edit(wine, args, base):
    # A copy of its own, so that its Config.ini is the test's.
    folder = os.path.join(base, "program")
    os.makedirs(folder)
    program = os.path.join(folder, "dayarc.exe")
    shutil.copyfile(args.program, program)
    config = os.path.join(folder, "Config.ini")
    zurich = latin1_config("47\xb022'N", "8\xb033'E", 60)
    # Sydney at 20:00 on a winter evening: the night scene.
    sydney = latin1_config("33\xb052'S", "151\xb012'E", 60)
    broken = latin1_config("banana", "151\xb012'E", 1)
    with open(config, "wb") as f:
        f.write(zurich)
    env = dict(os.environ)
    env.update({"TZ": "UTC", "DAYARC_FRAME_TIME": str(FRAME_TIME)})
    temp = os.path.join(base, "temp")
    use_temp(wine, temp)
    run = Run(wine, program, temp, env=env)
    try:
        if not check(run.wait_for_frame(), "the frame for Zurich is painted"):
            return
        width, height = bmp_size(run.bmp)
        frames = {}
        for name, text in (("zurich", zurich), ("sydney", sydney)):
            place = os.path.join(base, f"{name}.ini")
            with open(place, "wb") as f:
                f.write(text)
            frames[name] = os.path.join(base, f"{name}.bmp")
            rendered = wine.run([args.render, "--config", windows_path(place), "--size", f"{width}x{height}",
                                 "--at", FRAME_AT, "-o", windows_path(frames[name])], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            check(rendered.returncode == 0, f"dayarc-render paints {name} ({rendered.stderr.strip()!r})")
        with open(frames["zurich"], "rb") as f, open(frames["sydney"], "rb") as g:
            if not check(f.read() != g.read(), "the two places paint different frames"):
                return

        def shows(name):
            def same():
                try:
                    with open(run.bmp, "rb") as f, open(frames[name], "rb") as g:
                        return f.read() == g.read()
                except OSError:
                    return False
            return same
        check(wait_for(shows("zurich"), 30), "the first frame is dayarc-render's for Zurich")

        for how, name, text in (("in place", "sydney", sydney), ("through a rename", "zurich", zurich)):
            started = time.monotonic()
            if how == "in place":
                with open(config, "r+b") as f:
                    f.truncate(0)
                    f.write(text)
            else:
                with open(config + ".new", "wb") as f:
                    f.write(text)
                os.replace(config + ".new", config)
            # The pace's next frame is an hour away: a new frame is the
            # re-read's.
            followed = wait_for(shows(name), 60)
            check(followed, f"saved {how}: the frame is dayarc-render's for {name} "
                            f"({time.monotonic() - started:.1f} s after the save)")

        log = os.path.join(temp, "dayarc.log")
        with open(config, "wb") as f:
            f.write(broken)

        def said():
            try:
                with open(log, "rb") as f:
                    return f.read().decode("utf-8", "replace").count("Config.ini was not applied")
            except OSError:
                return 0
        check(wait_for(lambda: said() > 0, 30), "the broken save is said in dayarc.log")
        with open(config, "wb") as f:
            f.write(broken)
        time.sleep(3)
        check(said() == 1, f"once ({said()} times)")
        check(shows("zurich")(), "and the frame is still Zurich's")
        check(run.process.poll() is None, "dayarc.exe keeps running")
    finally:
        run.kill(env=env)


def start_in_desktop(wine, args, base, name, env=None):
    folder = os.path.join(base, name)
    use_temp(wine, folder)
    run = Run(wine, args.program, folder, env=env)
    return run


def run_polite_stop(wine, args, base, in_desktop=False):
    if not in_desktop:
        virtual_desktop(wine, SCREEN)
    display = os.environ["DISPLAY"]
    before = os.path.join(base, "before dayarc ü.bmp")
    write_bmp(before, SCREEN[0], SCREEN[1], lambda x, y: (40 + x % 200, 90, 160 + y % 90))
    previous = windows_path(before)
    wine.set_registry_value(DESKTOP_KEY, "Wallpaper", previous)
    run = start_in_desktop(wine, args, base, "polite")
    try:
        if not check(run.wait_for_frame(SCREEN), "the frame is painted"):
            return
        check(wait_for(lambda: screen_shows(base, display, run.bmp), 10), "and shown on the screen")
        check(not screen_shows(base, display, before), "in place of the picture of before")
        with open(os.path.join(run.folder, "dayarc.log"), "rb") as f:
            log = f.read().decode("utf-8", "replace")
        check("Desktop: windows (SystemParametersInfoW" in log and "IDesktopWallpaper is not available" in log,
              "dayarc.log names the binding and why")
        check(f"Monitors: \\\\.\\DISPLAY1 {SCREEN[0]}x{SCREEN[1]}+0+0 (primary)" in log,
              f"and the monitor ({log!r})")
        saved = saved_wallpaper_files()
        check(len(saved) == 1 and previous in open(saved[0], encoding="utf-8", errors="replace").read(),
              f"the previous wallpaper is kept in the state file ({saved})")
        status = run.stop_politely()
        check(status == 0, f"taskkill without /F is accepted (status {status})")
        check(run.process.returncode == 0, f"dayarc ends with status 0 (is {run.process.returncode})")
        check(wine.registry_value(DESKTOP_KEY, "Wallpaper") == previous,
              f"the previous wallpaper is handed back ({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
        check(wait_for(lambda: screen_shows(base, display, before), 10), "and shown on the screen again")
        check(not os.path.exists(run.bmp), "Wallpaper.bmp is removed")
        check(saved_wallpaper_files() == [], "the state file is removed")
    finally:
        run.kill()


def run_long_path(wine, args, base):
    """A TEMP deeper than the wallpaper setting can name: the frames and the
    log go to %LOCALAPPDATA%\\dayarc, the log says why once, and the setting
    names the frame there in full, never a cut name."""
    folder = os.path.join(base, "a" * 120, "b" * 120)
    use_temp(wine, folder)
    local = wine.environment_value("LOCALAPPDATA")
    state = wine.unix_path(local + r"\dayarc")
    run = Run(wine, args.program, folder)
    run.bmp = os.path.join(state, "Wallpaper.bmp")
    try:
        if not check(run.wait_for_frame(), "the frame is written in %LOCALAPPDATA%\\dayarc"):
            return
        log_file = os.path.join(state, "dayarc.log")
        said = lambda: [line for line in open(log_file, encoding="utf-8", errors="replace").read().splitlines()
                        if "too deep" in line]
        check(wait_for(lambda: os.path.exists(log_file) and len(said()) == 1, 10),
              f"dayarc.log there says once that TEMP is too deep ({os.path.exists(log_file) and said()})")
        check(os.path.exists(log_file) and said() and "a" * 120 in said()[0], "naming TEMP")
        expected = local.replace("\\", "/") + "/dayarc/Wallpaper.bmp"
        check(wait_for(lambda: wine.registry_value(DESKTOP_KEY, "Wallpaper") == expected, 10),
              f"and the setting names the frame there ({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
        check(not os.path.exists(os.path.join(folder, "Wallpaper.bmp")), "nothing is written in the deep TEMP")
        check(run.stop_politely() == 0 and not os.path.exists(run.bmp), "a polite stop removes the frame there")
    finally:
        run.kill()
        for leftover in ("Wallpaper.bmp", "dayarc.log"):
            if os.path.exists(os.path.join(state, leftover)):
                os.remove(os.path.join(state, leftover))


def run_killed_restart(wine, args, base, in_desktop=False):
    if not in_desktop:
        virtual_desktop(wine, SCREEN)
    display = os.environ["DISPLAY"]
    before = os.path.join(base, "original.bmp")
    write_bmp(before, SCREEN[0], SCREEN[1], lambda x, y: (200, 60 + x % 150, 30 + y % 200))
    original = windows_path(before)
    wine.set_registry_value(DESKTOP_KEY, "Wallpaper", original)
    first = start_in_desktop(wine, args, base, "killed")
    try:
        if not check(first.wait_for_frame(SCREEN), "the first run paints its frame"):
            return
    finally:
        first.kill()
    check(wine.registry_value(DESKTOP_KEY, "Wallpaper") != original,
          "killed with /F, its own file stays the wallpaper")
    os.remove(first.bmp)
    second = Run(wine, args.program, first.folder)
    try:
        if not check(second.wait_for_frame(SCREEN), "a new run paints again"):
            return
        status = second.stop_politely()
        check(status == 0 and second.process.returncode == 0,
              f"stopped politely (taskkill {status}, dayarc {second.process.returncode})")
        check(wine.registry_value(DESKTOP_KEY, "Wallpaper") == original,
              f"the original wallpaper is handed back, not the plain colour "
              f"({wine.registry_value(DESKTOP_KEY, 'Wallpaper')!r})")
        check(wait_for(lambda: screen_shows(base, display, before), 10), "and shown on the screen")
        check(saved_wallpaper_files() == [], "the state file is removed")
    finally:
        second.kill()


def run_display_change(wine, args, base, in_desktop=False):
    if not in_desktop:
        virtual_desktop(wine, SCREEN)
    display = os.environ["DISPLAY"]
    run = start_in_desktop(wine, args, base, "modes")
    try:
        if not check(run.wait_for_frame(SCREEN), f"the frame is {SCREEN[0]}x{SCREEN[1]}"):
            return
        for size in ((1024, 768), SCREEN):
            changed = wine.run([args.display_mode, f"{size[0]}x{size[1]}"], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60)
            started = time.monotonic()
            if not check(changed.returncode == 0, f"the display mode is now {size[0]}x{size[1]} "
                                                  f"({changed.stdout.strip()!r} {changed.stderr.strip()!r})"):
                return
            followed = wait_for(lambda: bmp_size(run.bmp) == size, 15)
            check(followed, f"a {size[0]}x{size[1]} frame follows after {time.monotonic() - started:.1f} s "
                            f"(the file is {bmp_size(run.bmp)})")
            if followed:
                check(wait_for(lambda: screen_shows(base, display, run.bmp), 10), "and is on the screen")
    finally:
        run.kill()


def run_two_monitors(wine, args, base):
    xephyr = shutil.which("Xephyr")
    require(xephyr, "Xephyr (xserver-xephyr) is not installed")
    number = 150
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    nested = f":{number}"
    outer = os.environ["DISPLAY"]
    server = subprocess.Popen([xephyr, nested, "+xinerama", "-screen", "1920x1080", "-screen", "1280x1024",
                               "-nolisten", "tcp", "-noreset"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not check(wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{number}"), 20), "Xephyr started"):
            return
        env = wine.restart(display=nested, settings=[(X11_KEY, "UseXRandR", "N")])
        # Every Wine program of the case on the nested server, reg included.
        os.environ["DISPLAY"] = nested
        env.update({"TZ": "UTC", "DAYARC_FRAME_TIME": str(FRAME_TIME)})
        users_style = {"WallpaperStyle": "10", "TileWallpaper": "1"}
        for name, value in users_style.items():
            wine.set_registry_value(DESKTOP_KEY, name, value)
        previous = r"C:\users\Public\Pictures\Berge.jpg"
        wine.set_registry_value(DESKTOP_KEY, "Wallpaper", previous)
        folder = os.path.join(base, "two")
        use_temp(wine, folder)
        run = Run(wine, args.program, folder, env=env)
        try:
            if not check(run.wait_for_frame((3200, 1080)), f"one 3200x1080 picture (is {bmp_size(run.bmp)})"):
                return
            check(wine.registry_value(DESKTOP_KEY, "WallpaperStyle") == "22"
                  and wine.registry_value(DESKTOP_KEY, "TileWallpaper") == "0",
                  "spanned: WallpaperStyle 22, TileWallpaper 0")
            picture = os.path.join(base, "spanned.bmp")
            shutil.copyfile(run.bmp, picture)
            _, _, canvas = bmp_rows(picture)
            config = os.path.join(os.path.dirname(args.program), "Config.ini")
            for (width, height), (x, y) in (((1920, 1080), (0, 0)), ((1280, 1024), (1920, 0))):
                frame = os.path.join(base, f"frame-{width}x{height}.bmp")
                rendered = wine.run([args.render, "--config", windows_path(config), "--size", f"{width}x{height}",
                                     "--at", FRAME_AT, "-o", windows_path(frame)], env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
                if not check(rendered.returncode == 0, f"dayarc-render paints {width}x{height} "
                                                       f"({rendered.stderr.strip()!r})"):
                    continue
                _, _, rows = bmp_rows(frame)
                same = all(canvas[y + r][x * 3:(x + width) * 3] == rows[r] for r in range(height))
                check(same, f"the monitor at {x},{y} shows its own {width}x{height} frame")
            black = all(canvas[r][1920 * 3:] == bytes(1280 * 3) for r in range(1024, 1080))
            check(black, "what no monitor covers is black")
            # Killed, the spanned fitting stays; the saved wallpaper carries
            # the user's into the next run.
            run.kill(env=env)
            check(wine.registry_value(DESKTOP_KEY, "WallpaperStyle") == "22",
                  "killed with /F, the spanned fitting stays")
            os.remove(run.bmp)
            run = Run(wine, args.program, folder, env=env)
            if not check(run.wait_for_frame((3200, 1080)), "a new run spans its picture again"):
                return
            status = run.stop_politely(env=env)
            check(status == 0 and run.process.returncode == 0,
                  f"stopped politely (taskkill {status}, dayarc {run.process.returncode})")
            check(wine.registry_value(DESKTOP_KEY, "Wallpaper") == previous, "the previous wallpaper is back")
            back = {name: wine.registry_value(DESKTOP_KEY, name) for name in users_style}
            check(back == users_style, f"and the user's WallpaperStyle and TileWallpaper ({back})")
        finally:
            run.kill(env=env)
    finally:
        os.environ["DISPLAY"] = outer
        server.terminate()
        server.wait()


def run_virtual_desktop(wine, args, base):
    """The three cases that need the virtual desktop, in one Wine session:
    restarting the server takes longer than any of them."""
    virtual_desktop(wine, SCREEN)
    for name, case in (("polite-stop", run_polite_stop), ("killed-restart", run_killed_restart),
                       ("display-change", run_display_change)):
        print(f"--- {name}", flush=True)
        folder = os.path.join(base, name)
        os.makedirs(folder)
        case(wine, args, folder, in_desktop=True)


CASES = {
    "second-copy": run_second_copy,
    "config-edit": run_config_edit,
    "polite-stop": run_polite_stop,
    "killed-restart": run_killed_restart,
    "long-path": run_long_path,
    "display-change": run_display_change,
    "two-monitors": run_two_monitors,
    "virtual-desktop": run_virtual_desktop,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the cross build's Wine runner")
    parser.add_argument("--program", required=True, help="dayarc.exe")
    parser.add_argument("--render", required=True, help="dayarc-render.exe")
    parser.add_argument("--display-mode", required=True, help="dayarc-display-mode.exe")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()

    wine = Wine(args.wine)
    saved = {(key, name): wine.registry_value(key, name)
             for key, name in ((ENVIRONMENT_KEY, "TEMP"), (DESKTOP_KEY, "Wallpaper"),
                               (DESKTOP_KEY, "WallpaperStyle"), (DESKTOP_KEY, "TileWallpaper"))}
    base = tempfile.mkdtemp(prefix="dayarc-windows-desktop-")
    try:
        CASES[args.case](wine, args, base)
    finally:
        if args.case not in ("second-copy", "long-path", "config-edit"):
            plain_session(wine)
        for (key, name), value in saved.items():
            wine.set_registry_value(key, name, value)
        for path in saved_wallpaper_files():
            os.remove(path)
        shutil.rmtree(base, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
