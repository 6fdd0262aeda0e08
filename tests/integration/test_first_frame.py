"""The first frame each program presents in show mode, pixel for pixel as it has been drawn
since its references were made: start-up work (vertex formats shared between draws, pictures
read back from the cache a first start filled) must not change a pixel of it. The frame is caught by the
start-up benchmarks' probe, preloaded into the program, which reads the back buffer at the
first swap and ends the program; the probe also pins the time the scene is seeded with."""

import os
import subprocess
import unittest

import harness

REFERENCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
# The seconds the scene's random sequence is seeded with while the references were made.
SEED_TIME = "1000000000"


def ppm_bytes(path):
    """A picture's pixels as a binary PPM (header and RGB rows, top row first)."""
    return subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=30).stdout


@harness.only_in("linux", "the probe is preloaded into a Linux program")
class FirstFrameTest(harness.ServerTestCase):

    def test_each_programs_first_frame_matches_its_reference(self):
        probe = os.path.join(harness.BIN_DIR, "bench", "libfirst-frame-probe.so")
        if not os.path.exists(probe):
            self.skipTest("no first-frame probe in this build (built with the benchmarks)")
        # The first start finds no caches; the second finds what the first left (the decoded
        # pictures, Mesa's shaders) and must draw the same frame from them.
        for name in ("vantorel-plain", "vantorel-textured"):
            for start in ("first", "second"):
                with self.subTest(program=name, start=start):
                    captured = self.artifact(f"first-frame-{name}-{start}.ppm")
                    if os.path.exists(captured):
                        os.remove(captured)
                    saver = self.start(name, "/s", env={
                        "LD_PRELOAD": probe,
                        "VANTOREL_FIXED_TIME": SEED_TIME,
                        "VANTOREL_FIRST_FRAME_PIXELS": captured,
                    })
                    self.assertEqual(saver.wait(), 0, saver.stderr())
                    self.assertTrue(os.path.exists(captured), saver.stderr())
                    reference = os.path.join(REFERENCES, f"first_frame_{name.split('-')[1]}.png")
                    # Both through the same conversion, so only the pixels can differ.
                    self.assertTrue(ppm_bytes(captured) == ppm_bytes(reference),
                                    f"{captured} differs from {reference}")
        self.assertTrue(os.listdir(os.path.join(self.home, "cache", "vantorel", "pictures")))


if __name__ == "__main__":
    harness.main()
