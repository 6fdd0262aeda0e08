"""Hostile input as a user, a host or a damaged disk can give it: stored settings values, things
standing in the settings file's or an image's place, command lines and environments. One table;
each case runs the real program on a private X server and says how it must end (or that it
keeps running), what it says on standard error, and that its memory stays bounded."""

import contextlib
import dataclasses
import os
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import time
import unittest

import harness

KEY = "[Software\\ScreenSaverVantorel]"
DIALOG = "Screen Saver Config."
# Well above what a show takes (even under the sanitizers), well below the gigabytes that
# hostile sizes used to cost.
MEMORY_LIMIT_KIB = 1 << 20
# Frames a show with the largest stored gravity must survive: bodies flung upwards used to
# outgrow the collision space (and abort the program) after about 1100.
FLUNG_FRAMES = 1500
# Never in any output: the program did not die of, or report, a fault of its own.
FAULTS = ("ODE INTERNAL ERROR", "ODE Message", "AddressSanitizer", "runtime error:",
          "LeakSanitizer", "Segmentation")


def store(**values):
    """A settings file holding the saver's key with these dword values."""
    return KEY + "\n" + "".join(f"{name}=dword:{value}\n" for name, value in values.items())


def jpeg_frame_only(width, height):
    """17 bytes: a JPEG's frame header declaring width x height, and nothing to decode."""
    return bytes([0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, height >> 8, height & 255, width >> 8,
                  width & 255, 1, 1, 0x11, 0, 0xFF, 0xD9])


def gif_canvas(width, height):
    """35 bytes: a GIF with a width x height canvas around a 1 x 1 image."""
    return (b"GIF89a" + struct.pack("<HH", width, height) +
            bytes([0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
                   0x4C, 0x01, 0, 0x3B]))


def bmp_headers(width, height):
    """54 bytes: a 32-bit BMP's headers declaring width x height, without its rows."""
    return b"BM" + struct.pack("<IIIIiiHHIIiiII", 54, 0, 54, 40, width, height, 1, 32, 0, 0,
                               0, 0, 0, 0)


@dataclasses.dataclass
class Case:
    name: str
    args: tuple
    program: str = "vantorel-plain"
    # settings.ini's contents, or a function(folder) that puts something in its place.
    settings: object = None
    # An image of the textured build replaced: (path below the program, bytes or "fifo",
    # "folder" or "device").
    image: tuple = None
    # Images replaced by pictures: a function giving {path below the program: bytes}.
    images: object = None
    env: dict = dataclasses.field(default_factory=dict)  # a None value unsets the variable
    nobody: bool = False  # run as an unprivileged user, so permission bits bind
    # "exit": it ends by itself (boxes answered); "ok": OK is pressed in the dialog first;
    # "term": SIGTERM once it runs (the dialog is up, or the show has drawn `frames`), of which
    # it dies after its teardown (code TERMINATED).
    action: str = "exit"
    frames: int = 1
    patience: int = 0  # seconds it may take to get there; 0: 60, or 240 for many frames
    code: int = 0
    said: tuple = ()  # texts its standard error must hold ({folder}: the settings folder)
    unsaid: tuple = ()  # texts it must not hold
    check: object = None  # function(test, folder) run on the settings folder afterwards
    # False: nobody may be asked (a screensaver host's run): no box may open, none is answered.
    asks: bool = True
    # vantorel-gtk.so beside the program replaced: a function(module's bytes) -> damaged bytes.
    module: object = None
    # More of Xvfb's options for a server of the case's own, e.g. a display without OpenGL.
    server: tuple = ()


# How a run that was sent SIGTERM ends, as its parent sees it.
TERMINATED = -signal.SIGTERM


def make_fifo(folder):
    os.mkfifo(os.path.join(folder, "settings.ini"))


def make_folder(folder):
    os.makedirs(os.path.join(folder, "settings.ini", "inside"))


def make_unreadable(folder):
    path = os.path.join(folder, "settings.ini")
    with open(path, "w") as f:
        f.write(store(bitsPP=24))
    os.chmod(path, 0o600)  # the program runs as another user


def make_read_only_folder(folder):
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write(store(bitsPP=24))
    os.chmod(folder, 0o555)


DAMAGED = ("# kept by hand\n" + KEY + "\nbitsPP=dword:24\nscreenWidth=dword:abc\n" +
           "screenHeight=dword:600\n[Other]\nx=dword:1\n")


def make_damaged(folder):
    with open(os.path.join(folder, "settings.ini"), "w") as f:
        f.write(DAMAGED)


def make_link(folder):
    target = os.path.join(os.path.dirname(folder), "elsewhere.ini")
    with open(target, "w") as f:
        f.write("[Other\\Key]\nkept=dword:7\n" + store(bitsPP=24) + "mine=hex(3):01,02\n")
    os.chmod(target, 0o644)
    os.symlink("../elsewhere.ini", os.path.join(folder, "settings.ini"))


def unchanged(kind):
    def check(test, folder):
        mode = os.lstat(os.path.join(folder, "settings.ini")).st_mode
        test.assertTrue(kind(mode), oct(mode))
        test.assertEqual(sorted(os.listdir(folder)), ["settings.ini"])
    return check


def unreadable_kept(test, folder):
    with open(os.path.join(folder, "settings.ini")) as f:
        test.assertEqual(f.read(), store(bitsPP=24))


def damaged_kept_aside(test, folder):
    with open(os.path.join(folder, "settings.ini.damaged")) as f:
        test.assertEqual(f.read(), DAMAGED)
    with open(os.path.join(folder, "settings.ini")) as f:
        text = f.read()
    test.assertIn("bitsPP=dword:24\n", text)  # read before the damage, shown and saved again


def make_byte_order_mark(folder):
    with open(os.path.join(folder, "settings.ini"), "wb") as f:
        f.write(b"\xef\xbb\xbf" + store(bitsPP=24, screenWidth=800).encode())


def read_whole(test, folder):
    test.assertEqual(sorted(os.listdir(folder)), ["settings.ini"])  # nothing kept aside
    with open(os.path.join(folder, "settings.ini")) as f:
        text = f.read()
    test.assertIn("bitsPP=dword:24\nscreenWidth=dword:800\n", text)  # shown and saved again


def link_written_through(test, folder):
    path = os.path.join(folder, "settings.ini")
    test.assertTrue(stat.S_ISLNK(os.lstat(path).st_mode))
    target = os.path.join(os.path.dirname(folder), "elsewhere.ini")
    test.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o644)
    with open(target) as f:
        text = f.read()
    test.assertIn("[Other\\Key]\nkept=dword:7\n", text)
    test.assertIn("bitsPP=dword:24\n", text)
    test.assertIn("mine=hex(3):01,02\n", text)
    test.assertIn("screenWidth=dword:640\n", text)


def largest_image_set():
    """The costliest images the textured show accepts: each within the 2^25-pixel limit. They
    used to make it peak at 1.5 GB, the textures alone at GL's limit holding 1.2 GB."""
    jpeg, gif = harness.largest_pictures()
    return {**{path: jpeg for path in harness.SET_JPEGS}, harness.SET_GIF: gif}


NOT_SAVED = "ERROR: The Settings Were Not Saved.\n"
NO_DISPLAY = "vantorel: can't open the display"
INIT_FAILED = "OpenGL! ERROR: Initialization Failed."
NO_WINDOW = "ERROR: Window Creation Error."
BOX_TITLES = ("GL", "ERROR", "OpenGL! ERROR", "Settings")

CASES = [
    # Stored settings values.
    Case("the largest stored gravity, upwards", ("/s",),
         settings=store(sGravity=2147483647), action="term", frames=FLUNG_FRAMES),
    Case("a window wider and taller than GL renders", ("/s",),
         settings=store(screenWidth=32767, screenHeight=32767), said=(NO_WINDOW,)),
    Case("a window whose buffers would take gigabytes", ("/s",),
         settings=store(screenWidth=16384, screenHeight=16384), said=(NO_WINDOW,)),
    Case("a width of 0", ("/s",), settings=store(screenWidth=0), said=(NO_WINDOW,)),
    # What stands in the settings file's place.
    Case("a FIFO as settings.ini: the show", ("/s",), settings=make_fifo, action="term",
         check=unchanged(stat.S_ISFIFO)),
    Case("a FIFO as settings.ini: the dialog and a termination signal", ("/c",),
         settings=make_fifo, action="term", check=unchanged(stat.S_ISFIFO)),
    Case("a FIFO as settings.ini: OK", ("/c",), settings=make_fifo, action="ok",
         said=(NOT_SAVED, "settings.ini is not a regular file."),
         check=unchanged(stat.S_ISFIFO)),
    Case("a folder named settings.ini: OK", ("/c",), settings=make_folder, action="ok",
         said=(NOT_SAVED, "settings.ini is a folder"), check=unchanged(stat.S_ISDIR)),
    Case("an unreadable settings.ini: OK", ("/c",), settings=make_unreadable, nobody=True,
         action="ok", said=(NOT_SAVED, "settings.ini can't be read (Permission denied)."),
         check=unreadable_kept),
    Case("a read-only settings folder: OK", ("/c",), settings=make_read_only_folder,
         nobody=True, action="ok", said=(NOT_SAVED, "can't be written to"),
         check=unreadable_kept),
    Case("a settings folder below a plain file: OK", ("/c",),
         env={"XDG_CONFIG_HOME": "{home}/plain-file/config"}, action="ok",
         said=(NOT_SAVED, "plain-file/config can't be made (Not a directory).")),
    Case("a settings.ini damaged in its middle: OK", ("/c",), settings=make_damaged,
         action="ok",
         said=("Settings: {folder}/settings.ini is damaged; it is kept as "
               "{folder}/settings.ini.damaged, and the values read before the damage were "
               "saved with the new ones.",),
         check=damaged_kept_aside),
    Case("settings.ini as a link to a file elsewhere: OK", ("/c",), settings=make_link,
         action="ok", check=link_written_through),
    # Settings files as editors leave them.
    Case("a settings.ini that starts with a byte order mark: OK", ("/c",),
         settings=make_byte_order_mark, action="ok", check=read_whole),
    # What stands in an image's place.
    Case("a FIFO as an image", ("/s",), program="vantorel-textured",
         image=("data/lowres.bmp", "fifo"), said=(INIT_FAILED,)),
    Case("a device as an image", ("/s",), program="vantorel-textured",
         image=("data/pac.bmp", "device"), said=(INIT_FAILED,)),
    Case("a folder as an image", ("/s",), program="vantorel-textured",
         image=("data/map.bmp", "folder"), said=(INIT_FAILED,)),
    Case("17 bytes of JPEG declaring 16000 x 16000", ("/s",), program="vantorel-textured",
         image=("info/1.jpg", jpeg_frame_only(16000, 16000)), said=(INIT_FAILED,)),
    Case("35 bytes of GIF declaring a 16000 x 16000 canvas", ("/s",),
         program="vantorel-textured", image=("data/bb3.gif", gif_canvas(16000, 16000)),
         said=(INIT_FAILED,)),
    Case("54 bytes of BMP declaring 23170 x 23170", ("/s",), program="vantorel-textured",
         image=("data/map.bmp", bmp_headers(23170, 23170)), said=(INIT_FAILED,)),
    # Pictures within the limits, as large as they may be.
    Case("every JPEG of the set 7680 x 4320 and the GIF 8192 x 4096: the show", ("/s",),
         program="vantorel-textured", images=largest_image_set, action="term",
         patience=600),
    # Command lines.
    Case("a preview whose parent id overflows", ("/p", "18446744073709551617"),
         said=(NO_WINDOW,)),
    Case("a preview of a parent that is no number", ("/p", "0x40000c"), said=(NO_WINDOW,)),
    Case("a very long command line", ("/s", "x" * 100000), action="term"),
    # Environments.
    Case("no DISPLAY: the show", ("/s",), env={"DISPLAY": None}, said=(NO_DISPLAY,)),
    Case("no DISPLAY: the dialog", ("/c",), env={"DISPLAY": None}, said=(NO_DISPLAY,)),
    Case("no DISPLAY: the preview", ("/p", "4194316"), env={"DISPLAY": None},
         said=(NO_DISPLAY,)),
    Case("a DISPLAY with no server: the show", ("/s",), env={"DISPLAY": ":1999"},
         said=(NO_DISPLAY + ' ":1999"',)),
    Case("a DISPLAY with no server: the dialog", ("/c",), env={"DISPLAY": ":1999"},
         said=(NO_DISPLAY + ' ":1999"',)),
]


# A cache disk with no room left ({full}: a full file system made for the case), and no shader
# cache on it yet: the GL driver's cache thread used to die of SIGBUS within a second. Each
# show runs past its first ten seconds.
SHADER_CACHE_OFF = "caches its shaders"

CASES += [
    Case("a full cache disk: the show", ("/s",), env={"XDG_CACHE_HOME": "{full}/cache"},
         action="term", frames=2, said=(SHADER_CACHE_OFF, "the cache is off for this run")),
    Case("a full cache disk: the textured show", ("/s",), program="vantorel-textured",
         env={"XDG_CACHE_HOME": "{full}/cache"}, action="term", frames=2,
         said=(SHADER_CACHE_OFF,)),
    Case("a full disk in the driver's own cache variable: a host's window", ("--root",),
         program="vantorel-textured",
         env={"MESA_SHADER_CACHE_DIR": "{full}/shaders", "XSCREENSAVER_WINDOW": "{host}"},
         asks=False, action="term", frames=2, said=(SHADER_CACHE_OFF,)),
    # The user's own switch stands, and there is nothing to say.
    Case("a full cache disk, the driver's cache switched off by the user", ("--window",),
         env={"XDG_CACHE_HOME": "{full}/cache", "MESA_SHADER_CACHE_DISABLE": "true"},
         asks=False, action="term", frames=2, unsaid=(SHADER_CACHE_OFF,)),
]


# Hosts and displays that can't give the program what it needs, and a damaged dialog module.
# Arguments and environment values may name X resources made for the case: {host} a mapped
# window, {gone} a window already destroyed, {input_only} a mapped input-only window, {pixmap}.
# Inside a host (the host grammar) nothing may wait for a person: each message goes to standard
# error only and the program ends; the preview's and the show's boxes stay, someone is there.
GONE = "no window"
NOT_DRAWABLE = "can't be drawn in"
NO_GL = "ERROR: This display has no OpenGL."
NO_GLX = ("-extension", "GLX")
CUT_SHORT = "vantorel-gtk.so: the file is cut short"


def first_bytes(count):
    return lambda module: module[:count]


CASES += [
    Case("the host's window is already gone", ("--root",), env={"XSCREENSAVER_WINDOW": "{gone}"},
         asks=False, said=(GONE,)),
    Case("--window-id of a window already gone", ("--window-id", "{gone}"), asks=False,
         said=(GONE,)),
    Case("--window-id 4294967295", ("--window-id", "4294967295"), asks=False, said=(GONE,)),
    Case("XSecureLock's way with a window id that names nothing", (),
         env={"XSCREENSAVER_WINDOW": "0xffffffff"}, asks=False, said=(GONE,)),
    Case("the host's window is input-only", ("--root",),
         env={"XSCREENSAVER_WINDOW": "{input_only}"}, asks=False, code=1, said=(NOT_DRAWABLE,)),
    Case("--window-id of a pixmap", ("--window-id", "{pixmap}"), asks=False, code=1,
         said=(NOT_DRAWABLE,)),
    Case("a host run whose window can't be made", ("--window",), settings=store(screenWidth=0),
         asks=False, said=(NO_WINDOW,)),
    Case("a host run whose image is a FIFO", ("--root",), program="vantorel-textured",
         image=("data/lowres.bmp", "fifo"), env={"XSCREENSAVER_WINDOW": "{host}"}, asks=False,
         said=(INIT_FAILED,)),
    Case("a preview of a pixmap keeps its box", ("/p", "{pixmap}"), said=(NO_WINDOW,)),
    Case("a cut-short module: the dialog", ("/c",), module=first_bytes(4096), said=(CUT_SHORT,)),
    Case("a cut-short module: a message box", ("/p", "{gone}"), module=first_bytes(0x5000),
         said=(CUT_SHORT, NO_WINDOW)),
    Case("a cut-short module: the windowed-mode question", ("/s",),
         settings=store(screenWidth=800, screenHeight=600), module=first_bytes(4096),
         said=(CUT_SHORT, "ERROR: Program Will Now Close.")),
    Case("no OpenGL: the show", ("/s",), server=NO_GLX, said=(NO_GL,)),
    Case("no OpenGL: the show at a size the screen lacks", ("/s",), server=NO_GLX,
         settings=store(screenWidth=800, screenHeight=600), said=(NO_GL,)),
    Case("no OpenGL: the preview", ("/p", "{host}"), server=NO_GLX, said=(NO_GL,)),
    Case("no OpenGL: the host's window", ("--root",), env={"XSCREENSAVER_WINDOW": "{host}"},
         server=NO_GLX, asks=False, said=(NO_GL,)),
    Case("no OpenGL: a window of its own", ("--window",), server=NO_GLX, asks=False,
         said=(NO_GL,)),
]


def needs_full_disk(case):
    return any("{full}" in value for value in case.env.values() if value)


@contextlib.contextmanager
def full_file_system():
    """A 64 KiB file system (tmpfs) filled to the last block; yields its folder."""
    folder = tempfile.mkdtemp(prefix="vantorel-full-")
    try:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", folder],
                       check=True, capture_output=True)
        try:
            with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
                with contextlib.suppress(OSError):
                    while True:
                        f.write(b"\0" * 4096)
            yield folder
        finally:
            subprocess.run(["umount", folder], check=True, capture_output=True)
    finally:
        os.rmdir(folder)


@contextlib.contextmanager
def silent_display():
    """A display that takes connections and never answers: a Unix socket listening where an X
    server's would, its number held by a lock file as a server holds it. Yields (":N", the
    listening socket)."""
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    for number in range(900, 1000):
        lock = f"/tmp/.X{number}-lock"
        path = f"/tmp/.X11-unix/X{number}"
        try:
            held = os.open(lock, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o444)
        except FileExistsError:
            continue
        try:
            os.write(held, f"{os.getpid():10d}\n".encode())
            os.close(held)
            if os.path.exists(path):
                continue
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as listener:
                listener.bind(path)
                try:
                    listener.listen()
                    listener.settimeout(harness.PATIENCE)
                    yield f":{number}", listener
                finally:
                    os.unlink(path)
            return
        finally:
            os.unlink(lock)
    raise RuntimeError("no free display number")


class HostileInputTest(harness.ServerTestCase):

    def settings_folder(self):
        return os.path.join(self.server.env["XDG_CONFIG_HOME"], "vantorel")

    def install_textured(self, image=None, images=None):
        """The textured program, its dialog module and its images in a folder of their own,
        with one image replaced by something, or images by pictures; returns the program's
        path."""
        program = self.install("vantorel-textured", images=True)
        folder = os.path.dirname(program)
        for relative, contents in (images or {}).items():
            with open(os.path.join(folder, relative), "wb") as f:
                f.write(contents)
        if not image:
            return program
        relative, contents = image
        path = os.path.join(folder, relative)
        os.remove(path)
        if contents == "fifo":
            os.mkfifo(path)
        elif contents == "folder":
            os.mkdir(path)
        elif contents == "device":
            os.symlink("/dev/zero", path)
        else:
            with open(path, "wb") as f:
                f.write(contents)
        return program

    def resources(self):
        """The X resources a case's arguments and environment may name, by name: decimal ids."""
        x = self.server.connection()
        gone = x.create_host_window(0, 0, 64, 64)
        x.destroy_window(gone)
        made = {"host": x.create_host_window(0, 0, 320, 240), "gone": gone,
                "input_only": x.create_input_only_window(0, 0, 320, 240),
                "pixmap": x.create_pixmap(64, 64)}
        return {name: str(value) for name, value in made.items()}

    @contextlib.contextmanager
    def server_for(self, case):
        """The case runs on a server of its own when it needs other options."""
        if not case.server:
            yield
            return
        shared = self.server
        self.server = harness.XServer(*self.SCREEN, options=case.server)
        self.server.env.update(XDG_CONFIG_HOME=shared.env["XDG_CONFIG_HOME"], HOME=self.home)
        try:
            yield
        finally:
            self.server.stop()
            self.server = shared

    def prepare(self, case, named):
        """The environment and the settings folder for the case; returns what the case's
        environment changes (None: a variable removed)."""
        env = {name: None if value is None else value.format(home=self.home, **named)
               for name, value in case.env.items()}
        if "plain-file" in (env.get("XDG_CONFIG_HOME") or ""):
            with open(os.path.join(self.home, "plain-file"), "w") as f:
                f.write("x")
        folder = self.settings_folder()
        os.makedirs(folder, exist_ok=True)
        if case.nobody:
            # The unprivileged user may pass through the folders, and nothing more.
            for path in (self.home, os.path.dirname(folder), folder):
                os.chmod(path, 0o755)
        if isinstance(case.settings, str):
            with open(os.path.join(folder, "settings.ini"), "w") as f:
                f.write(case.settings)
        elif case.settings:
            case.settings(folder)
        return env

    def boxes_up(self):
        """The message boxes on the screen: the question about the video mode, the errors, the
        notice of a damaged settings file kept aside."""
        return [box for title in BOX_TITLES for box in self.server.find_windows(title)]

    def frames_drawn(self, titles):
        """Frames the show has drawn as far as its title tells: 1 once it reads "FPS: ...",
        then ten times each new rate it shows (a rate over ten seconds)."""
        for window in self.server.find_windows("FPS: .*"):
            title = self.server.xdotool("getwindowname", str(window), check=False).strip()
            if title and (not titles or titles[-1] != title):
                titles.append(title)
        if not titles:
            return 0
        return 1 + sum(10 * float(t.split()[1]) for t in titles[1:])

    def run_case(self, case):
        named = self.resources()
        if needs_full_disk(case):
            named["full"] = self.enterContext(full_file_system())
        env = self.prepare(case, named)
        if case.image or case.images:
            program = self.install_textured(case.image, case.images and case.images())
        elif case.module:
            program = self.install(case.program, module=case.module)
        else:
            program = case.program
        args = [arg.format(**named) if "{" in arg else arg for arg in case.args]
        run = self.start(program, *args, env=env, as_nobody=case.nobody)
        # Generous: GTK under the sanitizers, or 1500 frames of an ASan build, on a busy machine.
        deadline = time.time() + (case.patience or (240 if case.frames > 1 else 60))
        titles = []
        while run.alive() and time.time() < deadline:
            if case.action == "term":
                running = (self.server.find_windows(DIALOG) if "/c" in case.args
                           else self.frames_drawn(titles) >= case.frames)
                if running:
                    run.process.send_signal(signal.SIGTERM)
                    break
            elif case.action == "ok":
                # OK is the default button: Return presses it once GTK has the focus.
                self.server.confirm_boxes((DIALOG,))
            if case.asks:
                # The question about the video mode (Yes), an error or a notice (OK).
                self.server.confirm_boxes(BOX_TITLES)
            elif self.boxes_up():
                said = run.stderr()
                run.stop(kill=True)
                self.fail(f"a box waits for an answer nobody can give; stderr: {said}")
            time.sleep(0.1)
        try:
            code = run.process.wait(timeout=max(5, deadline - time.time()))
        except subprocess.TimeoutExpired:
            said = run.stderr()
            run.stop(kill=True)
            self.fail(f"still running; stderr: {said}")
        said = run.stderr()
        run.stop(kill=True)
        self.assertEqual(code, TERMINATED if case.action == "term" else case.code, said)
        for text in case.said:
            self.assertIn(text.replace("{folder}", self.settings_folder()), said)
        for text in case.unsaid:
            self.assertNotIn(text, said)
        for fault in FAULTS:
            self.assertNotIn(fault, said)
        self.assertLess(run.peak_kib, MEMORY_LIMIT_KIB)
        if case.check:
            case.check(self, self.settings_folder())

    def test_a_termination_signal_ends_it_while_the_server_does_not_answer(self):
        """A server that has stopped answering (hung, or a remote display over a dead link)
        holds the program inside Xlib, where no request to end is looked at; one that takes the
        connection and never answers holds it at start-up. A host that ends it expects it to go:
        it ends by the signal, without the teardown that would wait for the server."""
        host = self.server.connection().create_host_window(0, 0, 320, 240)
        cases = [  # (name, arguments, environment; None: the silent display)
            ("start-up, a display that never answers", ("--root",), None),
            ("the host's window", ("--root",), {"XSCREENSAVER_WINDOW": str(host)}),
            ("a window of its own", ("--window",), {}),
            ("the show", ("/s",), {}),
        ]
        for name, args, env in cases:
            with self.subTest(name):
                if env is None:
                    with silent_display() as (display, listener):
                        run = self.start("vantorel-plain", *args, env={"DISPLAY": display})
                        connection, _ = listener.accept()
                        with connection:
                            connection.settimeout(harness.PATIENCE)
                            connection.recv(12)  # its setup request: it waits for the answer
                            self.assert_ends_without_the_server(run)
                    continue
                run = self.start("vantorel-plain", *args, env=env)
                self.wait_for_show(run)
                os.kill(self.server.process.pid, signal.SIGSTOP)
                try:
                    self.assert_ends_without_the_server(run)
                finally:
                    os.kill(self.server.process.pid, signal.SIGCONT)

    def assert_ends_without_the_server(self, run):
        run.process.send_signal(signal.SIGTERM)
        try:
            code = run.process.wait(timeout=harness.PATIENCE)
        except subprocess.TimeoutExpired:
            self.fail("still running while the server does not answer; stderr: " + run.stderr())
        self.assertEqual(code, -signal.SIGTERM, run.stderr())
        self.assertIn("the teardown did not end in time", run.stderr())

    def test_hostile_inputs(self):
        for case in CASES:
            if case.nobody and os.geteuid() != 0:
                continue  # the permission bits already bind this user
            if needs_full_disk(case) and os.geteuid() != 0:
                continue  # mounting a file system needs root
            with self.subTest(case.name):
                try:
                    with self.server_for(case):
                        self.run_case(case)
                finally:
                    self.reset()  # one failure must not leave its files to the next case

    def reset(self):
        """A clean settings folder (and home) for the next case."""
        for root, folders, _ in os.walk(self.home):
            for name in folders:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        self.server.env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        self.server.env["HOME"] = self.home


if __name__ == "__main__":
    harness.main()
