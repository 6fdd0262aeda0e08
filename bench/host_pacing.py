#!/usr/bin/env python3
"""Host mode's frame pacing and CPU use, a whole-process measurement (not a test):
`python3 bench/host_pacing.py [--bin-dir build/release] [--size 1280x800] [--seconds 60]`.

On a private Xvfb, the plain program draws in a host window of its own (as under the
xscreensaver daemon), once for each rate the settings form offers that matters here: the form
left as it is (no --fps: 30 frames a second), --fps 30, and --fps max (flat out). For each it
reports, over its first 15 s and over 15 s after a minute, the frames it presented (counted
from outside, one X damage report per swap), the slowest and fastest whole second after the
first one, and the CPU time it used as a share of one core; and the rates the program measured
itself (its window title, every 10 s). Last, how long a SIGTERM takes to end it (signal sent to
exit seen), sent during its first frame and once it has drawn for a while, and with the host's
window destroyed at the same moment, as the daemon does when it deactivates."""

import argparse
import ctypes
import ctypes.util
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
import harness  # noqa: E402
from x11_client import Connection  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def title_of(server, window):
    out = server.run("xprop", "-id", str(window), "WM_NAME", check=False)
    found = re.search(r'"FPS: ([\d.]+)"', out)
    return float(found.group(1)) if found else None


def child_of(server, host):
    out = server.run("xwininfo", "-children", "-id", str(host), check=False)
    found = re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M)
    return int(found[0], 16) if found else None


class FrameCounter:
    """Counts a window's presented frames from outside: the X server reports each request that
    draws into the window (DAMAGE extension, raw rectangles); a swap is one such request."""

    _x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    _damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    _x11.XOpenDisplay.restype = ctypes.c_void_p
    _x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    _x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    _x11.XPending.argtypes = [ctypes.c_void_p]
    _x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    _x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    _x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    _damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
    _damage.XDamageCreate.restype = ctypes.c_ulong
    _damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    _RAW_RECTANGLES = 0
    _MORE_OFFSET = 52  # XDamageNotifyEvent.more on LP64

    def __init__(self, display, window):
        self.handle = self._x11.XOpenDisplay(display.encode())
        base, error = ctypes.c_int(), ctypes.c_int()
        if not self._damage.XDamageQueryExtension(self.handle, ctypes.byref(base),
                                                  ctypes.byref(error)):
            raise RuntimeError("no DAMAGE extension")
        self.notify = base.value  # XDamageNotify is the extension's first event
        self._damage.XDamageCreate(self.handle, window, self._RAW_RECTANGLES)
        self._x11.XSync(self.handle, 0)
        self.event = ctypes.create_string_buffer(192)
        self.frames = []  # the time of each presented frame

    def poll(self, until):
        """Collects frames until the time `until` (time.monotonic())."""
        fd = self._x11.XConnectionNumber(self.handle)
        while time.monotonic() < until:
            if not self._x11.XPending(self.handle):
                select.select([fd], [], [], max(0.0, min(0.05, until - time.monotonic())))
                continue
            self._x11.XNextEvent(self.handle, self.event)
            kind = ctypes.c_int.from_buffer(self.event).value & 0x7F
            more = ctypes.c_int.from_buffer(self.event, self._MORE_OFFSET).value
            if kind == self.notify and not more:
                self.frames.append(time.monotonic())

    def close(self):
        self._x11.XCloseDisplay(self.handle)


def span(frames, cpu, start, end):
    """Frames per second, slowest and fastest whole second, CPU share over [start, end)."""
    inside = [t for t in frames if start <= t < end]
    seconds = [sum(1 for t in inside if start + i <= t < start + i + 1)
               for i in range(int(end - start))]
    later = seconds[1:] if start == frames[0] else seconds
    return {"fps": len(inside) / (end - start), "slowest": min(later), "fastest": max(later),
            "cpu": (cpu[end] - cpu[start]) / (end - start)}


def measure(server, connection, size, args, seconds):
    """Runs the program in a host window; the figures of its first 15 s and of 15 s after
    `seconds`, and the rates it measured itself."""
    width, height = size
    host = connection.create_host_window(0, 0, width, height)
    env = dict(server.env, XSCREENSAVER_WINDOW=hex(host))
    process = subprocess.Popen([harness.program("vantorel-plain"), "--root", *args], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    counter = None
    try:
        window = None
        while window is None:
            window = child_of(server, host)
            time.sleep(0.01)
        counter = FrameCounter(server.display, window)
        while not counter.frames:
            counter.poll(time.monotonic() + 0.05)
        start = counter.frames[0]
        marks = {}  # time -> CPU seconds used by then
        for mark in (start, start + 15, start + seconds, start + seconds + 15):
            counter.poll(mark)
            marks[mark] = cpu_seconds(process.pid)
        titles = title_of(server, window)
        return {"first": span(counter.frames, marks, start, start + 15),
                "later": span(counter.frames, marks, start + seconds, start + seconds + 15),
                "title": titles}
    finally:
        if counter:
            counter.close()
        process.terminate()
        process.wait(timeout=10)
        connection.destroy_window(host)


def termination_seconds(server, connection, when, host_leaves, repeats):
    """Seconds from SIGTERM to the program's exit, one per run."""
    times = []
    for _ in range(repeats):
        host = connection.create_host_window(0, 0, 640, 480)
        env = dict(server.env, XSCREENSAVER_WINDOW=hex(host))
        process = subprocess.Popen([harness.program("vantorel-plain"), "--root"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = None
        while window is None or title_of(server, window) is None:
            window = child_of(server, host)
            time.sleep(0.01)
        if when == "drawing":
            time.sleep(3)
        start = time.perf_counter()
        process.send_signal(signal.SIGTERM)
        if host_leaves:
            connection.destroy_window(host)
        process.wait(timeout=60)
        times.append(time.perf_counter() - start)
        if not host_leaves:
            connection.destroy_window(host)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--size", default="1280x800", help="the host window's size")
    parser.add_argument("--seconds", type=int, default=60,
                        help="when the later 15 s span starts")
    args = parser.parse_args()
    harness.BIN_DIR = os.path.abspath(args.bin_dir)
    size = tuple(int(v) for v in args.size.split("x"))
    server = harness.XServer(*size, 24)
    connection = Connection(server.display)
    runs = {"form left as it is (no --fps)": [], "--fps 30": ["--fps", "30"],
            "--fps max": ["--fps", "max"]}
    try:
        results = {name: measure(server, connection, size, run_args, args.seconds)
                   for name, run_args in runs.items()}
        ends = {(when, leaves): termination_seconds(server, connection, when, leaves, 5)
                for when in ("first frame", "drawing") for leaves in (False, True)}
    finally:
        connection.close()
        server.stop()
    print(f"host mode, plain program, {args.size} host window:")
    for name, result in results.items():
        for key, label in (("first", "first 15 s"), ("later", f"{args.seconds}-{args.seconds + 15} s")):
            r = result[key]
            print(f"  {name:32} {label:9}: {r['fps']:6.1f} fps (whole seconds "
                  f"{r['slowest']}-{r['fastest']}), CPU {r['cpu'] * 100:3.0f}% of one core")
        print(f"  {name:32} its own title at the end: FPS {result['title']}")
    for (when, leaves), times in ends.items():
        print(f"SIGTERM to exit, {when}{', host window destroyed too' if leaves else ''}: "
              f"median {statistics.median(times) * 1000:.0f} ms, "
              f"longest {max(times) * 1000:.0f} ms of {len(times)}")
    print(f"(the process's CPU time includes the GL driver's worker threads; "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
