"""Whole-process benchmark: the plain show at 640 x 480 (autopilots off, as it starts), the
Linux build against the Windows build's .scr under Wine, side by side in one run, each on a
private Xvfb with the same Mesa. Reports the time from start to the first frame (the title
turns to "FPS: 0.1" in the first frame) and the frame rate the show itself measures and shows
in its title over its second full 10-second window.

    python3 bench/show_rate_wine.py --linux-bin-dir build/release --windows-bin-dir build/windows

With --before-windows-bin-dir DIR (an earlier build's .scr files) that build joins the
alternation as a third column, for the .scr's frame rate before and after a change.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "integration"))
import harness  # noqa: E402

FIRST_FRAME_TITLE = "FPS: 0.1"


def set_column(column, bin_dir):
    harness.BIN_DIR = os.path.abspath(bin_dir)
    harness.COLUMN = column
    harness.WINDOWS = column == "windows"
    harness.WINE_START_ALLOWANCE = 60 if harness.WINDOWS else 0


def title_of(server, window):
    return server.run("xdotool", "getwindowname", str(window), check=False).strip()


def measure(column, bin_dir, rounds):
    """(seconds to the first frame, frames per second) of one run per round."""
    set_column(column, bin_dir)
    results = []
    for _ in range(rounds):
        server = harness.XServer(640, 480, 24)
        saver = None
        try:
            if harness.WINDOWS:  # the prefix's server and desktop up before the clock starts
                harness.wine(server, "reg", "delete", harness.WINE_SETTINGS_KEY, "/f")
            start = time.monotonic()
            saver = harness.Saver(server, "vantorel-plain", "/s")
            window = server.wait_for_window(re.escape(FIRST_FRAME_TITLE), timeout=60)
            first_frame = time.monotonic() - start
            # The title changes every 10 s: the first change measures the start-up's window,
            # the second a steady one.
            titles = [FIRST_FRAME_TITLE]
            deadline = time.monotonic() + 60
            while len(titles) < 3 and time.monotonic() < deadline:
                title = title_of(server, window)
                if title.startswith("FPS: ") and title != titles[-1]:
                    titles.append(title)
                time.sleep(0.2)
            if len(titles) < 3:
                raise RuntimeError(f"{column}: the frame rate title stopped at {titles}")
            results.append((first_frame, float(titles[2].split()[1])))
        finally:
            if saver:
                saver.stop()
                saver.stderr_file.close()
            server.stop()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux-bin-dir", required=True)
    parser.add_argument("--windows-bin-dir", required=True)
    parser.add_argument("--before-windows-bin-dir")
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    columns = [("linux", args.linux_bin_dir, "vantorel-plain (Linux)"),
               ("windows", args.windows_bin_dir, "vantorel-plain.scr (Wine)")]
    if args.before_windows_bin_dir:
        columns.append(("before", args.before_windows_bin_dir, "vantorel-plain.scr before"))

    set_column("windows", args.windows_bin_dir)
    harness.wine_prefix()
    rows = {}
    # Alternated, so that a change in the machine's load falls on every column alike.
    for _ in range(args.rounds):
        for column, bin_dir, _ in columns:
            program_column = "linux" if column == "linux" else "windows"
            rows.setdefault(column, []).extend(measure(program_column, bin_dir, 1))

    print(f"{'program':<28}{'first frame (s)':>18}{'frames/s (10 s)':>18}")
    for column, _, label in columns:
        for first_frame, fps in rows[column]:
            print(f"{label:<28}{first_frame:>18.2f}{fps:>18.1f}")
    best = {column: max(fps for _, fps in rows[column]) for column in rows}
    print(f"Windows build / Linux build, best rates: {best['windows'] / best['linux']:.2f}")
    if "before" in rows:
        print(f"Windows build after / before, best rates: {best['windows'] / best['before']:.2f}")


if __name__ == "__main__":
    main()
