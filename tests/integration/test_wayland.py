"""The programs on a Wayland compositor, as a user of sway meets them: a window of its own and
the full-screen show draw the city and end on Escape; --saver covers every output, an output
added while it runs too, and ends with 0 on a key, a click or the mouse; swayidle starts it on
idle; the settings dialog opens on Wayland; /p is refused. Each case runs in a private headless
sway (wayland_session), driven by the tests' own virtual keyboard and pointer."""

import os
import re
import subprocess
import unittest

import harness
import wayland_session
from wayland_session import EMPTY_DESKTOP


def city_shown(shot):
    """Most of the output shows something other than the empty desktop."""
    return shot.count(EMPTY_DESKTOP) < shot.width * shot.height // 10


def ppm(path):
    """A picture's pixels as a binary PPM, through one conversion whatever the file's kind."""
    return subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=30).stdout


def desktop_shown(shot):
    """The output is back to the empty desktop (the pointer's cursor aside)."""
    return shot.count(EMPTY_DESKTOP) > shot.width * shot.height * 9 // 10


class WindowsTest(wayland_session.WaylandTestCase):
    OUTPUT = (800, 600)

    def test_a_window_of_its_own_draws_the_city_and_ends_on_escape(self):
        saver = self.start("vantorel-plain", "--window")
        window = self.session.wait_for_window(r"^(Vantorel|FPS: .*)$")
        self.assertEqual(window["app_id"], "vantorel")
        # The size it asked for: a compositor decides, and a floating window gets it.
        self.assertEqual((window["rect"]["width"], window["rect"]["height"]), (640, 480))
        self.session.focus(window)
        self.session.pointer.move_to(799, 599)
        self.session.wait_until_drawn(window)
        self.assertEqual(self.session.hold_key_until_exit(saver), 27)
        self.assertNotIn("X11", saver.stderr())

    def test_the_show_fills_the_output_at_its_own_size_without_asking(self):
        saver = self.start("vantorel-textured", "/s")
        self.session.pointer.move_to(0, 0)
        # Every corner shows the city: the window is the output's size, not the stored 640x480.
        shot = self.session.wait_for_picture(
            lambda s: all(s.pixel(x, y) != EMPTY_DESKTOP for x, y in
                          ((5, 5), (795, 5), (5, 595), (795, 595))))
        self.assertEqual(shot.size, (800, 600))
        self.assertIn("the show fills the screen at its own size", saver.stderr())
        self.assertEqual(self.session.hold_key_until_exit(saver), 27)

    def test_a_preview_has_nothing_to_draw_in(self):
        saver = self.start("vantorel-plain", "/p", "4660")
        self.assertEqual(saver.wait(), 2)
        self.assertRegex(saver.stderr(), r"/p has no meaning on this display")

    def test_the_settings_dialog_opens_on_wayland(self):
        saver = self.start("vantorel-plain", "/c")
        dialog = self.session.wait_for_window(r"^Screen Saver Config\.$")
        self.session.focus(dialog)
        self.session.keys.tap("Escape")
        self.assertEqual(saver.wait(), 0)


class FirstFrameTest(wayland_session.WaylandTestCase):
    """The show's first frame on Wayland is the one X11 draws, pixel for pixel: the same
    renderer behind EGL as behind GLX (the X11 column's references, test_first_frame.py)."""
    OUTPUT = (640, 480)

    def test_the_first_frame_is_the_x11_one(self):
        probe = os.path.join(harness.BIN_DIR, "bench", "libfirst-frame-probe.so")
        if not os.path.exists(probe):
            self.skipTest("no first-frame probe in this build (built with the benchmarks)")
        references = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
        for name in ("vantorel-plain", "vantorel-textured"):
            with self.subTest(program=name):
                captured = os.path.join(self.session.home, f"first-frame-{name}.ppm")
                saver = self.start(name, "/s", env={
                    "LD_PRELOAD": probe,
                    "VANTOREL_FIXED_TIME": "1000000000",  # as the references were made
                    "VANTOREL_FIRST_FRAME_PIXELS": captured,
                })
                self.assertEqual(saver.wait(), 0, saver.stderr())
                reference = os.path.join(references, f"first_frame_{name.split('-')[1]}.png")
                self.assertEqual(ppm(captured), ppm(reference), f"{captured} differs")


class SaverTest(wayland_session.WaylandTestCase):
    OUTPUT = (640, 480)

    def start_saver(self):
        saver = self.start("vantorel-plain", "--saver")
        self.session.wait_for_picture(city_shown)
        return saver

    def test_every_output_is_covered_one_added_later_too(self):
        second = self.session.add_output(800, 600)
        saver = self.start_saver()
        self.session.wait_for_picture(city_shown, output=second)
        third = self.session.add_output(320, 240)
        self.session.wait_for_picture(city_shown, output=third)
        self.assertTrue(saver.alive())

    def test_it_ends_with_zero_on_a_key_a_click_or_the_mouse(self):
        ways = {
            "key": lambda: self.session.keys.tap("a"),
            "click": lambda: self.session.pointer.click("left"),
            "mouse": lambda: [self.session.pointer.move(30, 0) for _ in range(4)],
        }
        for way, act in ways.items():
            with self.subTest(way=way):
                self.session.pointer.move_to(320, 240)
                saver = self.start_saver()
                act()
                self.assertEqual(saver.wait(), 0)
                self.session.wait_for_picture(desktop_shown)

    def test_a_small_move_of_the_mouse_leaves_it_running(self):
        self.session.pointer.move_to(320, 240)
        saver = self.start_saver()
        for _ in range(4):
            self.session.pointer.move(10, 10)  # 40 pixels at most from where it was
        self.session.keys.tap("Escape")  # and then a key ends it, as it ends on any
        self.assertEqual(saver.wait(), 0)
        self.assertEqual(saver.stderr(), "")  # nothing to say: not the moves, no lost connection

    def test_swayidle_starts_it_when_the_seat_is_idle(self):
        program = harness.program("vantorel-plain")
        idle = self.session.spawn(["swayidle", "-w", "timeout", "1", f"{program} --saver &"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session.pointer.move_to(320, 240)
        self.session.wait_for_picture(city_shown)
        self.session.keys.tap("space")
        self.session.wait_for_picture(desktop_shown)
        self.assertIsNone(idle.poll(), "swayidle carries on after the saver ended")


class NestedOutputTest(wayland_session.WaylandTestCase):
    OUTPUT = (640, 480)
    NESTED = True

    def test_an_output_that_goes_takes_only_its_own_surface(self):
        second = self.session.add_output(640, 480)
        saver = self.start("vantorel-plain", "--saver")
        self.session.wait_for_picture(city_shown, output=second)
        self.session.wait_for_picture(city_shown)
        self.session.remove_output(second)
        self.session.wait_for_picture(city_shown)
        self.assertTrue(saver.alive())
        # The mouse still ends it (sway may leave the keyboard with the output that went).
        for _ in range(4):
            self.session.pointer.move(30, 0)
        self.assertEqual(saver.wait(), 0)


if __name__ == "__main__":
    harness.main()
