"""Running the cross build's programs under Wine from the Linux side."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests


# The checks of a test script: each printed as it is made; the script ends
# with a failure when this list is not empty.
failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def wait_for(predicate, timeout_s):
    """Whether predicate came true within timeout_s; the limit only turns a
    hang into a failure."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def require(condition, what):
    """Skips the test when something it needs is missing; on CI that fails it."""
    if condition:
        return
    if os.environ.get("CI"):
        print(f"FAIL: {what}", file=sys.stderr)
        sys.exit(1)
    print(f"SKIP: {what}", file=sys.stderr)
    sys.exit(SKIP)


def windows_path(unix_path):
    """The path as Windows programs under Wine see it: Wine maps / to Z:."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class Wine:
    def __init__(self, runner):
        self.runner = runner
        require(os.environ.get("WINEPREFIX"), "WINEPREFIX is not set")
        require(os.path.isfile(os.path.join(os.environ["WINEPREFIX"], "system.reg")),
                "the Wine prefix is not initialised (wineboot -i)")
        require(os.environ.get("DISPLAY"), "no X display (Xvfb) for Wine")
        require(shutil.which("wine"), "wine is not installed")

    def run(self, args, **kwargs):
        return subprocess.run([self.runner] + list(args), **kwargs)

    def start(self, args, **kwargs):
        return subprocess.Popen([self.runner] + list(args), **kwargs)

    def exported_key(self, key):
        """The text reg export writes for a key (with its subkeys), or None
        when it cannot be exported. reg export writes UTF-16, so non-ASCII
        text arrives unchanged, unlike the console output of reg query."""
        with tempfile.TemporaryDirectory() as folder:
            exported = os.path.join(folder, "key.reg")
            result = self.run(["reg", "export", key, windows_path(exported), "/y"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if result.returncode != 0 or not os.path.exists(exported):
                return None
            with open(exported, "rb") as f:
                return f.read().decode("utf-16")

    def registry_value(self, key, name):
        """A REG_SZ value of the registry, or None when it is not set."""
        text = self.exported_key(key)
        if text is None:
            return None
        wanted = f'"{name}"='.lower()
        for line in text.splitlines():
            if line.lower().startswith(wanted):
                value = line[len(wanted):]
                if not (value.startswith('"') and value.endswith('"')):
                    return None
                return value[1:-1].replace('\\\\', '\x00').replace('\\"', '"').replace('\x00', '\\')
        return None

    def registry_key(self, key):
        """The values of a key, REG_SZ as str and REG_DWORD as int, by name
        in lower case; None when the key does not exist."""
        text = self.exported_key(key)
        if text is None:
            return None
        values = {}
        in_key = False
        for line in text.splitlines():
            if line.startswith("["):
                # reg export lists the subkeys too; only the key itself counts.
                in_key = line[1:-1].lower().split("\\", 1)[1:] == key.lower().split("\\", 1)[1:]
                continue
            if not in_key or not line.startswith('"') or '"=' not in line:
                continue
            name, value = line[1:].split('"=', 1)
            if value.startswith("dword:"):
                values[name.lower()] = int(value[6:], 16)
            elif value.startswith('"') and value.endswith('"'):
                values[name.lower()] = value[1:-1].replace('\\\\', '\x00').replace('\\"', '"').replace('\x00', '\\')
        return values

    def environment_value(self, name):
        """A variable as Windows programs see it (%LOCALAPPDATA% and so on)."""
        result = self.run(["cmd", "/c", "echo", f"%{name}%"], stdin=subprocess.DEVNULL, capture_output=True)
        return result.stdout.decode("utf-8", "replace").strip()

    def unix_path(self, path):
        """The Unix path of a Windows path of the prefix."""
        result = self.run(["winepath", "-u", path], stdin=subprocess.DEVNULL, capture_output=True)
        return result.stdout.decode("utf-8", "replace").strip()

    def set_registry_value(self, key, name, value):
        if value is None:
            args = ["reg", "delete", key, "/v", name, "/f"]
        else:
            args = ["reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"]
        # Right after an end of the session (wineboot -e) the session's
        # processes are still going away, and a reg started meanwhile can
        # fail (seen once in some hundred ends); a moment later it works.
        for attempt in range(3):
            result = self.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if value is None or result.returncode == 0:
                return
            time.sleep(1)
        raise RuntimeError(f"reg add {key} /v {name} failed with status {result.returncode}: "
                           f"{result.stderr.decode('utf-8', 'replace').strip()}")

    def restart(self, display=None, settings=()):
        """Ends every Wine process of the prefix and starts one server again,
        with the desktop process on display (default: the caller's DISPLAY)
        and the registry settings given, which only take effect at a start:
        (key, name, value) with value None to delete."""
        env = dict(os.environ)
        if display:
            env["DISPLAY"] = display
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineserver", "-k"], env=env, **quiet)
        subprocess.run(["wineserver", "-w"], env=env, **quiet)
        for key, name, value in settings:
            if value is None:
                args = ["reg", "delete", key, "/v", name, "/f"]
            else:
                args = ["reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"]
            subprocess.run([self.runner] + args, env=env, **quiet)
        # The reg runs brought up a desktop of the old settings.
        subprocess.run(["wineserver", "-k"], env=env, **quiet)
        subprocess.run(["wineserver", "-w"], env=env, **quiet)
        subprocess.run(["wineserver", "-p"], env=env, **quiet)
        subprocess.run([self.runner, "cmd", "/c", "exit", "0"], env=env, **quiet)
        return env
