"""Integration-test support: a private Xvfb per test, the saver's programs, xdotool and
screenshots. Each test script is a unittest module that ctest runs with --bin-dir, once per
program column: --program-column linux (the Linux build, the default) or windows (the .scr
files of the Windows build under Wine, whose windows are X windows too). The Wayland tests'
desktop (a private headless sway, its keys, pointer and screenshots) is in wayland_session.py."""

import argparse
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from x11_client import Connection

BIN_DIR = None
COLUMN = "linux"
WINDOWS = False  # COLUMN == "windows"

# How long a condition may take to come true before a test gives up on it. Generous: a
# sanitizer build on a loaded two-core machine starts and draws far slower than a release
# build, and the waits end as soon as the condition holds.
PATIENCE = 60


def wait_until(predicate, timeout=PATIENCE, step=0.1):
    """Polls predicate until its value is true or timeout seconds have passed; returns its last
    value."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def parse_args():
    """Reads --bin-dir and --program-column and leaves the rest to unittest."""
    global BIN_DIR, COLUMN, WINDOWS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--program-column", choices=("linux", "windows"), default="linux")
    known, rest = parser.parse_known_args()
    BIN_DIR = os.path.abspath(known.bin_dir)
    COLUMN = known.program_column
    WINDOWS = COLUMN == "windows"
    global WINE_START_ALLOWANCE
    WINE_START_ALLOWANCE = 60 if WINDOWS else 0
    return [sys.argv[0]] + rest


def main():
    argv = parse_args()
    unittest.main(argv=argv, verbosity=2)


def program(name):
    """The program named like "vantorel-plain" in this column's build (a path stays a path)."""
    if WINDOWS and not name.endswith(".scr"):
        name += ".scr"
    return os.path.join(BIN_DIR, name)


def only_in(column, reason):
    """Skips a test or test class outside one program column (decided when the test runs, after
    the command line has been read)."""
    def decorate(test):
        if isinstance(test, type):
            set_up = test.setUp

            def guarded_set_up(self):
                if COLUMN != column:
                    self.skipTest(reason)
                set_up(self)
            test.setUp = guarded_set_up
            return test

        def guarded(self, *args, **kwargs):
            if COLUMN != column:
                self.skipTest(reason)
            return test(self, *args, **kwargs)
        guarded.__name__ = test.__name__
        guarded.__doc__ = test.__doc__
        return guarded
    return decorate


# ---- Wine: the one place that knows how the Windows column starts its programs.

_wine_prefix = None
WINE_SETTINGS_KEY = "HKCU\\Software\\ScreenSaverVantorel"
# Seconds a wait allows on top of its own for Wine to start its server and desktop process
# with a program, or to wind them down after it (all of it on a busy machine).
WINE_START_ALLOWANCE = 0


def wine_prefix():
    """The Wine prefix the whole run shares: VANTOREL_WINEPREFIX when the test script made one
    for every module, else one made (about 10 s) for this process and removed at its exit."""
    global _wine_prefix
    if _wine_prefix is None:
        _wine_prefix = os.environ.get("VANTOREL_WINEPREFIX")
        if not _wine_prefix:
            folder = tempfile.mkdtemp(prefix="vantorel-wine-")
            _wine_prefix = os.path.join(folder, "prefix")
            atexit.register(shutil.rmtree, folder, ignore_errors=True)
            atexit.register(subprocess.run, ["wineserver", "-k"], env=wine_env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(os.path.join(_wine_prefix, "system.reg")):
            subprocess.run(["wineboot", "-i"], env=wine_env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300, check=True)
            subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=120)
        # A crash ends the program, as it would for a user who closes the crash report, rather
        # than waiting in Wine's crash dialog.
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v",
                        "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"], env=wine_env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        # Nothing of Wine's may stay up without a display: the tests' programs start it anew.
        subprocess.run(["wineserver", "-k"], env=wine_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
    return _wine_prefix


def wine_env(base=None):
    """base (or this process's environment) with Wine quiet, without the .NET and HTML
    installers' prompts, and on the run's prefix."""
    env = dict(base if base is not None else os.environ)
    env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
    if _wine_prefix:
        env["WINEPREFIX"] = _wine_prefix
    return env


def launch_command(path, *args):
    """The command that starts a program of this column with its arguments."""
    return ["wine", path, *args] if WINDOWS else [path, *args]


def wine(server, *args, timeout=60):
    """Runs a Wine command (reg, ...) on the server's display and prefix; returns the result."""
    return subprocess.run(["wine", *args], env=server.env, capture_output=True, text=True,
                          timeout=timeout)


def drop_to_nobody():
    """Run in the child before the program starts: it runs as the unprivileged user nobody, so
    that permission bits bind it even when the tests run as root."""
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


def launch(name, args, env, cwd=None, stderr=None, as_nobody=False):
    """Starts a program under test: name is one of the built programs, or a path. This is the
    one place that says how a program is run, so running the same cases another way (another
    build, another loader) changes only this function."""
    return subprocess.Popen(launch_command(program(name), *args), env=env, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=stderr,
                            preexec_fn=drop_to_nobody if as_nobody else None)


def artifact(filename):
    """A path under the build folder's test-artifacts for screenshots and logs kept after the
    run (the folder is made on first use)."""
    folder = os.path.join(BIN_DIR, "test-artifacts")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, filename)


def install_copy(test, name, module=True, images=False):
    """Copies a built program into a folder of its own, removed when test ends, as a user
    installs it: with the GTK dialog module beside it unless module is False (a Windows
    program's dialogs are its own, so it never gets one), or with module(bytes) -> bytes
    written in the module's place (a damaged copy); with the textured build's data/ and info/
    folders when images is true. Returns the copied program's path."""
    folder = tempfile.mkdtemp(prefix="vantorel-install-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    shutil.copy2(program(name), folder)
    if module and not WINDOWS:
        source = os.path.join(BIN_DIR, "vantorel-gtk.so")
        if callable(module):
            with open(source, "rb") as f:
                contents = module(f.read())
            with open(os.path.join(folder, "vantorel-gtk.so"), "wb") as f:
                f.write(contents)
        else:
            shutil.copy2(source, folder)
    if images:
        for sub in ("data", "info"):
            shutil.copytree(os.path.join(BIN_DIR, sub), os.path.join(folder, sub))
    return os.path.join(folder, os.path.basename(program(name)))


class XServer:
    """A private X server (Xvfb) on a free display number, ended on stop()."""

    def __init__(self, width=640, height=480, depth=24, options=()):
        # -noreset: by default the server resets whenever its last client leaves, and a
        # program connecting right then (the show started after the dialog ended) is refused.
        # options: more of Xvfb's, such as ("-extension", "GLX") for a display without OpenGL.
        self._start(["Xvfb", "-screen", "0", f"{width}x{height}x{depth}", "-nolisten", "tcp",
                     "-noreset", *options])

    def _start(self, command):
        """Starts the server on a free display number that it reports through -displayfd."""
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            command + ["-displayfd", str(write_fd)],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.process.kill()
            raise RuntimeError(f"{command[0]} did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, NO_AT_BRIDGE="1")
        if WINDOWS:
            wine_prefix()
            self.env = wine_env(self.env)
        self._connection = None

    def connection(self):
        """The tests' own connection to this server (x11_client), opened on first use."""
        if self._connection is None:
            self._connection = Connection(self.display)
        return self._connection

    def stop(self):
        if self._connection is not None:
            self._connection.close()
            self._connection = None
        if WINDOWS:
            # Wine's processes (the desktop's explorer included) stay tied to the display they
            # started on: end them with it, so that the next test's server starts them anew.
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def run(self, *command, timeout=10, check=True):
        """Runs a helper command (xdotool, xwininfo, ...) on this display; returns stdout."""
        result = subprocess.run(list(command), env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} failed: {result.stderr}")
        return result.stdout

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *args, check=check)

    def find_windows(self, name):
        out = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False)
        return [int(w) for w in out.split()]

    def wait_for_window(self, name, timeout=PATIENCE):
        found = []
        if not wait_until(lambda: found.extend(self.find_windows(name)) or found,
                          timeout + WINE_START_ALLOWANCE):
            raise AssertionError(f"no window named {name!r} appeared")
        return found[0]

    def press(self, window, key):
        """Focuses the window and presses key on it, as a user answers a box or a dialog; a
        window that has gone meanwhile is no error."""
        self.xdotool("windowfocus", "--sync", str(window), check=False)
        self.xdotool("key", "--window", str(window), key, check=False)

    def press_until(self, window, key, done):
        """Focuses the window and presses key (one that is safe to repeat: a key sent while a
        box is still starting can be lost) until done() holds."""

        def pressed():
            self.press(window, key)
            return done()
        return wait_until(pressed, step=0.3)

    def confirm_boxes(self, titles, key="Return"):
        """Presses key once on every window now up whose title matches one of titles (Return:
        the default button, Yes or OK); returns those windows."""
        boxes = [box for title in titles for box in self.find_windows(title)]
        for box in boxes:
            self.press(box, key)
        return boxes

    def drawn(self, window):
        """True when the window shows something drawn: more than one colour. Until a program
        presents its first frame (or a dialog paints itself) a window is one flat colour: its
        background, or black."""
        pixels = self.connection().window_pixels(window)
        return pixels is not None and len(pixels) > 0 and pixels.count(pixels[0]) != len(pixels)

    def wait_until_drawn(self, window, timeout=PATIENCE):
        """Waits for a window's first presented frame: what a user waits for before pressing
        keys or moving the mouse at a show (its title changes before its first frame is drawn,
        and input that arrives before a program reads it can be lost)."""
        if not wait_until(lambda: self.drawn(window), timeout):
            raise AssertionError(f"window {window:#x} shows nothing drawn")

    def wait_for_frames(self, window, count=3, timeout=PATIENCE):
        """Waits until the window has shown count new pictures: the program has run that many
        more frames, so input sent before the call has been read and drawn (the first new
        picture may come from a frame that was already under way). Relies on the picture
        moving from frame to frame, as the show's always does (its overlay prints the plane's
        position in millionths)."""
        seen = [self.connection().window_pixels(window)]
        changes = [0]

        def changed():
            now = self.connection().window_pixels(window)
            if now is not None and now != seen[0]:
                seen[0] = now
                changes[0] += 1
            return changes[0] >= count
        if not wait_until(changed, timeout, step=0.05):
            raise AssertionError(f"window {window:#x} drew {changes[0]} of {count} new frames")

    def geometry(self, window):
        """(x, y, width, height) of a window, from xwininfo."""
        out = self.run("xwininfo", "-id", str(window))
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def screenshot(self, path, window="root"):
        self.run("import", "-window", str(window), path, timeout=20)
        return path

    def window_property(self, window, name):
        """A window property as xprop prints it ("" when it is not set)."""
        out = self.run("xprop", "-id", str(window), name, check=False)
        return "" if "not found" in out or "no such atom" in out else out.strip()


# The textured set's images that are JPEGs, and its GIF.
SET_JPEGS = ("data/bb1.jpg", "data/bb2.jpg") + tuple(f"info/{n}.jpg" for n in range(1, 7))
SET_GIF = "data/bb3.gif"
_largest_pictures = {}


def largest_pictures():
    """(JPEG bytes, GIF bytes): the largest pictures the program accepts, within its 2^25-pixel
    limit: a 7680 x 4320 JPEG (an 8K screen) in colour and an 8192 x 4096 GIF. ImageMagick
    draws them once per test process."""
    if not _largest_pictures:
        for kind, size, picture in (("jpg", "7680x4320", "gradient:navy-gold"),
                                    ("gif", "8192x4096", "pattern:checkerboard")):
            _largest_pictures[kind] = subprocess.run(
                ["convert", "-size", size, picture, "-quality", "80", f"{kind}:-"],
                capture_output=True, check=True, timeout=300).stdout
    return _largest_pictures["jpg"], _largest_pictures["gif"]


def animated_gif(frames, width, height):
    """A GIF of frames images of width x height, the first red, all alike: ImageMagick draws
    one and it is repeated."""
    one = subprocess.run(["convert", "-size", f"{width}x{height}", "xc:red", "gif:-"],
                         capture_output=True, check=True, timeout=60).stdout
    flags = one[10]
    start = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    return one[:start] + one[start:-1] * frames + b";"


def process_peak_kib(pid):
    """A process's peak resident memory so far (VmHWM) in KiB, 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def peak_memory_kib(pattern):
    """The largest peak resident memory (VmHWM) so far among the running processes whose
    command line holds pattern (under Wine a .scr runs in a process of Wine's own)."""
    peak = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if pattern.encode() not in f.read():
                    continue
        except OSError:
            continue
        peak = max(peak, process_peak_kib(pid))
    return peak


def region_extremes(path, x, y, width, height, which="maxima"):
    """The brightest (or, with which="minima", darkest) red, green and blue (0..1) inside a
    rectangle of a screenshot."""
    out = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-format", f"%[fx:{which}.r] %[fx:{which}.g] %[fx:{which}.b]", "info:"],
                         capture_output=True, text=True, check=True, timeout=20).stdout
    return tuple(float(v) for v in out.split())


def region_maxima(path, x, y, width, height):
    return region_extremes(path, x, y, width, height, "maxima")


def region_minima(path, x, y, width, height):
    return region_extremes(path, x, y, width, height, "minima")


def green_fraction(path, x, y, width, height):
    """The share of a screenshot rectangle's pixels that are clearly green."""
    out = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-fx", "g - r > 0.08 ? 1 : 0", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True, timeout=20).stdout
    return float(out)


# ---- the stored settings: on Linux a file, XDG_CONFIG_HOME/vantorel/settings.ini

STORE_KEY = "[Software\\ScreenSaverVantorel]"
# What OK stores when nothing was typed: the dialog's defaults, as dwords (in the file, or the
# registry under Wine).
DEFAULT_SETTINGS = {"bitsPP": 32, "screenWidth": 640, "screenHeight": 480, "dFps": 999999,
                    "sGravity": -1000500, "boxMass": 1999}


def stored_values(path):
    """The dword values of the saver's key in the settings file, by name."""
    values, in_key = {}, False
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                in_key = line == STORE_KEY
            elif in_key and "=dword:" in line:
                name, number = line.split("=dword:")
                values[name] = int(number)
    return values


def settings_file(config_home):
    return os.path.join(config_home, "vantorel", "settings.ini")


def stored_settings(config_home):
    """The values stored under config_home by name; None when nothing is stored."""
    path = settings_file(config_home)
    return stored_values(path) if os.path.exists(path) else None


# A screen whose RandR really switches modes (the X.Org server with its "dummy" video driver),
# for the tests that must see the desktop's mode come back. Xvfb offers only its own size.
_DUMMY_CONFIG = """
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-100.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
  Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "800x600" "640x480"
    Virtual {virtual_width} {virtual_height}
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
"""

_DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"


def mode_switching_server_available():
    """Why a mode-switching server can't run here, or None when it can."""
    if not shutil.which("Xorg") or not os.path.exists(_DUMMY_DRIVER):
        return "the X.Org server or its dummy driver is not installed (scripts/setup)"
    if os.geteuid() != 0:
        return "the X.Org server needs root here"
    return None


class ModeSwitchingServer(XServer):
    """The X.Org server on the dummy driver at 1024 x 768, offering 800 x 600 and 640 x 480."""

    VIRTUAL = (1024, 768)  # the largest screen its outputs together may span

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vantorel-xorg-")
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as out:
            out.write(_DUMMY_CONFIG.format(virtual_width=self.VIRTUAL[0],
                                           virtual_height=self.VIRTUAL[1]))
        self._start(["Xorg", "-noreset", "-nolisten", "tcp", "-config", config,
                     "-logfile", os.path.join(self.folder, "xorg.log")])

    def stop(self):
        super().stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def current_mode(self):
        """The primary output's current size, e.g. "640x480", from xrandr."""
        for line in self.run("xrandr").splitlines():
            if " connected" in line:
                for word in line.split():
                    if "x" in word and "+" in word:
                        return word.split("+")[0]
        return None


class TwoMonitorServer(ModeSwitchingServer):
    """The dummy driver's first two outputs side by side, each 1024 x 768: the first (the
    primary, at 0, 0) offers 800 x 600 and 640 x 480 too, the second starts at x = 1024. Wine
    sees two monitors here (not on Xvfb with Xinerama, whose screens it puts both at 0, 0)."""

    VIRTUAL = (4096, 2048)
    SECOND = (1024, 0, 1024, 768)  # the second monitor's x, y, width, height

    def __init__(self):
        super().__init__()
        try:
            self.run("xrandr", "--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0")
            self.run("xrandr", "--addmode", "DUMMY1", "1024x768")
            self.run("xrandr", "--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0")
            # The server keeps calling the second output disconnected until its outputs are
            # probed again, and Wine reads only that kept state (the current screen resources),
            # so it would see one monitor: a full query probes them.
            self.run("xrandr", "--query")
        except Exception:
            self.stop()
            raise

    def output_geometry(self, output):
        """(x, y, width, height) of an output as xrandr shows it now; None when it is off."""
        for line in self.run("xrandr").splitlines():
            if line.startswith(output + " connected"):
                for word in line.split():
                    if word.count("+") == 2 and "x" in word:
                        size, x, y = word.split("+")
                        width, height = size.split("x")
                        return int(x), int(y), int(width), int(height)
        return None


class Saver:
    """One run of a saver program on an XServer: its standard error is captured and its peak
    memory is read each time alive() asks. env adds to the server's environment (a None value
    removes the variable); as_nobody runs it as an unprivileged user."""

    def __init__(self, server, name, *args, env=None, cwd=None, as_nobody=False):
        self.server = server
        full_env = dict(server.env)
        for variable, value in (env or {}).items():
            if value is None:
                full_env.pop(variable, None)
            else:
                full_env[variable] = value
        self.stderr_file = tempfile.TemporaryFile()
        self.process = launch(name, args, full_env, cwd, self.stderr_file, as_nobody)
        self.peak_kib = 0

    def wait(self, timeout=PATIENCE):
        return self.process.wait(timeout=timeout + WINE_START_ALLOWANCE)

    def alive(self):
        self.peak_kib = max(self.peak_kib, process_peak_kib(self.process.pid))
        return self.process.poll() is None

    def stderr(self):
        self.stderr_file.seek(0)
        # A Windows program's text-mode output ends its lines with CR LF.
        return self.stderr_file.read().decode(errors="replace").replace("\r\n", "\n")

    def stop(self, kill=False):
        """Ends the program if it still runs: with SIGTERM, the way out it handles, or at once
        with SIGKILL when kill is true (a case that has already failed)."""
        if self.process.poll() is None:
            if kill:
                self.process.kill()
                self.process.wait()
                return
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)  # the sanitizers' exit checks take a while
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def hold_key_until_exit(self, window, key="Escape", timeout=PATIENCE):
        """Presses key on the program's window and holds it until the program has ended, as a
        user holds a key until the show reacts; returns the exit code. A short tap can fall
        between two reads of the key table on a slow frame."""
        self.server.xdotool("windowfocus", "--sync", str(window))
        self.server.xdotool("keydown", key)
        try:
            return self.wait(timeout)
        finally:
            self.server.xdotool("keyup", key, check=False)


def start_saver(test, server, name, *args, **kwargs):
    """A Saver on server, ended and its output file closed when test ends."""
    saver = Saver(server, name, *args, **kwargs)
    test.addCleanup(saver.stderr_file.close)
    test.addCleanup(saver.stop)
    return saver


class ServerTestCase(unittest.TestCase):
    """A test case with a fresh private X server (640 x 480 unless SCREEN says otherwise) and a
    private home with its own settings and cache folders, all removed afterwards."""

    SCREEN = (640, 480, 24)
    SERVER_OPTIONS = ()  # more of Xvfb's options, e.g. ("-extension", "GLX") for no OpenGL

    def setUp(self):
        self.server = XServer(*self.SCREEN, options=self.SERVER_OPTIONS)
        self.addCleanup(self.server.stop)
        self.home = tempfile.mkdtemp(prefix="vantorel-test-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.server.env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        self.server.env["XDG_CACHE_HOME"] = os.path.join(self.home, "cache")
        self.server.env["HOME"] = self.home
        if WINDOWS:  # the run shares one Wine prefix: each test starts without stored settings
            wine(self.server, "reg", "delete", WINE_SETTINGS_KEY, "/f")
        self.savers = []

    def start(self, name, *args, **kwargs):
        saver = start_saver(self, self.server, name, *args, **kwargs)
        self.savers.append(saver)
        return saver

    def install(self, name, module=True, images=False):
        """A copy of a built program in a folder of its own (see install_copy)."""
        return install_copy(self, name, module, images)

    def answer_box(self, title, key):
        """Waits for the message box titled title, focuses it and presses key (one that is safe
        to repeat: a key sent while the box is still starting can be lost) until it is gone."""
        box = self.server.wait_for_window(title)
        for _ in range(10):
            self.server.xdotool("windowfocus", str(box), check=False)
            time.sleep(0.2)
            self.server.xdotool("key", key, check=False)
            if wait_until(lambda: box not in self.server.find_windows(title), timeout=3):
                return box
        self.fail(f"the box {title!r} did not go away on {key}")

    def wait_for_exit(self, saver, box_titles, timeout=PATIENCE):
        """Waits for the program to end, confirming every box titled one of box_titles that it
        shows on the way; returns its exit code."""
        deadline = time.time() + timeout
        while saver.alive() and time.time() < deadline:
            self.server.confirm_boxes(box_titles)
            time.sleep(0.1)
        return saver.wait(timeout=max(1, deadline - time.time()))

    def wait_for_show(self, saver, title="(Start|FPS: .*)", timeout=PATIENCE):
        """The show's window once its first frame is on the screen; fails with the program's
        output when it does not get there."""
        try:
            window = self.server.wait_for_window(title, timeout)
            self.server.wait_until_drawn(window, timeout)
            return window
        except AssertionError as error:
            self.fail(f"{error}; running: {saver.alive()} ({saver.process.returncode}); "
                      f"stderr: {saver.stderr()}")

    def artifact(self, filename):
        return artifact(filename)


def wine_registry_values(server, key):
    """The DWORD values of a registry key in the run's Wine prefix, by name, as signed 32-bit
    numbers; None when the key does not exist."""
    result = wine(server, "reg", "query", key)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "REG_DWORD":
            number = int(fields[2], 16)
            values[fields[0]] = number - (1 << 32) if number >= 1 << 31 else number
    return values


def saver_windows(server):
    """The saver's own top-level windows: on Linux those of its window class "OpenGL"; under
    Wine, whose X windows carry the program's name as their class, those it titles."""
    if WINDOWS:
        return server.find_windows("(Vantorel|Start|FPS: .*)")
    out = server.xdotool("search", "--class", "^OpenGL$", check=False)
    return [int(w) for w in out.split()]


_win32_tools = {}


def win32_tool(name):
    """One of the tests' own small Windows programs (win32_NAME.c beside this file: the preview
    host, the crash), cross-compiled with mingw-w64 once per run; returns the .exe's path."""
    if name not in _win32_tools:
        folder = tempfile.mkdtemp(prefix="vantorel-win32-")
        atexit.register(shutil.rmtree, folder, ignore_errors=True)
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), f"win32_{name}.c")
        exe = os.path.join(folder, f"win32-{name}.exe")
        subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O1", "-Wall", "-mconsole", "-static",
                        "-o", exe, source, "-lgdi32"], check=True, timeout=120)
        _win32_tools[name] = exe
    return _win32_tools[name]


class Win32PreviewHost:
    """A Win32 top-level window under Wine whose client area (x, y, width, height on the
    screen, frame aside) hosts a preview; hwnd is its handle as the host passes it after /p."""

    def __init__(self, server, x, y, width, height):
        self.process = subprocess.Popen(
            ["wine", win32_tool("preview_host"), str(x), str(y), str(width), str(height)],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.strip():
            self.process.kill()
            raise RuntimeError("the preview host did not start")
        self.hwnd = int(line)
        self.window = server.wait_for_window("Preview Host")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
