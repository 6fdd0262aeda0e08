"""The programs on a Wayland compositor, as a user of sway meets them: a window of its own and
the full-screen show draw the city (the textured build its pictures) and end on Escape; every
control key reaches a running show, a held key repeats, and Ctrl sends planes 1 to 10 off on
their routes; --saver covers every output, an output added while it runs too, and ends with 0 on
a key, a click or the mouse; swayidle starts it on idle; the settings dialog stores what was
typed on Enter and refuses what the show can't use; /p is refused. Each case runs in a private
headless sway (wayland_session), driven by the tests' own virtual keyboard and pointer."""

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


# The colour the plain build draws the planes' planned routes in, on the ground.
ROUTE = (153, 255, 51)


def views_differ(before, after):
    """True when more than a sixth of two pictures' pixels differ: the camera has changed, not
    just the planes and the overlay's numbers from one frame to the next."""
    different = sum(1 for start in range(0, len(before.data), 3)
                    if before.data[start:start + 3] != after.data[start:start + 3])
    return different > before.width * before.height // 6


class WindowsTest(wayland_session.WaylandTestCase):
    OUTPUT = (800, 600)

    def test_a_window_of_its_own_draws_the_city_and_ends_on_escape(self):
        # Below the planes the follow camera sees only the ground: in the textured build the
        # map, whose plots there are lawns; in the plain one black, crossed by the grid's lines.
        for name, lawns in (("vantorel-plain", False), ("vantorel-textured", True)):
            with self.subTest(name):
                saver = self.start(name, "--window")
                window = self.session.wait_for_window(r"^(Vantorel|FPS: .*)$")
                self.assertEqual(window["app_id"], "vantorel")
                # The size it asked for: a compositor decides, and a floating window gets it.
                self.assertEqual((window["rect"]["width"], window["rect"]["height"]), (640, 480))
                self.session.focus(window)
                self.session.pointer.move_to(799, 599)
                self.session.wait_until_drawn(window)
                shot = self.session.screenshot().save(
                    harness.artifact(f"wayland-window-{name}.ppm"))
                green = harness.green_fraction(shot, window["rect"]["x"],
                                               window["rect"]["y"] + 280, 640, 130)
                if lawns:
                    self.assertGreater(green, 0.3)
                else:
                    self.assertLess(green, 0.1)
                self.assertEqual(self.session.hold_key_until_exit(saver), 27)
                self.assertEqual(saver.stderr(), "")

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


class KeysTest(wayland_session.WaylandTestCase):
    """The keys through the compositor, the backend, the window procedure and the frame loop
    (the X11 column's test_keyboard.py)."""
    OUTPUT = (640, 480)

    def start_show(self):
        # Away from where the show will be drawn first: the show ends on the mouse.
        self.session.pointer.move_to(0, 0)
        saver = self.start("vantorel-plain", "/s")
        self.session.wait_for_picture(city_shown)
        return saver

    def test_every_control_key_in_a_running_show(self):
        saver = self.start_show()
        keys = self.session.keys
        self.assertEqual(self.session.screenshot().count(ROUTE), 0, "a route before Ctrl")
        keys.tap("Control_L")
        # The autopilots of planes 1 to 10 on: they plan their routes at once.
        self.session.wait_for_picture(lambda shot: shot.count(ROUTE) > 200)
        keys.tap("w", "w", "w")  # each shot replaces the last projectile
        keys.tap(*["c"] * 7, "KP_3")  # the camera, round and on
        for held in (("Up", "Left"), ("Down", "Right", "space"), ("a", "f"), ("z", "v")):
            with keys.hold(*held):
                self.session.wait_for_frames(10)
        keys.tap("Control_L")  # and off again
        self.session.wait_for_frames()  # every key above has been read

        self.assertTrue(saver.alive(), "the show ended on a control key")
        self.assertEqual(self.session.hold_key_until_exit(saver), 27)

    def test_a_held_key_repeats(self):
        # C cycles the camera on every key-down: held, its repeats keep changing the view.
        saver = self.start_show()
        changes = []
        last = [self.session.screenshot()]

        def view_changed_often():
            shot = self.session.screenshot()
            if views_differ(last[0], shot):
                changes.append(shot)
            last[0] = shot
            return len(changes) >= 4  # the press, then repeats
        with self.session.keys.hold("c"):
            self.assertTrue(harness.wait_until(view_changed_often, step=0.05),
                            f"the view changed {len(changes)} times while C was held")
        self.assertEqual(self.session.hold_key_until_exit(saver), 27)


class DialogTest(wayland_session.WaylandTestCase):
    """The settings dialog (GTK) on Wayland, typed into with the session's keyboard; what it
    leaves in the settings file is what it leaves on X11 (test_config_dialog.py)."""
    OUTPUT = (800, 600)

    def open_dialog(self):
        saver = self.start("vantorel-plain", "/c")
        dialog = self.session.wait_for_window(r"^Screen Saver Config\.$")
        self.session.focus(dialog)
        self.session.wait_until_drawn(dialog)  # keys before GTK has drawn it can go astray
        return saver, dialog

    def stored(self):
        return harness.stored_settings(self.session.env["XDG_CONFIG_HOME"])

    def type_into_field(self, tabs, text):
        """Tabs on to a field (its text comes selected) and types over it; the focus starts on
        OK, then come the bits per pixel, Cancel, the screen's width and height, the frame rate,
        the gravity and the box mass."""
        self.session.keys.tap(*["Tab"] * tabs)
        self.session.keys.type(text)

    def test_escape_closes_the_dialog_and_stores_nothing(self):
        saver, _ = self.open_dialog()
        self.session.keys.tap("Escape")
        self.assertEqual(saver.wait(), 0)
        self.assertIsNone(self.stored())

    def test_enter_in_a_field_stores_what_was_typed(self):
        for enter in ("Return", "KP_Enter"):
            with self.subTest(enter):
                saver, _ = self.open_dialog()
                self.type_into_field(3, "800")   # the screen width
                self.type_into_field(3, "-9.5")  # the gravity
                self.session.keys.tap(enter)
                self.assertEqual(saver.wait(), 0, saver.stderr())
                self.assertEqual(self.stored(),
                                 {**harness.DEFAULT_SETTINGS, "screenWidth": 800, "sGravity": -950000})
                os.remove(harness.settings_file(self.session.env["XDG_CONFIG_HOME"]))

    def test_a_value_the_show_cant_use_keeps_the_dialog_and_stores_nothing(self):
        saver, dialog = self.open_dialog()
        self.type_into_field(3, "abc")  # as the screen width
        self.session.keys.tap("Return")
        box = self.session.wait_for_window("ERROR")
        self.session.focus(box)
        self.session.wait_until_drawn(box)
        self.session.keys.tap("Return")
        self.assertTrue(harness.wait_until(lambda: not self.session.find_windows("ERROR")),
                        "the box stayed")
        self.assertIn("ERROR: Screen width must be a whole number greater than 0.",
                      saver.stderr())
        self.assertTrue(saver.alive())
        self.session.focus(dialog)  # still there, and still taking keys
        self.session.keys.tap("Escape")
        self.assertEqual(saver.wait(), 0)
        self.assertIsNone(self.stored())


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
