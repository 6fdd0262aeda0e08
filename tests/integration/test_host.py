"""The saver inside an xscreensaver-style host, played by the test itself: a window of the test's
own named in $XSCREENSAVER_WINDOW (or by --window-id), which the saver's child fills and follows,
and whose end ends the saver with 0; a termination signal ends it, after its teardown, by that
signal, as a host expects of a program it ends. The host owns the session: no
display-mode change, no grab, the cursor left alone, mouse and keys never end it."""

import ctypes
import os
import re
import shutil
import signal
import tempfile
import time
import unittest

import harness
from harness import wait_until
from x11_client import Connection, _x11

PROGRAM = "vantorel-plain"


_x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_ulong]
_x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong]
_x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_GRAB_SUCCESS, _GRAB_MODE_ASYNC = 0, 1


class HostTestCase(harness.ServerTestCase):
    def setUp(self):
        super().setUp()
        self.x = Connection(self.server.display)
        self.addCleanup(self.x.close)

    def children(self, window):
        """[(id, width, height)] of a window's children, from xwininfo."""
        out = self.server.run("xwininfo", "-children", "-id", str(window), check=False)
        return [(int(m.group(1), 16), int(m.group(2)), int(m.group(3)))
                for m in re.finditer(r"^\s+(0x[0-9a-f]+) .*: \(.*\)\s+(\d+)x(\d+)\+", out, re.M)]

    def gl_child(self, host):
        found = wait_until(lambda: [c for c in self.children(host)])
        self.assertTrue(found, "the saver made no window inside its host")
        self.assertEqual(len(found), 1, found)
        return found[0][0]

    def child_size(self, host):
        found = self.children(host)
        return found[0][1:] if found else None

    def shows_the_city(self, window, width, height, name):
        """The window's screenshot shows the scene: the host's red gone from its corners and
        something lit besides the black sky."""
        shot = self.server.screenshot(self.artifact(name), window)
        corners = [(0, 0), (width - 8, 0), (0, height - 8), (width - 8, height - 8)]
        red_left = any(harness.region_minima(shot, x, y, 8, 8) == (1.0, 0.0, 0.0)
                       for x, y in corners)
        lit = max(harness.region_maxima(shot, 0, 0, width, height)) > 0.3
        return lit and not red_left

    def try_grabs(self):
        """True when this client can take the pointer and the keyboard: nobody else holds them."""
        root = _x11.XDefaultRootWindow(self.x.handle)
        pointer = _x11.XGrabPointer(self.x.handle, root, 0, 0, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC,
                                    0, 0, 0)
        keyboard = _x11.XGrabKeyboard(self.x.handle, root, 0, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC, 0)
        _x11.XUngrabPointer(self.x.handle, 0)
        _x11.XUngrabKeyboard(self.x.handle, 0)
        _x11.XSync(self.x.handle, 0)
        return pointer == _GRAB_SUCCESS and keyboard == _GRAB_SUCCESS

    def assert_clean_end(self, saver, timeout=10, signalled=None):
        """The saver has ended through its teardown: with 0, or by the signal it was sent."""
        expected = -signalled if signalled else 0
        self.assertEqual(saver.wait(timeout=timeout), expected, saver.stderr())
        self.assertNotIn("ERROR", saver.stderr())
        self.assertNotIn("X error", saver.stderr())


class StandInHostTest(HostTestCase):
    def test_child_fills_and_follows_its_host_the_host_keeps_the_session_and_its_end_ends_it(self):
        mode = self.server.run("xrandr", "-q")
        host = self.x.create_host_window(20, 30, 400, 300)
        saver = self.start(PROGRAM, "--root", env={"XSCREENSAVER_WINDOW": hex(host)})
        child = self.gl_child(host)
        self.assertTrue(wait_until(lambda: self.child_size(host) == (400, 300)),
                        self.children(host))
        self.assertTrue(wait_until(lambda: self.shows_the_city(host, 400, 300, "host-first.png"),
                                   timeout=60), "no city in the host's window")

        self.server.xdotool("windowsize", str(host), "520", "360")
        self.assertTrue(wait_until(lambda: self.child_size(host) == (520, 360)),
                        self.children(host))
        self.assertTrue(wait_until(lambda: self.shows_the_city(host, 520, 360, "host-grown.png"),
                                   timeout=30), "the grown host is not covered by the scene")
        self.server.xdotool("windowsize", str(host), "200", "150")
        self.assertTrue(wait_until(lambda: self.child_size(host) == (200, 150)))

        # The host's session: the mode, the cursor, the pointer and keyboard are not ours.
        self.assertTrue(self.try_grabs(), "the saver holds a grab")
        self.assertTrue(self.x.cursor_visible())
        for x, y in ((25, 35), (200, 160), (600, 470), (30, 170), (100, 60)):
            self.server.xdotool("mousemove", str(x), str(y))
            time.sleep(0.1)
        self.server.xdotool("windowfocus", "--sync", str(child), check=False)
        for key in ("Escape", "Up", "space", "c", "ctrl", "Escape"):
            self.server.xdotool("keydown", key)
            time.sleep(0.15)
            self.server.xdotool("keyup", key)
        time.sleep(0.5)
        self.assertTrue(saver.alive(), saver.stderr())
        self.assertTrue(self.try_grabs(), "the saver holds a grab")
        self.assertTrue(self.x.cursor_visible())
        self.assertEqual(self.server.run("xrandr", "-q"), mode)

        self.x.destroy_window(host)
        self.assert_clean_end(saver)

    def test_the_window_named_by_each_convention(self):
        host = self.x.create_host_window(10, 10, 320, 200)
        # (arguments, $XSCREENSAVER_WINDOW): the daemon's, XSecureLock's (only the variable),
        # a window id in decimal and in hex, and the one-dash spellings.
        cases = [
            (["--root"], hex(host)),
            (["-root"], str(host)),
            ([], hex(host)),
            (["--window-id", str(host)], None),
            (["-window-id", hex(host)], "0x1"),
            (["--root", "--fps", "30", "--gravity", "-5", "--box-mass", "0.1", "--no-overlay"],
             hex(host)),
        ]
        for args, variable in cases:
            with self.subTest(args=args, variable=variable):
                env = {"XSCREENSAVER_WINDOW": variable} if variable else {}
                if not variable:
                    self.server.env.pop("XSCREENSAVER_WINDOW", None)
                saver = self.start(PROGRAM, *args, env=env)
                self.gl_child(host)
                self.assertTrue(wait_until(lambda: self.child_size(host) == (320, 200)))
                saver.process.send_signal(signal.SIGTERM)
                self.assert_clean_end(saver, signalled=signal.SIGTERM)
                self.assertTrue(wait_until(lambda: self.children(host) == []))

    def test_root_without_a_host_variable_fills_the_desktop(self):
        root = _x11.XDefaultRootWindow(self.x.handle)
        saver = self.start(PROGRAM, "--root")
        self.assertTrue(wait_until(lambda: any(c[1:] == (640, 480) for c in self.children(root))),
                        self.children(root))
        self.assertTrue(self.try_grabs())
        saver.process.send_signal(signal.SIGHUP)
        self.assert_clean_end(saver, signalled=signal.SIGHUP)

    def test_each_termination_signal_in_the_first_frame_ends_it_promptly_by_that_signal(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                host = self.x.create_host_window(0, 0, 320, 240)
                saver = self.start(PROGRAM, "--root", env={"XSCREENSAVER_WINDOW": hex(host)})
                # The title changes at the start of the first frame, before its first draw.
                self.assertTrue(wait_until(lambda: self.server.find_windows("FPS: .*"), timeout=60))
                # One signal is enough: the saver ends on its own, through its teardown and
                # then by the signal (how fast is bench/host_pacing.py's to measure, not a
                # clock here).
                saver.process.send_signal(number)
                self.assert_clean_end(saver, signalled=number)
                self.x.destroy_window(host)


@unittest.skipIf(harness.mode_switching_server_available(), harness.mode_switching_server_available())
class HostKeepsTheDisplayModeTest(unittest.TestCase):
    """On a server that really switches modes (1024 x 768, offering 640 x 480, the stored show
    size), the show switches; the same settings in a host's window leave the mode alone."""

    def test_host_mode_never_switches_the_mode_the_show_would(self):
        server = harness.ModeSwitchingServer()
        self.addCleanup(server.stop)
        home = tempfile.mkdtemp(prefix="vantorel-test-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        server.env.update(XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
        self.assertEqual(server.current_mode(), "1024x768")
        x = Connection(server.display)
        self.addCleanup(x.close)
        host = x.create_host_window(0, 0, 1024, 768)
        # (arguments, host variable, the mode while it runs): the show first, to see a switch.
        for args, env, mode in ((["/s"], {}, "640x480"),
                                (["--root"], {"XSCREENSAVER_WINDOW": hex(host)}, "1024x768"),
                                (["--root"], {}, "1024x768"), (["--window"], {}, "1024x768")):
            with self.subTest(args=args, env=env):
                saver = harness.start_saver(self, server, PROGRAM, *args, env=env)
                self.assertTrue(wait_until(lambda: server.find_windows("FPS: .*"), timeout=60))
                self.assertEqual(server.current_mode(), mode)
                saver.process.send_signal(signal.SIGTERM)
                self.assertEqual(saver.wait(), -signal.SIGTERM, saver.stderr())
                self.assertEqual(server.current_mode(), "1024x768")


class CommandLineTest(HostTestCase):
    def test_arguments_it_does_not_know_give_one_usage_line_and_2(self):
        for args in (["--bogus"], ["--root", "--fps"], ["--fps", "abc"], ["--window-id", "0x"],
                     ["-root", "/s"]):
            with self.subTest(args=args):
                saver = self.start(PROGRAM, *args)
                self.assertEqual(saver.wait(), 2)
                lines = saver.stderr().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("usage:", lines[0])
        saver = self.start(PROGRAM, "--help")
        self.assertEqual(saver.wait(), 0)
        self.assertEqual(saver.stderr(), "")


if __name__ == "__main__":
    harness.main()
