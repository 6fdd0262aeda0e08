"""A check by hand, not part of the suite: the Wayland tests' keys, modifiers, pointer motion and
buttons reach a program's window as a program sees them. wev (a Wayland event viewer, not
installed by scripts/setup: apt-get install --no-install-recommends wev) prints every event its
window receives; this starts it on a WaylandSession and reads what it printed.

    python3 tests/integration/wayland_input_check.py --bin-dir build/release
"""

import os
import re
import shutil
import unittest

import harness
import wayland_session


@unittest.skipUnless(shutil.which("wev"), "wev is not installed")
class InputReachesAWindowTest(wayland_session.WaylandTestCase):
    def setUp(self):
        super().setUp()
        self.log_path = os.path.join(self.session.folder, "wev.log")
        log = open(self.log_path, "w")
        self.addCleanup(log.close)
        # wev writes to a file block by block unless told otherwise.
        self.session.spawn(["stdbuf", "-oL", "wev"], stdout=log, stderr=log)
        self.window = self.session.wait_for_window("wev")
        self.session.focus(self.window)
        self.wait_for_event(r"wl_keyboard\] enter")

    def log(self):
        with open(self.log_path) as log:
            return log.read()

    def wait_for_event(self, pattern):
        """Waits until wev has printed a line matching pattern (a regular expression that may
        span the event's continuation line); returns the whole log."""
        found = harness.wait_until(lambda: re.search(pattern, self.log()) and self.log())
        if not found:
            self.fail(f"wev never printed {pattern!r}; it printed:\n{self.log()[-3000:]}")
        return found

    def test_keys_with_their_modifiers(self):
        keymaps = self.log().count("keymap:")
        for keys, pattern in (
                (("Escape",), r"state: 1 \(pressed\)\s+sym: Escape"),
                (("Return",), r"state: 1 \(pressed\)\s+sym: Return"),
                (("Control_L", "c"),
                 r"depressed: 00000004: Control[^[]*\[.*state: 1 \(pressed\)\s+sym: c "),
                (("KP_3",), r"state: 1 \(pressed\)\s+sym: KP_3"),
                (("A",), r"state: 1 \(pressed\)\s+sym: A ")):
            with self.subTest(keys=keys):
                with self.session.keys.hold(*keys[:-1]):
                    self.session.keys.tap(keys[-1])
                self.wait_for_event(pattern)
        self.wait_for_event(r"state: 0 \(released\)\s+sym: Control_L")
        # One keymap for the whole run: the window was sent none after the first.
        self.assertEqual(self.log().count("keymap:"), keymaps)

    def test_pointer_motion_and_buttons(self):
        rect = self.window["rect"]
        self.session.pointer.move_to(rect["x"] + 100, rect["y"] + 50)
        self.wait_for_event(r"wl_pointer\] enter: .* x, y: 100\.0+, 50\.0+")
        self.session.pointer.move(10, -5)
        self.wait_for_event(r"wl_pointer\] motion: .* x, y: 110\.0+, 45\.0+")
        self.session.pointer.click("left")
        self.wait_for_event(r"button: 272 \(left\), state: 0 \(released\)")
        self.session.pointer.press("right")
        self.wait_for_event(r"button: 273 \(right\), state: 1 \(pressed\)")
        self.session.pointer.release("right")
        self.wait_for_event(r"button: 273 \(right\), state: 0 \(released\)")

    def test_the_window_shows_in_a_screenshot(self):
        self.session.pointer.move_to(0, 0)
        self.assertNotIn(wayland_session.EMPTY_DESKTOP, self.session.window_colours(self.window))


if __name__ == "__main__":
    harness.main()
