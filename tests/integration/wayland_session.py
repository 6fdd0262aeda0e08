"""The Wayland column's desktop: a private headless sway per test, the programs run on it, a
keyboard and a mouse (the tests' own input client, vantorel-wayland-input), screenshots (grim),
its outputs and windows (swaymsg).

sway refuses to run as root, so when the tests run as root (CI) the compositor, the input client
and the programs under test all run as the unprivileged user nobody; otherwise as the user
running the tests. Each compositor has a runtime folder of its own (XDG_RUNTIME_DIR, 0700, owned
by that user) holding its sockets, so nothing else on the machine can reach it and it reaches
nothing else. Everything started here carries that folder in its environment, which is how
stop() finds whatever is left at the end, even a process that has left its parent.

A test case derives from WaylandTestCase and finds its session in self.session:

    class DialogTest(wayland_session.WaylandTestCase):
        def test_escape_closes_the_dialog(self):
            saver = self.start("vantorel-plain", "/c")
            window = self.session.wait_for_window("Screen Saver Config.")
            self.session.focus(window)
            self.session.keys.tap("Escape")
            self.assertEqual(saver.wait(), 0)
"""

import contextlib
import ctypes
import glob
import json
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import unittest

import harness

# The user the desktop runs as when the tests run as root: sway refuses root.
UNPRIVILEGED = 65534
INPUT_CLIENT = "vantorel-wayland-input"
_PR_SET_PDEATHSIG = 1
# What an output shows where no surface covers it: sway's own grey (no background program runs).
EMPTY_DESKTOP = (63, 63, 63)
_libc = ctypes.CDLL(None, use_errno=True)


def _running_as_root():
    return os.geteuid() == 0


def _become_session_user():
    """Run in a child before it starts: as root, it drops to the unprivileged user; and it is
    ended when the test process dies without stopping the session (a test run killed on its
    timeout), so that no compositor outlives its tests. The death signal is set last: a change
    of user clears it."""
    if _running_as_root():
        harness.drop_to_nobody()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _private_folder(parent, name):
    """A 0700 folder under parent owned by the session's user."""
    path = os.path.join(parent, name)
    os.mkdir(path, 0o700)
    if _running_as_root():
        os.chown(path, UNPRIVILEGED, UNPRIVILEGED)
    return path


def _processes_with(variable, value):
    """The ids of the processes whose environment holds variable=value."""
    wanted = f"{variable}={value}".encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if wanted in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue  # gone meanwhile, or another user's
    return found


def _end(process, grace=10):
    """Ends a Popen: SIGTERM, then SIGKILL after grace seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


_PPM_FIELD = re.compile(rb"\s*(\S+)")


class Screenshot:
    """An output's picture: width x height RGB pixels, row by row."""

    def __init__(self, ppm):
        # A binary PPM: "P6", width, height and the largest value, separated by white space,
        # then one more white-space byte and the pixels.
        fields = []
        position = 0
        while len(fields) < 4:
            match = _PPM_FIELD.match(ppm, position)
            if not match:
                raise ValueError("not a PPM picture")
            fields.append(match.group(1))
            position = match.end()
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"not an 8-bit PPM picture: {fields[0]!r} {fields[3]!r}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[position + 1:position + 1 + 3 * self.width * self.height]
        if len(self.data) != 3 * self.width * self.height:
            raise ValueError("a PPM picture cut short")
        self._ppm = ppm

    @property
    def size(self):
        return self.width, self.height

    def pixel(self, x, y):
        """(red, green, blue) at x, y."""
        start = 3 * (y * self.width + x)
        return tuple(self.data[start:start + 3])

    def colours(self, x=0, y=0, width=None, height=None):
        """The set of distinct (red, green, blue) colours in a rectangle (the whole picture by
        default)."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        found = set()
        for row in range(y, y + height):
            line = self.data[3 * (row * self.width + x):3 * (row * self.width + x + width)]
            found.update(zip(line[0::3], line[1::3], line[2::3]))
        return found

    def count(self, colour):
        """How many pixels are exactly colour (red, green, blue)."""
        return sum(1 for pixel in zip(self.data[0::3], self.data[1::3], self.data[2::3])
                   if pixel == colour)

    def save(self, path):
        """Writes the picture as a PPM file (ImageMagick reads it) and returns path."""
        with open(path, "wb") as out:
            out.write(self._ppm)
        return path


class Compositor:
    """One sway process with a runtime folder of its own under folder/name: its Wayland socket
    (display, an absolute path, which libwayland accepts in WAYLAND_DISPLAY) and its IPC
    socket (ipc). backend_env chooses its backend: headless, or a window per output inside
    another compositor."""

    def __init__(self, folder, name, config, backend_env):
        self.name = name
        self.runtime = _private_folder(folder, name + "-runtime")
        config_path = os.path.join(folder, name + ".conf")
        with open(config_path, "w") as out:
            out.write(config)
        os.chmod(config_path, 0o644)
        self.log_path = os.path.join(folder, name + ".log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_RENDERER": "pixman",
               "WLR_LIBINPUT_NO_DEVICES": "1", **backend_env}
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(["sway", "--config", config_path], env=env,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            preexec_fn=_become_session_user)
        self.display = None
        self.ipc = None
        try:
            if not harness.wait_until(self._sockets_ready) or not harness.wait_until(
                    lambda: self.process.poll() is not None or self._answers_with_an_output()):
                raise RuntimeError(f"sway ({name}) did not come up")
            if self.process.poll() is not None:
                raise RuntimeError(f"sway ({name}) ended with {self.process.returncode}")
        except Exception as error:
            self.stop()
            raise RuntimeError(f"{error}; its log:\n{self.log()}") from None

    def _sockets_ready(self):
        if self.process.poll() is not None:
            return True  # the caller reports the exit
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        display = [path for path in glob.glob(os.path.join(self.runtime, "wayland-*"))
                   if not path.endswith(".lock")]
        if ipc and display:
            self.ipc, self.display = ipc[0], display[0]
            return True
        return False

    def _answers_with_an_output(self):
        """True once sway answers on its IPC socket with an active output (the socket's file
        appears a moment before sway listens on it)."""
        try:
            return bool(self.active_outputs())
        except RuntimeError:
            return False

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()[-4000:]

    def message(self, kind, payload=None):
        """An IPC message (swaymsg -t kind payload); returns its parsed JSON answer."""
        command = ["swaymsg", "--socket", self.ipc, "--raw", "--type", kind]
        if payload is not None:
            command.append(payload)
        result = subprocess.run(command, capture_output=True, text=True, timeout=harness.PATIENCE)
        try:
            return json.loads(result.stdout)
        except ValueError:
            raise RuntimeError(f"swaymsg {kind} {payload}: {result.stdout} {result.stderr}")

    def command(self, text):
        """Runs sway commands (as in its config); raises when one of them fails."""
        for answer in self.message("command", text):
            if not answer.get("success"):
                raise RuntimeError(f"sway refused {text!r}: {answer.get('error')}")

    def outputs(self):
        return self.message("get_outputs")

    def active_outputs(self):
        return [output for output in self.outputs() if output.get("active")]

    def stop(self):
        _end(self.process)
        for pid in _processes_with("XDG_RUNTIME_DIR", self.runtime):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def _config(first_output, width, height, extra=()):
    """A compositor's configuration: no X server of its own, no bar, no borders, every window
    floating at the size it asks for (as on a desktop that doesn't tile: a tiling sway would
    stretch a dialog over the whole output), and the first output at width x height."""
    return "\n".join([
        "xwayland disable",
        "default_border none",
        "default_floating_border none",
        'for_window [shell="xdg_shell"] floating enable',
        f"output {first_output} resolution {width}x{height} position 0 0",
        *extra, ""])


class Events:
    """sway's IPC events of some kinds ("window", "binding", "output", "workspace", ...) from
    the moment of subscribing, read as they come (the i3 IPC protocol: "i3-ipc", the payload's
    length and the message's type as native 32-bit numbers, then the JSON payload)."""

    _HEADER = struct.Struct("=6sII")
    _SUBSCRIBE = 2

    def __init__(self, ipc, kinds):
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(ipc)
        payload = json.dumps(list(kinds)).encode()
        self._socket.sendall(self._HEADER.pack(b"i3-ipc", len(payload), self._SUBSCRIBE)
                             + payload)
        if not self._read(time.time() + harness.PATIENCE).get("success"):
            raise RuntimeError(f"sway refused a subscription to {kinds}")

    def _read_exactly(self, size, deadline):
        data = b""
        while len(data) < size:
            self._socket.settimeout(max(0.01, deadline - time.time()))
            chunk = self._socket.recv(size - len(data))
            if not chunk:
                raise RuntimeError("sway closed its IPC socket")
            data += chunk
        return data

    def _read(self, deadline):
        _, length, _ = self._HEADER.unpack(self._read_exactly(self._HEADER.size, deadline))
        return json.loads(self._read_exactly(length, deadline))

    def wait_for(self, done, timeout=harness.PATIENCE):
        """Reads events until done(event) holds for one (event: the parsed payload, such as
        {"change": "run", "binding": {...}}); returns it."""
        deadline = time.time() + timeout
        seen = []
        try:
            while True:
                event = self._read(deadline)
                if done(event):
                    return event
                seen.append(event)
        except socket.timeout:
            raise AssertionError(f"no such event came; others did: {seen[-5:]}") from None

    def close(self):
        self._socket.close()


class InputClient:
    """The tests' keyboard and mouse: vantorel-wayland-input, one per session. Each command
    returns once the compositor has received it."""

    def __init__(self, session):
        path = os.path.join(harness.BIN_DIR, INPUT_CLIENT)
        self.process = session.spawn([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        ready = self._answer()
        if ready != "ready":
            self.stop()
            raise RuntimeError(f"{INPUT_CLIENT} did not start ({ready!r})")

    def send(self, line):
        """Sends one command line (see wayland_input.c); returns after its "ok", raises on an
        "error" answer or when the client has gone."""
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            raise RuntimeError(f"{INPUT_CLIENT} has ended ({self.process.poll()})") from None
        answer = self._answer()
        if answer != "ok":
            raise RuntimeError(f"{INPUT_CLIENT}: {line!r} -> {answer or 'no answer'}")

    def _answer(self):
        """The client's next line, or "" when it has none within PATIENCE (a compositor that
        no longer answers its round trips)."""
        readable, _, _ = select.select([self.process.stdout], [], [], harness.PATIENCE)
        return self.process.stdout.readline().strip() if readable else ""

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
            except BrokenPipeError:
                pass
            try:
                self.process.wait(timeout=harness.PATIENCE)
            except subprocess.TimeoutExpired:
                _end(self.process)
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except BrokenPipeError:
                pass


class Keys:
    """The keyboard, by xkb keysym name on a "us" layout: "Escape", "Return", "Control_L",
    "Up", "a", "space", "KP_3". Keys reach the surface that has the keyboard focus: keys sent
    before a program's surface has it are lost (see WaylandSession.focus)."""

    def __init__(self, client):
        self._client = client

    def down(self, name):
        self._client.send(f"key {name} down")

    def up(self, name):
        self._client.send(f"key {name} up")

    def tap(self, *names):
        """Presses and releases each key in turn."""
        for name in names:
            self._client.send(f"tap {name}")

    # The keysyms of the characters whose keysym name is not the character itself.
    _CHARACTER_KEYS = {"-": "minus", ".": "period", ",": "comma", " ": "space"}

    def type(self, text):
        """Types text, character by character, as keys: letters, digits, "-", ".", "," and
        spaces."""
        self.tap(*(self._CHARACTER_KEYS.get(character, character) for character in text))

    @contextlib.contextmanager
    def hold(self, *names):
        """A context in which the keys are held down: with keys.hold("Control_L"): ..."""
        for name in names:
            self.down(name)
        try:
            yield
        finally:
            for name in reversed(names):
                self.up(name)


class Pointer:
    """The mouse. Positions are in the layout's coordinates (the outputs side by side, as
    WaylandSession.outputs() places them); where it starts is the compositor's choice, so a
    test moves it somewhere first."""

    def __init__(self, client, session):
        self._client = client
        self._session = session

    def move(self, dx, dy):
        """Moves it by dx, dy (relative motion, as a mouse gives)."""
        self._client.send(f"motion {dx} {dy}")

    def move_to(self, x, y):
        """Moves it to x, y of the layout."""
        left, top, width, height = self._session.layout_box()
        self._client.send(f"motion_absolute {x - left} {y - top} {width} {height}")

    def press(self, button="left"):
        self._client.send(f"button {button} down")

    def release(self, button="left"):
        self._client.send(f"button {button} up")

    def click(self, button="left"):
        self._client.send(f"click {button}")


class WaylandSession:
    """A private sway with one output of width x height (named first_output: HEADLESS-1), the
    input client on it (keys, pointer), and the programs started with run() or spawn(); all of
    it ended, and its folders removed, by stop().

    With nested=True the sway the programs see runs inside a second, headless one, each of its
    outputs a window there (named WL-1, WL-2, ...): the one way sway 1.7 offers to lose an
    output while programs run (remove_output). Its headless outputs can't be disabled."""

    def __init__(self, width=1024, height=768, nested=False, config=(), compositor_env=None):
        """config: more lines for the configuration of the sway the programs see;
        compositor_env: more of its environment (WAYLAND_DEBUG=server logs every request its
        clients make, a way to count a program's frames from outside)."""
        self.folder = tempfile.mkdtemp(prefix="vantorel-wayland-")
        if _running_as_root():  # the session's user reaches its folders through this one
            os.chown(self.folder, UNPRIVILEGED, UNPRIVILEGED)
        self.nested = nested
        self.host = None
        self.compositor = None
        self._processes = []
        self._input = None
        self._subscriptions = []
        try:
            self.home = _private_folder(self.folder, "home")
            if nested:
                self.host = Compositor(self.folder, "host", _config(
                    "HEADLESS-1", width, height), {"WLR_BACKENDS": "headless",
                                                   "WLR_HEADLESS_OUTPUTS": "1"})
                self.first_output = "WL-1"
                self.compositor = Compositor(
                    self.folder, "sway", _config(self.first_output, width, height, config),
                    {"WLR_BACKENDS": "wayland", "WLR_WL_OUTPUTS": "1",
                     "WAYLAND_DISPLAY": self.host.display, **(compositor_env or {})})
            else:
                self.first_output = "HEADLESS-1"
                self.compositor = Compositor(
                    self.folder, "sway", _config(self.first_output, width, height, config),
                    {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "1",
                     **(compositor_env or {})})
            self.wait_for_output(self.first_output, width, height)
            # The programs' environment: this desktop's socket and no X display, a home, a
            # settings and a cache folder of their own.
            self.env = {variable: value for variable, value in os.environ.items()
                        if variable not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK",
                                            "WAYLAND_SOCKET", "XDG_SESSION_TYPE")}
            self.env.update(WAYLAND_DISPLAY=self.compositor.display,
                            XDG_RUNTIME_DIR=self.compositor.runtime, HOME=self.home,
                            XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                            XDG_CACHE_HOME=os.path.join(self.home, "cache"), NO_AT_BRIDGE="1")
            self._input = InputClient(self)
            self.keys = Keys(self._input)
            self.pointer = Pointer(self._input, self)
        except BaseException:
            self.stop()
            raise

    # ---- programs

    def run(self, name, *args, env=None, cwd=None):
        """Starts one of the built programs (a name such as "vantorel-plain", or a path) on this
        desktop as a harness.Saver: env adds to the session's environment (a None value removes
        a variable). It is ended by stop() if the test has not ended it."""
        saver = harness.Saver(self, name, *args, env=env, cwd=cwd,
                              as_nobody=_running_as_root())
        self._processes.append(saver.process)
        return saver

    def spawn(self, command, env=None, **popen_options):
        """Starts any other command (a list: wev, swayidle, ...) on this desktop as the
        session's user; returns its Popen (text streams), ended by stop()."""
        full_env = dict(self.env)
        full_env.update(env or {})
        process = subprocess.Popen(command, env=full_env, preexec_fn=_become_session_user,
                                   text=True, **popen_options)
        self._processes.append(process)
        return process

    # ---- outputs

    def outputs(self):
        """The outputs as sway reports them (swaymsg -t get_outputs): name, active, rect
        (x, y, width, height in the layout), current_mode, ..."""
        return self.compositor.outputs()

    def output(self, name):
        """One active output's report, or None."""
        return next((output for output in self.compositor.active_outputs()
                     if output["name"] == name), None)

    def wait_for_output(self, name, width=None, height=None):
        """Waits until the output is active (at width x height when given); returns its
        report."""
        def ready():
            output = self.output(name)
            if output and width is not None:
                mode = output.get("current_mode") or {}
                if (mode.get("width"), mode.get("height")) != (width, height):
                    return None
            return output
        found = harness.wait_until(ready)
        if not found:
            raise AssertionError(f"no active output {name} ({width}x{height}): "
                                 f"{[o['name'] for o in self.outputs()]}")
        return found

    def add_output(self, width=1024, height=768):
        """Adds an output of width x height to the right of the others, as a monitor plugged
        in; returns its name once it is active at that size."""
        before = {output["name"] for output in self.outputs()}
        self.compositor.command("create_output")
        added = harness.wait_until(
            lambda: [o["name"] for o in self.outputs() if o["name"] not in before])
        if not added:
            raise AssertionError("create_output added no output")
        name = added[0]
        right = max((o["rect"]["x"] + o["rect"]["width"] for o in self.outputs()
                     if o["active"] and o["name"] != name), default=0)
        self.compositor.command(f"output {name} resolution {width}x{height} position {right} 0")
        self.wait_for_output(name, width, height)
        return name

    def remove_output(self, name):
        """Takes an output away, as a monitor unplugged: on a nested session only (its window in
        the host is closed). Returns once the compositor no longer lists it."""
        if not self.nested:
            raise NotImplementedError("a headless sway can't lose an output: use nested=True")
        self.host.command(f'[title="^wlroots - {re.escape(name)}$"] kill')
        if not harness.wait_until(lambda: all(o["name"] != name for o in self.outputs())):
            raise AssertionError(f"the output {name} did not go away")

    def layout_box(self):
        """(x, y, width, height) of the smallest rectangle around every active output."""
        rects = [output["rect"] for output in self.compositor.active_outputs()]
        left = min(rect["x"] for rect in rects)
        top = min(rect["y"] for rect in rects)
        right = max(rect["x"] + rect["width"] for rect in rects)
        bottom = max(rect["y"] + rect["height"] for rect in rects)
        return left, top, right - left, bottom - top

    # ---- pictures

    def screenshot(self, output=None):
        """The output's picture now (grim); the first output by default."""
        result = subprocess.run(["grim", "-o", output or self.first_output, "-t", "ppm", "-"],
                                env=self.env, capture_output=True, timeout=harness.PATIENCE)
        if result.returncode != 0:
            raise RuntimeError(f"grim: {result.stderr.decode(errors='replace')}")
        return Screenshot(result.stdout)

    def wait_for_picture(self, done, output=None, timeout=harness.PATIENCE):
        """Takes screenshots of the output until done(screenshot) holds; returns that one. For
        a surface the window tree doesn't list (a layer surface covering an output), what the
        output shows is how a test sees it come and go: the empty desktop is one flat grey."""
        def shown():
            shot = self.screenshot(output)
            return shot if done(shot) else None
        found = harness.wait_until(shown, timeout, step=0.2)
        if not found:
            raise AssertionError(f"the output {output or self.first_output} never showed the "
                                 f"expected picture")
        return found

    # ---- windows

    def tree(self):
        """sway's window tree (swaymsg -t get_tree)."""
        return self.compositor.message("get_tree")

    def windows(self):
        """The programs' windows (the tree's views): each a dict with name (the title), app_id,
        pid, id, focused, rect (in the layout), ... Layer surfaces are not windows."""
        found = []

        def walk(node):
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return found

    def find_windows(self, title):
        """The windows whose whole title matches the regular expression title."""
        return [window for window in self.windows()
                if re.fullmatch(title, window.get("name") or "")]

    def wait_for_window(self, title, timeout=harness.PATIENCE):
        """The first window whose whole title matches title once one is mapped."""
        found = harness.wait_until(lambda: self.find_windows(title), timeout)
        if not found:
            raise AssertionError(f"no window titled {title!r} appeared; windows: "
                                 f"{[window.get('name') for window in self.windows()]}")
        return found[0]

    def events(self, *kinds):
        """Subscribes to sway's IPC events of these kinds (see Events), closed by stop()."""
        events = Events(self.compositor.ipc, kinds)
        self._subscriptions.append(events)
        return events

    def window_colours(self, window):
        """The colours a window shows now: its rectangle in a screenshot of the output it is on
        (the pointer's cursor is part of screenshots: move it away first)."""
        rect = window["rect"]
        for output in self.compositor.active_outputs():
            place = output["rect"]
            if (place["x"] <= rect["x"] < place["x"] + place["width"]
                    and place["y"] <= rect["y"] < place["y"] + place["height"]):
                left, top = rect["x"] - place["x"], rect["y"] - place["y"]
                return self.screenshot(output["name"]).colours(
                    left, top, min(rect["width"], place["width"] - left),
                    min(rect["height"], place["height"] - top))
        raise AssertionError(f"the window {window.get('name')!r} is on no output")

    def wait_for_frames(self, count=3, output=None, timeout=harness.PATIENCE):
        """Waits until the output has shown count new pictures: the program has run that many
        more frames, so keys sent before the call have been read and drawn. Relies on the show's
        picture moving from frame to frame, as it always does (its overlay prints the plane's
        position in millionths)."""
        seen = [self.screenshot(output).data]
        changes = [0]

        def changed():
            now = self.screenshot(output).data
            if now != seen[0]:
                seen[0] = now
                changes[0] += 1
            return changes[0] >= count
        if not harness.wait_until(changed, timeout, step=0.02):
            raise AssertionError(f"the output {output or self.first_output} showed "
                                 f"{changes[0]} of {count} new pictures")

    def wait_until_drawn(self, window, timeout=harness.PATIENCE):
        """Waits until the window shows more than one colour: its program has presented a
        frame (before that a surface shows nothing, or one flat colour)."""
        if not harness.wait_until(lambda: len(self.window_colours(window)) > 1, timeout,
                                  step=0.2):
            raise AssertionError(f"the window {window.get('name')!r} shows nothing drawn")

    def focus(self, window):
        """Gives a window the keyboard focus and waits until sway reports it focused: keys sent
        after this reach it."""
        self.compositor.command(f"[con_id={window['id']}] focus")
        if not harness.wait_until(lambda: any(w["id"] == window["id"] and w["focused"]
                                              for w in self.windows())):
            raise AssertionError(f"the window {window.get('name')!r} did not take the focus")

    def hold_key_until_exit(self, saver, key="Escape", timeout=harness.PATIENCE):
        """Holds key down until the program has ended, as a user holds a key until the show
        reacts (a short tap can fall between two reads of the keys on a slow frame); returns
        its exit code. The key goes to whatever has the keyboard focus."""
        with self.keys.hold(key):
            return saver.wait(timeout)

    # ---- the end

    def stop(self):
        """Ends the input client, every program started here and the compositors, whatever
        they are doing, then removes the session's folders. Safe to call twice."""
        for events in self._subscriptions:
            events.close()
        self._subscriptions = []
        if self._input is not None:
            self._input.stop()
            self._input = None
        for process in self._processes:
            _end(process, grace=20)  # the sanitizers' exit checks take a while
        self._processes = []
        for compositor in (self.compositor, self.host):
            if compositor is not None:
                compositor.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class WaylandTestCase(unittest.TestCase):
    """A test case with a fresh private sway session in self.session (OUTPUT's size, nested
    when NESTED, see WaylandSession), ended when the test ends, passed or failed."""

    OUTPUT = (1024, 768)
    NESTED = False

    def setUp(self):
        self.session = WaylandSession(*self.OUTPUT, nested=self.NESTED)
        self.addCleanup(self.session.stop)

    def start(self, name, *args, **kwargs):
        """Starts a built program on the session (WaylandSession.run), ended with the test."""
        saver = self.session.run(name, *args, **kwargs)
        self.addCleanup(saver.stderr_file.close)
        self.addCleanup(saver.stop)
        return saver

    def install(self, name, module=True, images=False):
        """A copy of a built program in a folder of its own (harness.install_copy), owned by
        the session's user, who runs it."""
        path = harness.install_copy(self, name, module, images)
        if _running_as_root():
            for folder, _, files in os.walk(os.path.dirname(path)):
                os.chown(folder, UNPRIVILEGED, UNPRIVILEGED)
                for file in files:
                    os.chown(os.path.join(folder, file), UNPRIVILEGED, UNPRIVILEGED)
        return path
