#!/usr/bin/env python3
"""Host mode's frame pacing and CPU use, a whole-process measurement (not a test):
`python3 bench/host_pacing.py [--bin-dir build/release] [--seconds 60]`.

On a private Xvfb, the plain program draws in a host window of its own (as under the
xscreensaver daemon) twice: with --fps 30, once the pacing has settled (two measured rates in a
row within 30 +- 10), and with no frame-rate flag (the stored default, unthrottled). For each it
reports the frame rates the program measured itself (its window title, every 10 s) and the CPU
time it used over the same span, as a share of one core. Last, how long a SIGTERM takes to end
it (signal sent to exit seen), sent during its first frame and once it has drawn for a while,
and with the host's window destroyed at the same moment, as the daemon does when it deactivates."""

import argparse
import os
import re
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


def next_rate(server, window, previous, timeout=30):
    """Waits for the program's next measured rate (the title changes every 10 s)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        rate = title_of(server, window)
        if rate is not None and rate != previous:
            return rate
        time.sleep(0.2)
    return title_of(server, window)


def measure(server, connection, args, seconds, settle_to=None):
    host = connection.create_host_window(0, 0, 640, 480)
    env = dict(server.env, XSCREENSAVER_WINDOW=hex(host))
    process = subprocess.Popen([harness.program("vantorel-plain"), "--root", *args], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        while window is None:
            window = child_of(server, host)
            time.sleep(0.1)
        rate = next_rate(server, window, None)
        settled_after = 0
        if settle_to is not None:
            in_band = 0
            start = time.time()
            while in_band < 2 and time.time() - start < 180:
                rate = next_rate(server, window, rate)
                in_band = in_band + 1 if rate is not None and abs(rate - settle_to) <= 10 else 0
            settled_after = time.time() - start
        else:
            rate = next_rate(server, window, rate)  # past the first, partial window
        rates = []
        cpu_start, wall_start = cpu_seconds(process.pid), time.time()
        while time.time() - wall_start < seconds:
            rate = next_rate(server, window, rate)
            rates.append(rate)
        cpu = (cpu_seconds(process.pid) - cpu_start) / (time.time() - wall_start)
        return rates, cpu, settled_after
    finally:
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
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    harness.BIN_DIR = os.path.abspath(args.bin_dir)
    server = harness.XServer(640, 480, 24)
    connection = Connection(server.display)
    try:
        paced, paced_cpu, settled = measure(server, connection, ["--fps", "30"], args.seconds, 30)
        free, free_cpu, _ = measure(server, connection, [], args.seconds)
        ends = {(when, leaves): termination_seconds(server, connection, when, leaves, 5)
                for when in ("first frame", "drawing") for leaves in (False, True)}
    finally:
        connection.close()
        server.stop()
    print(f"host mode, --fps 30: settled in {settled:.0f} s; rates over {args.seconds} s: "
          f"{', '.join(f'{r:.1f}' for r in paced)} fps; CPU {paced_cpu * 100:.0f}% of one core")
    print(f"host mode, unthrottled: rates over {args.seconds} s: "
          f"{', '.join(f'{r:.1f}' for r in free)} fps; CPU {free_cpu * 100:.0f}% of one core")
    for (when, leaves), times in ends.items():
        print(f"SIGTERM to exit, {when}{', host window destroyed too' if leaves else ''}: "
              f"median {statistics.median(times) * 1000:.0f} ms, "
              f"longest {max(times) * 1000:.0f} ms of {len(times)}")
    print(f"(the process's CPU time includes the GL driver's worker threads; "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    main()
