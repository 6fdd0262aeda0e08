"""The keyboard controls as a user meets them: real key presses on the show's window reach the
controls through the X server, the window procedure and the frame loop. Ctrl sends planes 1 to
10 off on planned routes, W fires, C cycles the camera, the arrows, Space, A, Z, F and V fly
plane 0; the show keeps running through all of it and still ends cleanly on Escape."""

import time
import unittest

import harness

PROGRAM = "vantorel-plain"


class KeyboardTest(harness.ServerTestCase):
    def hold(self, keys, seconds):
        self.server.xdotool("keydown", *keys)
        time.sleep(seconds)
        self.server.xdotool("keyup", *keys)

    def test_every_control_key_in_a_running_show(self):
        saver = self.start(PROGRAM, "/s")
        window = self.wait_for_show(saver)
        self.server.xdotool("windowfocus", "--sync", str(window))

        self.server.xdotool("key", "ctrl")  # autopilots of planes 1 to 10 on: they plan at once
        for _ in range(3):
            self.server.xdotool("key", "w")  # each shot replaces the last projectile
        for _ in range(7):
            self.server.xdotool("key", "c")
        self.server.xdotool("key", "KP_3")
        self.hold(["Up", "Left"], 1.0)
        self.hold(["Down", "Right", "space"], 0.5)
        self.hold(["a", "f"], 0.5)
        self.hold(["z", "v"], 0.5)
        time.sleep(2.0)  # the autopilots fly their routes meanwhile
        self.server.xdotool("key", "ctrl")  # and off again
        self.server.wait_for_frames(window)  # every key above has been read

        self.assertIsNone(saver.process.poll(), "the show ended on a control key")
        self.assertIn(window, self.server.find_windows("(Start|FPS: .*)"))
        # The last message: the Escape key-down.
        self.assertEqual(saver.hold_key_until_exit(window), 27)
        self.assertNotIn("X error", saver.stderr())


if __name__ == "__main__":
    harness.main()
