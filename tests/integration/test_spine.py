"""The saver as a user meets it: the show and its ways out, the refused full-screen mode and its
question, the preview inside a host window, the configuration switches, and the desktop's
display mode coming back however the show ends."""

import os
import signal
import subprocess
import time
import unittest

import harness
from harness import wait_until
from x11_client import Connection

PROGRAM = "vantorel-plain"
QUESTION = ("GL: The Requested Fullscreen Mode Is Not Supported By\n"
            "Your Video Card. Use Windowed Mode Instead?")


class SpineTestCase(harness.ServerTestCase):
    def setUp(self):
        super().setUp()
        self.x = Connection(self.server.display)
        self.addCleanup(self.x.close)

    def gl_windows(self):
        """The saver's GL windows now on the display."""
        return harness.saver_windows(self.server)

    def move_mouse(self, window, x, y):
        """Moves the pointer and waits until the show has drawn since, so it has handled
        the move before the next one comes."""
        self.server.xdotool("mousemove", str(x), str(y))
        self.server.wait_for_frames(window)

    def assert_clean_stderr(self, saver):
        self.assertNotIn("SHUTDOWN ERROR", saver.stderr())
        self.assertNotIn("X error", saver.stderr())


class ShowTest(SpineTestCase):
    """/s on a 640 x 480 screen: the mode is already there, so the show goes full screen."""

    def start_show(self, *args):
        if harness.WINDOWS:
            # Windows sends a mouse move when a window appears under the pointer, and that first
            # move records the reference: put the pointer where the cases start from.
            self.server.xdotool("mousemove", "300", "200")
        saver = self.start(PROGRAM, *(args or ("/s",)))
        # From its first presented frame on, the show is running and reads keys and the pointer.
        return saver, self.wait_for_show(saver)

    def test_full_screen_window_titled_start_without_cursor_ends_on_escape(self):
        saver, window = self.start_show()
        self.assertEqual(self.server.geometry(window), (0, 0, 640, 480))
        self.assertIn("_NET_WM_STATE_FULLSCREEN",
                      self.server.window_property(window, "_NET_WM_STATE"))
        self.assertFalse(self.x.cursor_visible())  # the pointer starts over the window
        shot = self.server.screenshot(self.artifact("show-640x480.png"))
        self.assertGreater(max(harness.region_maxima(shot, 0, 0, 640, 480)), 0.5, "no city drawn")

        # The exit code is the last message's: here the Escape key-down (27).
        self.assertEqual(saver.hold_key_until_exit(window), 27)
        self.assertEqual(self.gl_windows(), [])
        self.assert_clean_stderr(saver)

    def test_window_manager_close_ends_with_0(self):
        saver, window = self.start_show("-S")
        self.x.request_close(window)
        self.assertEqual(saver.wait(), 0)
        self.assert_clean_stderr(saver)

    def test_mouse_moves_of_44_pixels_never_end_the_show_45_do(self):
        saver, window = self.start_show()
        self.move_mouse(window, 300, 200)  # the first move only records
        for x, y in ((344, 244), (256, 156), (300, 200), (344, 200)):
            self.move_mouse(window, x, y)
        self.assertTrue(saver.alive())
        self.server.xdotool("mousemove", "300", "245")
        self.assertEqual(saver.wait(), 0)
        self.assert_clean_stderr(saver)

    @harness.only_in("linux", "POSIX signals end a Windows program from outside its teardown")
    def test_termination_signals_end_through_the_normal_teardown(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number):
                saver, window = self.start_show()
                saver.process.send_signal(number)
                # Torn down, then ended by the signal, as its sender expects.
                self.assertEqual(saver.wait(), -number)
                self.assertEqual(self.gl_windows(), [])
                self.assert_clean_stderr(saver)


class RefusedModeTest(SpineTestCase):
    """/s on a 1024 x 768 Xvfb: 640 x 480 is not offered, and the user is asked."""

    SCREEN = (1024, 768, 24)

    def test_yes_gives_a_framed_window_with_a_640_by_480_client_area_and_a_cursor(self):
        saver = self.start(PROGRAM, "/s")
        box = self.server.wait_for_window("GL")
        shot = self.server.screenshot(self.artifact("question-1024x768.png"))
        x, y, width, height = self.server.geometry(box)
        self.assertGreater(max(harness.region_maxima(shot, x, y, width, height)), 0.5)
        self.answer_box("GL", "Return")  # Yes is the default button

        window = self.wait_for_show(saver)
        x, y, width, height = self.server.geometry(window)
        self.assertEqual((width, height), (640, 480))
        if harness.WINDOWS:
            # Without a window manager Wine draws the frame itself, around an X window that is
            # the client area: the frame's corner is the screen's.
            self.assertTrue(0 < x <= 10 and x < y <= 40, (x, y))
        else:
            self.assertEqual((x, y), (0, 0))
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN",
                         self.server.window_property(window, "_NET_WM_STATE"))
        self.move_mouse(window, 320, 240)  # over the window; only records
        self.assertTrue(self.x.cursor_visible())
        # On a grey desktop the window, black behind the city, covers exactly 640 x 480 at the
        # top left (Windows: inside its frame). (xsetroot has repainted the desktop by the time
        # it ends.)
        self.server.run("xsetroot", "-solid", "#808080")
        shot = self.server.screenshot(self.artifact(f"windowed-after-yes-{harness.COLUMN}.png"))
        self.assertEqual(min(harness.region_minima(shot, x, y, 640, 480)), 0.0)
        right, below = x + 640 + x, y + 480 + x  # past the frame's right and bottom edges
        for region in ((right, 0, 1024 - right, 768), (0, below, 1024, 768 - below)):
            self.assertGreater(min(harness.region_minima(shot, *region)), 0.4, region)
        self.assertTrue(saver.alive())
        self.assertEqual(saver.stderr().strip(), QUESTION)

        saver.hold_key_until_exit(window)
        self.assert_clean_stderr(saver)

    def test_no_says_the_program_will_close_and_exits_0(self):
        saver = self.start(PROGRAM, "/s")
        self.answer_box("GL", "alt+n")  # No, by its mnemonic
        self.answer_box("ERROR", "Return")
        self.assertEqual(saver.wait(), 0)
        self.assertEqual(saver.stderr(), QUESTION + "\nERROR: Program Will Now Close.\n")
        self.assertEqual(self.server.find_windows("(Start|FPS: .*)"), [])

    @harness.only_in("linux", "POSIX signals end a Windows program from outside its teardown")
    def test_a_termination_signal_closes_an_open_question(self):
        saver = self.start(PROGRAM, "/s")
        self.server.wait_for_window("GL")
        saver.process.send_signal(signal.SIGTERM)
        self.assertEqual(saver.wait(), -signal.SIGTERM)
        self.assertIn("ERROR: Program Will Now Close.", saver.stderr())
        self.assertEqual(self.gl_windows(), [])


class PreviewTest(SpineTestCase):
    HOST = (50, 40, 320, 240)

    def start_preview(self):
        host = self.x.create_host_window(*self.HOST)
        saver = self.start(PROGRAM, "/p", str(host))
        self.assertTrue(wait_until(lambda: self.gl_windows() != []), "no preview window")
        child = self.gl_windows()[0]
        self.server.wait_until_drawn(child)
        return host, saver, child

    @harness.only_in("linux", "Windows previews live in a Win32 host: see Win32PreviewTest")
    def test_fills_its_host_survives_big_mouse_moves_and_ends_with_the_host(self):
        host, saver, child = self.start_preview()
        self.assertEqual(self.server.geometry(child), self.HOST)
        # "Vantorel" until the first frame puts the frame rate in its place.
        self.assertRegex(self.server.run("xwininfo", "-id", str(child)),
                         '"(Vantorel|FPS: [0-9.]+)"')
        self.assertIn(str(child), self.server.run("xdotool", "search", "--class", "OpenGL"))
        self.server.run("xsetroot", "-solid", "#808080")
        shot = self.server.screenshot(self.artifact("preview-in-host.png"))
        # The host's red is covered everywhere by the preview: each corner of the host shows
        # the scene's black background somewhere. The grey desktop is not covered.
        x, y, width, height = self.HOST
        for cx, cy in ((x, y), (x + width - 20, y), (x, y + height - 20),
                       (x + width - 20, y + height - 20)):
            self.assertEqual(harness.region_minima(shot, cx, cy, 20, 20)[0], 0.0, (cx, cy))
        self.assertGreater(min(harness.region_minima(shot, 0, 0, 640, 40)), 0.4)
        self.assertGreater(min(harness.region_minima(shot, 370, 0, 270, 480)), 0.4)

        for x, y in ((60, 50), (360, 270), (80, 260), (350, 60), (200, 150)):
            self.move_mouse(child, x, y)
        self.assertTrue(saver.alive())

        self.x.destroy_window(host)
        self.assertEqual(saver.wait(), 0)
        self.assert_clean_stderr(saver)

    @harness.only_in("linux", "Windows previews live in a Win32 host: see Win32PreviewTest")
    def test_follows_its_hosts_size(self):
        host, saver, child = self.start_preview()
        x, y, _, _ = self.HOST
        self.server.xdotool("windowsize", str(host), "400", "300")
        self.assertTrue(wait_until(lambda: self.server.geometry(child) == (x, y, 400, 300)),
                        self.server.geometry(child))
        self.assertTrue(saver.alive())
        self.x.destroy_window(host)
        self.assertEqual(saver.wait(), 0)

    def test_no_number_or_a_bogus_id_is_a_window_creation_error(self):
        for args in (["/p"], ["/p", "123456789"], ["/p", "-4660"], ["/p", "99999999999999999999"]):
            with self.subTest(args=args):
                saver = self.start(PROGRAM, *args)
                self.answer_box("ERROR", "Return")
                self.assertEqual(saver.wait(), 0)
                self.assertEqual(saver.stderr(), "ERROR: Window Creation Error.\n")
                self.assertEqual(self.gl_windows(), [])


@harness.only_in("windows", "a Win32 host window needs the Windows build")
class Win32PreviewTest(SpineTestCase):
    """/p HWND inside a Win32 host of the tests' own, as the Screen Saver settings page runs it."""

    def test_fills_its_host_survives_big_mouse_moves_and_ends_with_the_host(self):
        host = harness.Win32PreviewHost(self.server, 50, 40, 320, 240)
        self.addCleanup(host.stop)
        saver = self.start(PROGRAM, "/p", str(host.hwnd))
        # Wine renders a GL child window into an off-screen X window of the child's size. Wine 8
        # never puts a child window of another process on screen (plain GDI fills of such a
        # child stay invisible too: its device context has no X drawable), so the picture is
        # read from that X window: it shows the city at the host's client size.
        drawn = self.artifact("preview-win32-host.png")

        def city_in_a_host_sized_window():
            for window in self.offscreen_gl_windows((320, 240)):
                self.server.screenshot(drawn, window)
                if max(harness.region_maxima(drawn, 0, 0, 320, 240)) > 0.5:
                    return True
            return False
        self.assertTrue(wait_until(city_in_a_host_sized_window, timeout=60), saver.stderr())
        self.server.screenshot(self.artifact("preview-win32-screen.png"))

        x, y, width, height = self.server.geometry(host.window)
        for px, py in ((x + 10, y + 10), (x + width, y + height), (x, y + height),
                       (x + width, y), (x + 150, y + 110)):
            self.server.xdotool("mousemove", str(px), str(py))
            time.sleep(0.2)
        time.sleep(0.5)
        self.assertTrue(saver.alive())

        # The host's close button: it destroys its window, and with it the preview's. A request
        # that reaches Wine before its desktop process has taken the window in can be lost.
        for _ in range(10):
            self.x.request_close(host.window)
            if wait_until(lambda: host.process.poll() is not None, timeout=10):
                break
        self.assertEqual(host.process.poll(), 0, "the host did not close")
        self.assertEqual(saver.wait(), 0)
        self.assertNotIn("SHUTDOWN ERROR", saver.stderr())

    def test_ends_with_0_when_its_hosts_process_is_killed(self):
        # A killed host never destroys its window: the system does, without a word to us.
        host = harness.Win32PreviewHost(self.server, 50, 40, 320, 240)
        self.addCleanup(host.stop)
        saver = self.start(PROGRAM, "/p", str(host.hwnd))
        self.assertTrue(wait_until(lambda: self.offscreen_gl_windows((320, 240)), timeout=60),
                        saver.stderr())
        host.process.kill()
        self.assertEqual(saver.wait(), 0)
        self.assertNotIn("ERROR", saver.stderr())

    def offscreen_gl_windows(self, size):
        """X windows of the given size with no name that sit in Wine's 1 x 1 holder off screen."""
        found, holder = [], False
        # Windows come and go while the tree is read: a failed read finds none this time.
        tree = self.server.run("xwininfo", "-root", "-tree", check=False)
        for line in tree.splitlines():
            fields = line.split()
            if len(fields) >= 3 and fields[0].startswith("0x"):
                geometry = next((f for f in fields if "x" in f and "+" in f), "")
                if line.startswith("     0x"):  # a top-level window
                    holder = geometry.startswith("1x1+-1+-1")
                elif holder and geometry.startswith(f"{size[0]}x{size[1]}+0+0"):
                    found.append(int(fields[0], 16))
        return found


class NoOpenGlTest(SpineTestCase):
    """A display without OpenGL (an X server without GLX): the show says so and ends with 0
    once the box is answered."""

    SERVER_OPTIONS = ("-extension", "GLX")

    def test_the_show_says_the_display_has_no_opengl(self):
        saver = self.start(PROGRAM, "/s")
        self.answer_box("ERROR", "Return")
        self.assertEqual(saver.wait(), 0)
        self.assertEqual(saver.stderr(), "ERROR: This display has no OpenGL.\n")
        self.assertEqual(self.gl_windows(), [])


class NoOpenGlNorTheStoredModeTest(NoOpenGlTest):
    """The same on a 1024 x 768 screen that lacks the stored 640 x 480: no question about the
    display mode comes first, since no answer to it could help."""

    SCREEN = (1024, 768, 24)


@harness.only_in("windows", "the icon is a resource of the Windows programs")
class Win32IconTest(SpineTestCase):
    """The icon the screensaver list and Explorer show for each .scr: the first icon group in
    the file, at the sizes they ask for, is the picture assets/vantorel.ico holds."""

    def test_each_program_shows_our_icon_at_16_32_and_48_pixels(self):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                              "vantorel.ico")
        for name in ("vantorel-plain", "vantorel-textured"):
            for index, size in enumerate((16, 32, 48)):
                with self.subTest(program=name, size=size):
                    drawn = self.artifact(f"icon-{name}-{size}.ppm")
                    result = harness.wine(self.server, harness.win32_tool("icon"),
                                          harness.program(name), str(size), drawn)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.server.run("convert", drawn, self.artifact(f"icon-{name}-{size}.png"))
                    # The same image flattened on the same grey by ImageMagick: every channel
                    # within a few steps (rounding of the alpha blend).
                    expected = subprocess.run(
                        ["convert", f"{source}[{index}]", "-background", "#B0B0B0", "-alpha",
                         "remove", "-depth", "8", "rgb:-"],
                        capture_output=True, check=True).stdout
                    with open(drawn, "rb") as f:
                        got = f.read().split(b"\n", 3)[3]
                    self.assertEqual(len(got), size * size * 3)
                    self.assertEqual(len(expected), len(got))
                    worst = max(abs(a - b) for a, b in zip(got, expected))
                    self.assertLessEqual(worst, 4)


class ConfigurationTest(SpineTestCase):
    def test_configuration_switches_open_no_gl_window_and_exit_0(self):
        for args in (["/c"], ["/c:4660"], ["x"], []):
            with self.subTest(args=args):
                saver = self.start(PROGRAM, *args)
                deadline = time.time() + harness.PATIENCE
                while saver.alive() and time.time() < deadline:
                    self.assertEqual(self.gl_windows(), [])
                    # Once the settings dialog exists, it is closed as a user would.
                    for dialog in self.server.find_windows("Screen Saver Config."):
                        self.x.request_close(dialog)
                    time.sleep(0.2)
                self.assertEqual(saver.wait(), 0)


@harness.only_in("linux", "the Windows program's dialogs are its own resources")
class WithoutDialogModuleTest(SpineTestCase):
    """The program alone in a folder, without the GTK module that shows its boxes and dialogs:
    a show never needs it, and the settings dialog that cannot open ends the program normally."""

    def setUp(self):
        super().setUp()
        self.program = self.install(PROGRAM, module=False)

    def test_the_show_runs_and_the_dialog_ends_with_0(self):
        saver = self.start(self.program, "/s")
        saver.hold_key_until_exit(self.wait_for_show(saver))
        self.assertNotIn("No message boxes or dialogs", saver.stderr())

        saver = self.start(self.program, "/c")
        self.assertEqual(saver.wait(), 0)
        self.assertIn("No message boxes or dialogs", saver.stderr())
        self.assertEqual(self.server.find_windows("Screen Saver Config."), [])


@unittest.skipIf(harness.mode_switching_server_available(),
                 harness.mode_switching_server_available())
class DisplayModeRestoreTest(unittest.TestCase):
    """A server that really switches modes: the desktop's 1024 x 768 comes back on every way
    out of a 640 x 480 show, including a crash and SIGKILL."""

    @classmethod
    def setUpClass(cls):
        cls.server = harness.ModeSwitchingServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.assertEqual(self.server.current_mode(), "1024x768")
        self.x = Connection(self.server.display)
        self.addCleanup(self.x.close)

    def show(self):
        if harness.WINDOWS:
            # The reference the first (Windows' own) mouse move records, as in ShowTest.
            self.server.xdotool("mousemove", "100", "100")
        saver = harness.start_saver(self, self.server, PROGRAM, "/s")
        window = self.server.wait_for_window("(Start|FPS: .*)")
        self.server.wait_until_drawn(window)
        self.assertEqual(self.server.current_mode(), "640x480")
        return saver, window

    def leave_as_found(self, saver):
        """Ends what a case left running and puts the desktop's mode back, so that one failing
        way out does not fail every later one."""
        saver.stop()
        if self.server.current_mode() != "1024x768":
            self.server.run("xrandr", "-s", "1024x768", check=False)

    def test_every_way_out_restores_the_desktop_mode(self):
        def mouse(saver, window):
            self.server.xdotool("mousemove", "100", "100")  # only records
            self.server.wait_for_frames(window)
            self.server.xdotool("mousemove", "300", "300")

        ways = {
            "escape": lambda saver, window: saver.hold_key_until_exit(window),
            "window manager close": lambda saver, window: self.x.request_close(window),
            "mouse": mouse,
            "SIGTERM": lambda saver, window: saver.process.send_signal(signal.SIGTERM),
            "SIGINT": lambda saver, window: saver.process.send_signal(signal.SIGINT),
            "SIGHUP": lambda saver, window: saver.process.send_signal(signal.SIGHUP),
            "SIGSEGV": lambda saver, window: saver.process.send_signal(signal.SIGSEGV),
            "SIGABRT": lambda saver, window: saver.process.send_signal(signal.SIGABRT),
            "SIGKILL": lambda saver, window: saver.process.kill(),
        }
        if harness.WINDOWS:
            # POSIX signals are no way out of a Windows program; a crash is its own fault, an
            # access violation that nothing in the program handles.
            ways = {name: end for name, end in ways.items() if not name.startswith("SIG")}
            def access_violation(saver, window):
                crash = harness.wine(self.server, harness.win32_tool("crash"), "OpenGL")
                self.assertEqual(crash.returncode, 0, crash.stderr)
            ways["access violation"] = access_violation
        for name, end in ways.items():
            with self.subTest(way=name):
                saver = None
                try:
                    saver, window = self.show()
                    end(saver, window)
                    saver.wait()
                    self.assertTrue(wait_until(lambda: self.server.current_mode() == "1024x768"),
                                    f"still {self.server.current_mode()}")
                    self.assertEqual(self.server.find_windows("(Start|FPS: .*)"), [])
                finally:
                    if saver:
                        self.leave_as_found(saver)


if __name__ == "__main__":
    harness.main()
