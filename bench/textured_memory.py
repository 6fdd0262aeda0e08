"""Whole-process measurement: the textured show's peak resident memory (VmHWM) up to its first
presented frame, with the images it ships and with the costliest set of images it accepts:
every JPEG of the set replaced by a 7680 x 4320 picture (an 8K screen) and the GIF by an
8192 x 4096 one (harness.largest_pictures), each within the 2^25-pixel limit.

    python3 bench/textured_memory.py --bin-dir build/release
    python3 bench/textured_memory.py --bin-dir build/windows --program-column windows
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "integration"))
import harness  # noqa: E402


def install(folder, replacements):
    """The textured program and its image folders in folder, with images replaced."""
    name = "vantorel-textured.scr" if harness.WINDOWS else "vantorel-textured"
    shutil.copy2(os.path.join(harness.BIN_DIR, name), folder)
    if not harness.WINDOWS:
        shutil.copy2(os.path.join(harness.BIN_DIR, "vantorel-gtk.so"), folder)
    for sub in ("data", "info"):
        shutil.copytree(os.path.join(harness.BIN_DIR, sub), os.path.join(folder, sub))
    for relative, contents in replacements.items():
        with open(os.path.join(folder, relative), "wb") as f:
            f.write(contents)
    return os.path.join(folder, name)


def measure(program):
    """Peak resident memory in KiB of the show up to its first presented frame."""
    server = harness.XServer(640, 480, 24)
    process = None
    try:
        if harness.WINDOWS:
            harness.wine(server, "reg", "delete", harness.WINE_SETTINGS_KEY, "/f")
        process = subprocess.Popen(harness.launch_command(program, "/s"), env=server.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = server.wait_for_window("FPS: .*", timeout=600)
        server.wait_until_drawn(window, timeout=600)
        return harness.peak_memory_kib("vantorel-textured")
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        server.stop()


def main():
    harness.parse_args()
    harness.WINE_START_ALLOWANCE = 60 if harness.WINDOWS else 0
    work = tempfile.mkdtemp(prefix="vantorel-memory-")
    try:
        jpeg, gif = harness.largest_pictures()
        shipped = install(tempfile.mkdtemp(dir=work), {})
        largest = install(tempfile.mkdtemp(dir=work),
                          {**{path: jpeg for path in harness.SET_JPEGS}, harness.SET_GIF: gif})
        for label, program in (("shipped images", shipped), ("largest accepted images", largest)):
            print(f"{harness.COLUMN}: {label}: peak {measure(program) / 1024:.0f} MiB", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
