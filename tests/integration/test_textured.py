"""The textured build as a user meets it: its images in data/ and info/ beside the program,
start-up refused with "Initialization Failed." when one of them is missing (and naming a
missing folder), the decoded pictures it keeps trusted only in folders of the user's own, and
the plain build needing none of them."""

import os
import re
import shutil
import struct
import subprocess
import unittest

import harness

UNTRUSTED = "the pictures are decoded, not taken from it"


def magenta_fraction(path):
    """The share of a screenshot's pixels that are clearly magenta."""
    out = subprocess.run(["convert", path, "-fx", "r > 0.7 && g < 0.3 && b > 0.7 ? 1 : 0",
                          "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True, check=True, timeout=20).stdout
    return float(out)


def planted_entry(picture):
    """(file name, bytes): a decoded-picture cache entry that stands for the picture file's
    bytes, as anyone can make it from the shipped files, holding 2 x 2 magenta pixels."""
    with open(picture, "rb") as f:
        data = f.read()
    digest = 0xcbf29ce484222325  # 64-bit FNV-1a of the file's bytes names and marks the entry
    for byte in data:
        digest = ((digest ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    header = b"VNTRPX01" + struct.pack("<QQIIII", len(data), digest, 2, 2, 3, 0)
    return f"{digest:016x}", header + bytes([255, 0, 255]) * 4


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
        self.assertGreater(harness.green_fraction(shot, 0, 280, 640, 130), 0.3)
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

    @harness.only_in("linux", "the decoded pictures are kept on Linux only")
    def test_pictures_are_taken_from_the_cache_only_in_the_users_private_folders(self):
        """Entries planted for the shipped JPEGs and GIF draw magenta where they are taken
        from the cache. In folders someone else can write to they must not be: the pictures
        are decoded, and standard error says why once."""
        program = self.install("vantorel-textured", images=True)
        folder = os.path.dirname(program)
        entries = [planted_entry(os.path.join(folder, picture))
                   for picture in harness.SET_JPEGS + (harness.SET_GIF,)]
        others = 65534

        def chmod(relative, mode):
            return lambda cache: os.chmod(os.path.join(cache, relative), mode)

        def links_to_entries_elsewhere(cache):
            elsewhere = os.path.join(self.home, "elsewhere")
            os.rename(os.path.join(cache, "vantorel", "pictures"), elsewhere)
            os.mkdir(os.path.join(cache, "vantorel", "pictures"), 0o700)
            for name, _ in entries:
                os.symlink(os.path.join(elsewhere, name),
                           os.path.join(cache, "vantorel", "pictures", name))

        # (what is done to the private cache the entries are planted in, whether they are drawn,
        # whether standard error says the cache is passed over)
        cases = {
            "the user's own folders, private": (None, True, False),
            "pictures/ writable by the group": (chmod("vantorel/pictures", 0o770), False, True),
            "pictures/ writable by anyone, sticky as /tmp":
                (chmod("vantorel/pictures", 0o1777), False, True),
            "vantorel/ writable by anyone": (chmod("vantorel", 0o777), False, True),
            "pictures/ another user's": (
                lambda cache: os.chown(os.path.join(cache, "vantorel", "pictures"), others, -1),
                False, True),
            "entries that are links to entries elsewhere":
                (links_to_entries_elsewhere, False, False),
        }
        for name, (change, drawn, said) in cases.items():
            if "another user" in name and os.geteuid() != 0:
                continue  # only root can give a folder away
            with self.subTest(name):
                slug = re.sub(r"\W+", "-", name)
                cache = os.path.join(self.home, slug)
                pictures = os.path.join(cache, "vantorel", "pictures")
                os.makedirs(pictures, mode=0o700)
                os.chmod(os.path.join(cache, "vantorel"), 0o700)
                for entry, contents in entries:
                    with open(os.path.join(pictures, entry), "wb") as f:
                        f.write(contents)
                if change:
                    change(cache)
                saver = self.start(program, "/s", env={"XDG_CACHE_HOME": cache})
                window = self.wait_for_show(saver)
                self.server.wait_for_frames(window)
                shot = self.server.screenshot(
                    self.artifact(f"textured-cache-{slug}.png"), window)
                saver.stop()
                magenta = magenta_fraction(shot)
                if drawn:
                    self.assertGreater(magenta, 0.005, "the planted pixels are drawn")
                else:
                    self.assertEqual(magenta, 0.0)
                self.assertEqual(saver.stderr().count(UNTRUSTED), 1 if said else 0,
                                 saver.stderr())

    def test_plain_build_needs_no_image_folders(self):
        program = self.install("vantorel-plain")
        saver = self.start(program, "/s")
        self.assert_runs_then_quits_on_escape(saver, self.wait_for_show(saver))


if __name__ == "__main__":
    harness.main()
