"""The textured build as a user meets it: its images in data/ and info/ beside the program,
start-up refused with "Initialization Failed." when one of them is missing (and naming a
missing folder), and the plain build needing none of them."""

import os
import shutil
import subprocess
import unittest

import harness


def green_fraction(path, x, y, width, height):
    """The share of a screenshot rectangle's pixels that are clearly green."""
    out = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-fx", "g - r > 0.08 ? 1 : 0", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True, timeout=20).stdout
    return float(out)


class TexturedBuildTest(harness.ServerTestCase):

    def assert_runs_then_quits_on_escape(self, saver, window):
        self.server.wait_for_frames(window)
        self.assertTrue(saver.alive(), saver.stderr())
        self.assertNotIn("Initialization Failed.", saver.stderr())
        code = saver.hold_key_until_exit(window)
        # The exit code is the last message's, whatever that was; a signal would be negative.
        self.assertGreaterEqual(code, 0)
        return window

    def test_missing_image_refuses_to_start(self):
        program = self.install("vantorel-textured", images=True)
        # Never drawn, but part of the set: its absence still stops the start.
        os.remove(os.path.join(os.path.dirname(program), "data", "bb3.gif"))
        saver = self.start(program, "/s")
        try:  # a sanitizer build on a busy machine can take a while to show its first box
            self.server.wait_for_window("OpenGL! ERROR")
        except AssertionError:
            self.fail(f"no box; running: {saver.alive()}; stderr: {saver.stderr()}")
        self.server.screenshot(self.artifact(f"textured-missing-image-{harness.COLUMN}.png"))
        self.assertEqual(self.wait_for_exit(saver, ("OpenGL! ERROR",)), 0)
        self.assertIn("OpenGL! ERROR", saver.stderr())
        self.assertIn("Initialization Failed.", saver.stderr())
        self.assertEqual(self.server.find_windows("(Start|FPS: .*)"), [])

    def test_a_missing_folder_is_named(self):
        for folder in ("data", "info"):
            with self.subTest(folder=folder):
                program = self.install("vantorel-textured", images=True)
                shutil.rmtree(os.path.join(os.path.dirname(program), folder))
                saver = self.start(program, "/s")
                self.server.wait_for_window("OpenGL! ERROR")
                self.server.screenshot(
                    self.artifact(f"textured-missing-{folder}-{harness.COLUMN}.png"))
                self.assertEqual(self.wait_for_exit(saver, ("OpenGL! ERROR",)), 0)
                # The box's first line stays; the next says which folder, by its full path.
                install_folder = os.path.basename(os.path.dirname(program))
                self.assertRegex(saver.stderr(),
                                 rf"OpenGL! ERROR: Initialization Failed\.\nThe folder \S*"
                                 rf"{install_folder}[\\/]{folder} is missing")

    def test_starts_with_all_images(self):
        program = self.install("vantorel-textured", images=True)
        saver = self.start(program, "/s")
        window = self.wait_for_show(saver)
        shot = self.server.screenshot(self.artifact(f"textured-show-{harness.COLUMN}.png"), window)
        # Below the planes the follow camera sees only the ground: in this build the map, whose
        # plots there are lawns (untextured it would be white, without the set black).
        self.assertGreater(green_fraction(shot, 0, 280, 640, 130), 0.3)
        self.assert_runs_then_quits_on_escape(saver, window)

    def peak_until_drawn(self, program):
        """The show's peak resident memory in KiB up to its first presented frame."""
        saver = self.start(program, "/s")
        self.server.wait_until_drawn(self.wait_for_show(saver))
        peak = harness.peak_memory_kib("vantorel-textured")
        saver.stop()
        return peak

    def test_an_animated_gif_costs_its_first_frame_only(self):
        # The first frame is the picture; the others must be neither decoded nor kept (OLE
        # did both: 1000 frames of 512 x 512 cost the show under Wine 220 MB more).
        shipped = self.peak_until_drawn(self.install("vantorel-textured", images=True))
        program = self.install("vantorel-textured", images=True)
        with open(os.path.join(os.path.dirname(program), "data", "bb3.gif"), "wb") as f:
            f.write(harness.animated_gif(2000, 512, 512))
        animated = self.peak_until_drawn(program)
        self.assertLess(animated - shipped, 100 * 1024, (shipped, animated))

    def test_plain_build_needs_no_image_folders(self):
        program = self.install("vantorel-plain")
        saver = self.start(program, "/s")
        self.assert_runs_then_quits_on_escape(saver, self.wait_for_show(saver))


if __name__ == "__main__":
    harness.main()
