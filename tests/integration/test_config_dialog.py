"""The configuration dialog as a user meets it: `vantorel-plain /c` on a private X server, driven
with xdotool; what it leaves in the settings file, and what the show then does with it."""

import atexit
import ctypes
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness

TITLE = "Screen Saver Config."


_comma_locale = []


def decimal_comma_env():
    """The environment of a German user, whose numbers are written with a decimal comma: the
    de_DE.UTF-8 locale, compiled once per run into a folder of its own (LOCPATH), so the
    machine needs only the locale sources (package locales)."""
    if not _comma_locale:
        folder = tempfile.mkdtemp(prefix="vantorel-locale-")
        atexit.register(shutil.rmtree, folder, ignore_errors=True)
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                        os.path.join(folder, "de_DE.UTF-8")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        if not os.path.isdir(os.path.join(folder, "de_DE.UTF-8")):
            raise RuntimeError("localedef could not compile de_DE.UTF-8 (package locales)")
        _comma_locale.append(folder)
    return {"LOCPATH": _comma_locale[0], "LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"}


def send_close_request(display, window):
    """What a window manager's close button does: a WM_DELETE_WINDOW message to the window."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs

    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("can't open " + display)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(connection)
    xlib.XCloseDisplay(connection)


def read_float(pid, program, symbol, field_offset=0):
    """A float of a running program's global (at field_offset bytes into it, for a member of a
    record), read from its memory by the symbol's address."""
    out = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True,
                         check=True).stdout
    offset = next(int(line.split()[0], 16) for line in out.splitlines()
                  if line.split()[-1] == symbol)
    real = os.path.realpath(program)
    with open(f"/proc/{pid}/maps") as maps:
        base = next(int(line.split("-")[0], 16) for line in maps
                    if line.rstrip().endswith(real) and line.split()[2] == "00000000")
    with open(f"/proc/{pid}/mem", "rb") as memory:
        memory.seek(base + offset + field_offset)
        return struct.unpack("<f", memory.read(4))[0]


class ConfigDialogTest(harness.ServerTestCase):
    # The show asks for the stored 800 x 600, which Xvfb grants only when it is the screen's size.
    SCREEN = (800, 600, 24)

    def store_file(self):
        return harness.settings_file(self.server.env["XDG_CONFIG_HOME"])

    def stored(self):
        """The stored values by name (registry DWORDs under Wine); None when nothing is stored."""
        if harness.WINDOWS:
            return harness.wine_registry_values(self.server, harness.WINE_SETTINGS_KEY)
        return harness.stored_settings(self.server.env["XDG_CONFIG_HOME"])

    def open_dialog(self, env=None):
        saver = self.start("vantorel-plain", "/c", env=env)
        try:
            # Keys typed before GTK has shown the dialog can go astray: wait for it painted.
            window = self.server.wait_for_window(TITLE)
            self.server.wait_until_drawn(window)
        except AssertionError as error:
            self.fail(f"{error}; running: {saver.alive()}; stderr: {saver.stderr()}")
        self.server.xdotool("windowfocus", "--sync", str(window))
        return saver, window

    def type_into_next_field(self, text, tabs=1):
        """Tab to a field (its text comes selected) and type over it."""
        for _ in range(tabs):
            self.server.xdotool("key", "Tab")
        self.server.xdotool("type", "--delay", "20", "--", text)  # "--": text may start with "-"

    def test_the_dialog_shows_the_defaults_and_ok_keeps_them(self):
        saver, window = self.open_dialog()
        x, y, width, height = self.server.geometry(window)
        if harness.WINDOWS:  # the X window is the client area, inside Wine's own frame
            self.assertTrue(0 < x <= 10 and x < y <= 40, (x, y))
        else:
            self.assertEqual((x, y), (0, 0), "the template places the dialog at 0, 0")
        # 269 x 130 dialog units, a unit's height being twice its width for a font whose
        # characters are about twice as high as wide.
        self.assertAlmostEqual(width / height, 269 / 130, delta=0.3)
        self.server.screenshot(self.artifact(f"config_dialog-{harness.COLUMN}.png"), window)
        # Space presses the focused control: the focus starts on OK.
        self.server.xdotool("key", "space")
        self.assertEqual(saver.wait(), 0)
        self.assertEqual(self.stored(), harness.DEFAULT_SETTINGS)

    def type_the_values(self, bits):
        """Types a value into every field, from the first one on."""
        self.type_into_next_field(str(bits))
        self.type_into_next_field("800", tabs=2)    # past Cancel to the screen width
        self.type_into_next_field("600")
        self.type_into_next_field("30")
        self.type_into_next_field("-9.5")           # gravity
        self.type_into_next_field("0.02")           # box mass

    def test_typed_values_are_stored_and_the_show_uses_them(self):
        # Bits per pixel: the screen's own depth, which Wine counts as 32 on a 24-bit X screen.
        bits = 32 if harness.WINDOWS else 24
        typed = {"bitsPP": bits, "screenWidth": 800, "screenHeight": 600, "dFps": 30,
                 "sGravity": -950000, "boxMass": 1999}
        # Enter in a field confirms what was typed: OK is the dialog's one default button.
        # Return or Space on the OK button (Tab from the last field wraps round to it) too.
        ways = {"Return in a field": ["Return"], "keypad Enter in a field": ["KP_Enter"],
                "Return on OK": ["Tab", "Return"], "Space on OK": ["Tab", "space"]}
        for name, keys in ways.items():
            with self.subTest(name):
                if harness.WINDOWS:
                    harness.wine(self.server, "reg", "delete", harness.WINE_SETTINGS_KEY, "/f")
                elif os.path.exists(self.store_file()):
                    os.remove(self.store_file())
                saver, window = self.open_dialog()
                self.type_the_values(bits)
                self.server.screenshot(
                    self.artifact(f"config_dialog_typed-{harness.COLUMN}.png"), window)
                self.server.xdotool("key", *keys)
                self.assertEqual(saver.wait(), 0)
                self.assertEqual(self.stored(), typed)

        show = self.start("vantorel-plain", "/s")
        shown = self.wait_for_show(show)
        self.assertEqual(self.server.geometry(shown)[2:], (800, 600))
        if harness.WINDOWS:
            return  # the frame rate read from the process's memory below is a Linux reading
        # pacing.desiredFps: the pacing record's third float.
        self.assertEqual(read_float(show.process.pid, harness.program("vantorel-plain"),
                                    "pacing", 8), 30.0)

    def test_a_field_the_show_cant_use_is_named_and_nothing_is_stored(self):
        """OK with a field that holds no number, or one the show can't use, stores nothing: a
        box names the field as the dialog labels it, and the dialog stays open with what was
        typed (OK again gives the same box); the decimal comma counts only where the user's
        numbers have it."""
        point, comma = None, decimal_comma_env()
        # (tabs from OK to the field, what is typed, the user's locale, the box's text)
        whole = " must be a whole number greater than 0."
        cases = {
            "letters as the screen width": (3, "abc", point, "Screen width" + whole),
            "a screen height of 0": (4, "0", point, "Screen height" + whole),
            "bits per pixel no display has":
                (1, "320", point, "Bits per pixel must be a whole number from 1 to 64."),
            "a frame rate of 0": (5, "0", point, "Desired Fps" + whole),
            "a decimal comma where numbers have a point":
                (6, "-9,5", point, "Gravity must be a number, such as -9.81."),
            "letters in the box mass, numbers with a comma":
                (7, "0.0x", comma, "Box mass must be a number, such as -9,81."),
        }
        for name, (tabs, text, env, said) in cases.items():
            with self.subTest(name):
                saver, window = self.open_dialog(env)
                try:
                    self.type_into_next_field(text, tabs)
                    for times in (1, 2):
                        self.server.xdotool("windowfocus", "--sync", str(window))
                        self.server.xdotool("key", "Return")
                        self.answer_box("ERROR", "Return")
                        self.assertEqual(saver.stderr().count("ERROR: " + said), times,
                                         saver.stderr())
                        self.assertTrue(saver.alive())
                        self.assertIn(window, self.server.find_windows(TITLE))
                    self.server.xdotool("windowfocus", "--sync", str(window))
                    self.server.xdotool("key", "Escape")
                    self.assertEqual(saver.wait(), 0)
                    self.assertIsNone(self.stored())
                finally:
                    saver.stop()  # a case that failed leaves no dialog to the next one

    def test_the_decimal_comma_of_the_users_numbers_is_read_as_the_point(self):
        saver, window = self.open_dialog(decimal_comma_env())
        self.type_into_next_field("-9,5", tabs=6)     # gravity
        self.type_into_next_field("0.25")             # box mass: the point the dialog shows
        self.server.xdotool("key", "Return")
        self.assertEqual(saver.wait(), 0, saver.stderr())
        stored = self.stored()
        self.assertEqual((stored["sGravity"], stored["boxMass"]), (-950000, 25000))

    @harness.only_in("windows", "GTK sizes a label to its text; the check reads Win32 controls")
    def test_every_label_shows_whole(self):
        """Each label's text, drawn as its control draws it in the dialog's font ("MS Sans
        Serif", 8 points, or what stands in for it), leaves no ink outside the control's box,
        where it would be cut off."""
        saver, window = self.open_dialog()
        self.server.screenshot(self.artifact(f"config_dialog_labels-{harness.COLUMN}.png"),
                               window)
        result = harness.wine(self.server, harness.win32_tool("labels"), TITLE,
                              "MS Sans Serif", "8")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.count("whole"), 7, result.stdout)  # six labels, the hint
        self.server.xdotool("key", "Escape")
        self.assertEqual(saver.wait(), 0)

    @harness.only_in("windows", "the settings page's window handle is a Windows host's")
    def test_the_settings_page_owns_the_dialog(self):
        """/c:HWND is how the Screen Saver Settings page asks for the dialog: the dialog is then
        the page's (the window system keeps it above the page, Wine says so to X as
        WM_TRANSIENT_FOR); a handle that names no window gives a dialog of its own."""
        page = harness.Win32PreviewHost(self.server, 20, 20, 300, 200)
        self.addCleanup(page.stop)
        for name, handle, owner in (("the page", page.hwnd, page.window),
                                    ("no window", 0x7FFFFFF0, None)):
            with self.subTest(name):
                saver = self.start("vantorel-plain", f"/c:{handle}")
                window = self.server.wait_for_window(TITLE)
                transient = self.server.window_property(window, "WM_TRANSIENT_FOR")
                if owner:
                    self.assertTrue(transient.endswith(hex(owner)), transient)
                else:
                    self.assertEqual(transient, "")
                self.server.xdotool("windowfocus", "--sync", str(window))
                self.server.xdotool("key", "Escape")
                self.assertEqual(saver.wait(), 0)

    def test_cancel_escape_and_the_close_button_write_nothing(self):
        ways = {
            # From the bits field one Tab reaches Cancel (template order).
            "Cancel": lambda window: self.server.xdotool("key", "Tab", "Return"),
            "Escape": lambda window: self.server.xdotool("key", "Escape"),
            "close button": lambda window: send_close_request(self.server.display, window),
        }
        for name, close in ways.items():
            with self.subTest(name):
                saver, window = self.open_dialog()
                self.type_into_next_field("16")
                close(window)
                self.assertEqual(saver.wait(), 0)
                if harness.WINDOWS:
                    self.assertIsNone(self.stored())
                else:
                    self.assertFalse(os.path.exists(os.path.dirname(self.store_file())))

    @harness.only_in("linux", "the settings folder below a plain file is a Linux store's failure")
    def test_a_store_that_cant_be_created_says_so_and_ends_normally(self):
        # The settings folder would have to go below a plain file.
        blocker = os.path.join(self.home, "blocker")
        with open(blocker, "w") as f:
            f.write("x")
        self.server.env["XDG_CONFIG_HOME"] = os.path.join(blocker, "config")
        saver, _ = self.open_dialog()
        self.type_into_next_field("16")
        self.server.xdotool("key", "Return")
        # A box says the settings were not saved; OK on it ends the program.
        box = self.server.wait_for_window("ERROR")
        self.server.press_until(box, "Return", lambda: not saver.alive())
        self.assertEqual(saver.wait(), 0)
        self.assertIn("ERROR: The Settings Were Not Saved.\nThe folder " + blocker +
                      "/config can't be made (Not a directory).", saver.stderr())
        with open(blocker) as f:
            self.assertEqual(f.read(), "x")

    @harness.only_in("linux", "fontconfig and a settings file are the Linux dialog's")
    def test_ok_over_a_damaged_store_shows_a_box_on_screen_with_or_without_fonts(self):
        # fontconfig with no font folder: no font at all is visible to the dialog.
        no_fonts = os.path.join(self.home, "no-fonts.conf")
        with open(no_fonts, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    f"<fontconfig><cachedir>{self.home}/font-cache</cachedir></fontconfig>\n")
        for fonts, config in (("with fonts", None), ("without fonts", no_fonts)):
            with self.subTest(fonts):
                if config:
                    self.server.env["FONTCONFIG_FILE"] = config
                self.ok_over_a_damaged_store(fonts.replace(" ", "_"))

    def ok_over_a_damaged_store(self, name):
        """OK over a damaged store: the dialog and the box that names the copy kept aside fit
        the screen, and nothing but the box's text reaches standard error."""
        store = self.store_file()
        os.makedirs(os.path.dirname(store), exist_ok=True)
        for kept in (store, store + ".damaged"):
            if os.path.exists(kept):
                os.remove(kept)
        with open(store, "w") as f:
            f.write(harness.STORE_KEY + "\nbitsPP=dword:oops\n")
        saver, window = self.open_dialog()
        width, height = self.server.geometry(window)[2:]
        self.server.screenshot(self.artifact(f"config_dialog_{name}.png"), window)
        self.assertLessEqual(width, self.SCREEN[0])
        self.assertLessEqual(height, self.SCREEN[1])
        self.assertAlmostEqual(width / height, 269 / 130, delta=0.3)

        self.server.xdotool("key", "Return")
        box = self.server.wait_for_window("Settings")
        self.server.wait_until_drawn(box)
        self.server.screenshot(self.artifact(f"settings_box_{name}.png"))
        x, y, width, height = self.server.geometry(box)
        self.assertLessEqual(x + width, self.SCREEN[0])
        self.assertLessEqual(y + height, self.SCREEN[1])
        self.server.press_until(box, "Return", lambda: not saver.alive())
        self.assertEqual(saver.wait(), 0)
        # Only the box's own text: no warning about windows X can't show.
        self.assertEqual(saver.stderr().splitlines(),
                         [f"Settings: {store} is damaged; it is kept as {store}.damaged, and the "
                          "values read before the damage were saved with the new ones."])

if __name__ == "__main__":
    harness.main()
