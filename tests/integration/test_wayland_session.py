"""The Wayland tests' desktop itself (wayland_session): a private headless sway comes up with its
output, screenshots show the output at its size, outputs can be added (and, nested, taken
away), the input client's keys, motion and buttons reach the compositor, and nothing started
for a session outlives it. Keys and buttons are seen through sway's own bindings, reported as
IPC events; a program's window receiving them is checked by hand with wev
(wayland_input_check.py), which is not part of the set-up."""

import os
import unittest

import harness
import wayland_session

# Keys as the tests send them and the binding each one triggers: a table of plain keys, keys
# whose keysym names differ from their labels, and modifier combinations (the input client
# keeps the modifiers' state as it presses them).
KEY_CASES = (
    (("Escape",), "escape"),
    (("Return",), "return"),
    (("space",), "space"),
    (("Up",), "up"),
    (("KP_3",), "keypad-3"),  # a second level: the client adds NumLock
    (("A",), "shift-a"),  # and Shift
    (("F1",), "f1"),
    (("Control_L", "c"), "control-c"),
    (("Shift_L", "a"), "shift-a"),
    (("Alt_L", "Shift_R", "z"), "alt-shift-z"),
)
BINDINGS = [
    "bindsym Escape nop escape", "bindsym Return nop return", "bindsym space nop space",
    "bindsym Up nop up", "bindsym KP_3 nop keypad-3", "bindsym F1 nop f1",
    "bindsym Control+c nop control-c", "bindsym Shift+a nop shift-a",
    "bindsym Mod1+Shift+z nop alt-shift-z",
    "bindsym --whole-window button1 nop left-button",
    "bindsym --whole-window button3 nop right-button",
]


def bound(command):
    """An event test: the binding event of the binding that runs command."""
    return lambda event: event.get("binding", {}).get("command") == command


class SessionTest(unittest.TestCase):
    def start_session(self, **options):
        session = wayland_session.WaylandSession(**options)
        self.addCleanup(session.stop)
        return session

    def test_screenshots_show_each_output_at_its_size(self):
        session = self.start_session(width=800, height=600)
        first = session.screenshot()
        self.assertEqual(first.size, (800, 600))
        # Nothing is on the desktop: no bar, no background program, one flat colour but for
        # the pointer's cursor, which screenshots show (in the top left corner here).
        session.pointer.move_to(0, 0)
        self.assertEqual(session.screenshot().colours(0, 40), {wayland_session.EMPTY_DESKTOP})

        second = session.add_output(640, 480)
        report = session.output(second)
        self.assertEqual((report["rect"]["x"], report["rect"]["width"],
                          report["rect"]["height"]), (800, 640, 480))
        self.assertEqual(session.screenshot(second).size, (640, 480))
        self.assertEqual(session.layout_box(), (0, 0, 1440, 600))

    def test_nested_outputs_come_and_go(self):
        session = self.start_session(width=640, height=480, nested=True)
        self.assertEqual(session.first_output, "WL-1")
        second = session.add_output(320, 240)
        self.assertEqual(session.screenshot(second).size, (320, 240))

        session.remove_output(second)
        self.assertEqual([output["name"] for output in session.outputs()], ["WL-1"])
        self.assertEqual(session.screenshot().size, (640, 480))

    def test_keys_reach_the_compositor_through_one_keymap(self):
        session = self.start_session(config=BINDINGS)
        events = session.events("binding")
        for keys, command in KEY_CASES:
            with self.subTest(keys=keys):
                with session.keys.hold(*keys[:-1]):
                    session.keys.tap(keys[-1])
                events.wait_for(bound(f"nop {command}"))

    def test_the_input_client_refuses_what_it_cannot_send(self):
        session = self.start_session()
        for line in ("tap NoSuchKeysym", "tap EuroSign", "key Escape sideways",
                     "button fourth down", "motion 1", "motion_absolute 1 1 0 0", "jump"):
            with self.subTest(line=line), self.assertRaisesRegex(RuntimeError, "error"):
                session._input.send(line)
        session.keys.tap("Escape")  # and it still answers

    def test_the_pointer_moves_between_outputs_and_clicks(self):
        session = self.start_session(width=640, height=480, config=BINDINGS)
        second = session.add_output(640, 480)
        workspaces = session.events("workspace")

        def focused_on(output):
            return lambda event: (event.get("change") == "focus"
                                  and event["current"].get("output") == output)

        # Focus follows the pointer from one output to the next (on an empty desktop the
        # workspace under it): absolute motion there, relative motion back.
        session.pointer.move_to(900, 200)
        workspaces.wait_for(focused_on(second))
        session.pointer.move(-500, 0)
        workspaces.wait_for(focused_on(session.first_output))

        bindings = session.events("binding")
        session.pointer.click("left")
        bindings.wait_for(bound("nop left-button"))
        session.pointer.press("right")
        bindings.wait_for(bound("nop right-button"))
        session.pointer.release("right")

    def test_nothing_outlives_its_session(self):
        for nested in (False, True):
            with self.subTest(nested=nested):
                session = wayland_session.WaylandSession(width=320, height=240, nested=nested)
                try:
                    compositors = [c.process.pid for c in (session.compositor, session.host) if c]
                    runtimes = [c.runtime for c in (session.compositor, session.host) if c]
                    # A program still running, and one that has left its parent.
                    running = session.spawn(["sleep", "600"])
                    session.spawn(["sh", "-c", "sleep 600 &"]).wait()
                finally:
                    session.stop()
                for runtime in runtimes:
                    self.assertEqual(wayland_session._processes_with("XDG_RUNTIME_DIR", runtime),
                                     [])
                self.assertIsNotNone(running.poll())
                for pid in compositors:
                    self.assertFalse(os.path.exists(f"/proc/{pid}"), "a compositor is left")
                self.assertFalse(os.path.exists(session.folder))


if __name__ == "__main__":
    harness.main()
