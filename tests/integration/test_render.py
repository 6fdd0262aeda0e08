"""The show as a user sees it: the city drawn in each of the five camera modes (C cycles
them), the overlay lines in the lower left and the frame rate in the title."""

import subprocess
import time
import unittest

import harness


def read_ppm(png_path):
    """(width, height, rgb bytes top row first) of a screenshot, through ImageMagick."""
    data = subprocess.run(["convert", png_path, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    fields = []
    position = 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    position += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position:position + width * height * 3]


class Picture:
    def __init__(self, path):
        self.width, self.height, self.rgb = read_ppm(path)

    def count(self, match, region=None):
        """Pixels whose (r, g, b) satisfies match, optionally within (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = region or (0, 0, self.width, self.height)
        n = 0
        for y in range(y0, y1):
            row = y * self.width * 3
            for x in range(x0, x1):
                i = row + x * 3
                if match(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    n += 1
        return n


def overlay_olive(r, g, b):
    return 75 <= r <= 78 and r == g and b == 0


def grid_green(r, g, b):  # the grid lines' (0.2, 0.4, 0.3)
    return abs(r - 51) <= 1 and abs(g - 102) <= 1 and abs(b - 76) <= 1


def lit(r, g, b):
    return r or g or b


def changed_fraction(a, b):
    """The share of pixels (every 5th) that differ clearly between two pictures."""
    changed = total = 0
    for i in range(0, len(a.rgb), 15):
        total += 1
        if max(abs(a.rgb[i + k] - b.rgb[i + k]) for k in range(3)) > 40:
            changed += 1
    return changed / total


class ShowDrawsTheCity(harness.ServerTestCase):
    def test_five_camera_modes(self):
        saver = self.start("vantorel-plain", "/s")
        window = self.wait_for_show(saver)
        self.server.xdotool("windowfocus", "--sync", str(window))
        time.sleep(3.0)  # the planes settle toward their hover height

        # Two pictures in each mode, half a second apart, then C: modes 1 to 5, then 1 again.
        pairs = []
        for step in range(6):
            mode = step % 5 + 1
            pair = []
            for take in "ab":
                name = f"render_camera_{step + 1}{take}_mode_{mode}.png"
                pair.append(Picture(self.server.screenshot(self.artifact(name), window)))
                time.sleep(0.5)
            pairs.append(pair)
            picture = pair[0]
            w, h = picture.width, picture.height
            with self.subTest(mode=mode):
                # The overlay: olive text in the lower left quarter, not in the upper half. A
                # shaded face of the scene can hit the olive now and then, in a few pixels.
                lower_left = (0, h * 3 // 4, w // 2, h)
                text = picture.count(overlay_olive, lower_left)
                self.assertGreater(text, 300)
                self.assertLess(picture.count(overlay_olive, (0, 0, w, h // 2)), text // 20)
                # The scene: plenty of lit pixels above the overlay.
                self.assertGreater(picture.count(lit, (0, 0, w, h * 3 // 4)), w * h // 20)
            self.server.xdotool("key", "--window", str(window), "c")
            self.server.wait_for_frames(window)  # the press has been read and drawn
        self.assertTrue(saver.alive(), saver.stderr())

        # Each press of C changed the picture far more than half a second of flight did.
        for step in range(5):
            with self.subTest(press=step + 1):
                by_time = max(changed_fraction(*pairs[step]), changed_fraction(*pairs[step + 1]))
                by_press = changed_fraction(pairs[step][1], pairs[step + 1][0])
                self.assertGreater(by_press, 2 * by_time)
        # Five presses brought the first camera back: closer to mode 1 than any other mode.
        back = changed_fraction(pairs[0][0], pairs[5][0])
        for step in range(1, 5):
            self.assertLess(back, changed_fraction(pairs[0][0], pairs[step][0]), f"mode {step + 1}")
        # The high fixed camera (mode 3) looks down on the ground grid.
        self.assertGreater(pairs[2][0].count(grid_green), 500)

        # The last message: the Escape key-down.
        self.assertEqual(saver.hold_key_until_exit(window), 27)


def ink_bands(picture, match, region):
    """The runs of rows in region (x0, y0, x1, y1) that hold at least 3 pixels matching match,
    top first, each as (first row, last row, the count per row, the set of columns with ink)."""
    x0, y0, x1, y1 = region
    bands, current = [], None
    for y in range(y0, y1):
        row = y * picture.width * 3
        columns = {x for x in range(x0, x1) if match(*picture.rgb[row + x * 3:row + x * 3 + 3])}
        if len(columns) >= 3:
            if current is None:
                current = [y, y, [], set()]
                bands.append(current)
            current[1] = y
            current[2].append(len(columns))
            current[3] |= columns
        else:
            current = None
    return bands


def wide_gaps(columns, width=4):
    """How many runs of at least width columns without ink lie between the first and the last
    column with ink."""
    gaps, run = 0, 0
    for x in range(min(columns), max(columns) + 1):
        if x in columns:
            gaps += run >= width
            run = 0
        else:
            run += 1
    return gaps


class OverlayText(harness.ServerTestCase):
    def test_the_lines_keep_their_spaces_and_descenders(self):
        """The three overlay lines as a reader sees them, measured the same way on both builds
        (whose glyphs may differ by a pixel here and there): between words a space leaves a gap
        of at least 4 empty columns, where letters of a word leave at most 2; the tails of g, p
        and the brackets reach three rows below the baseline of the first line."""
        saver = self.start("vantorel-plain", "/s")
        window = self.wait_for_show(saver)
        self.server.wait_for_frames(window)  # from the second frame on the text is olive
        path = self.server.screenshot(self.artifact(f"overlay-{harness.COLUMN}.png"), window)
        subprocess.run(["convert", path, "-crop", "560x44+40+416", "+repage", "-scale", "200%",
                        self.artifact(f"overlay_text-{harness.COLUMN}.png")], check=True)
        picture = Picture(path)
        w, h = picture.width, picture.height
        bands = ink_bands(picture, overlay_olive, (0, h * 3 // 4, w, h))
        self.assertEqual(len(bands), 3, [(b[0], b[1]) for b in bands])
        # Top to bottom: "sleepTime:[..]fpsNow[..],...,Sensing1[..]" without a space,
        # "BALLV: velx:[..], vely:[..], velz:[..], desiredZ:[..]" with four,
        # "BALL : posx:[..], posy:[..], posz:[..], zforce:[..], zinc:[..]" with six.
        self.assertEqual([wide_gaps(band[3]) for band in bands], [0, 4, 6])
        # The first line's baseline: its lowest row with ink across most of the line; below
        # it only the descenders.
        counts = bands[0][2]
        baseline = max(i for i, n in enumerate(counts) if n >= max(counts) * 0.4)
        self.assertEqual(len(counts) - 1 - baseline, 3, counts)
        self.assertEqual(saver.hold_key_until_exit(window), 27)


if __name__ == "__main__":
    harness.main()
