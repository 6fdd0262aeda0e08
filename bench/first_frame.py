#!/usr/bin/env python3
"""Time from process start to the first presented frame of the plain show, on a private X
server. A small preloaded library notes the monotonic clock when the first buffer swap
returns; the start is taken just before the process is spawned.

usage: bench/first_frame.py --bin-dir build/release [--runs 15]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "integration"))
import harness  # noqa: E402

SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
typedef void (*Swap)(void*, unsigned long);
static int done;
void glXSwapBuffers(void* display, unsigned long drawable) {
  static Swap real;
  if (!real) real = (Swap)dlsym(RTLD_NEXT, "glXSwapBuffers");
  real(display, drawable);
  if (!done) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = getenv("FIRST_FRAME_FILE");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (f) {
      fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fclose(f);
    }
    done = 1;
  }
}
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.bin_dir), "vantorel-plain")

    work = tempfile.mkdtemp(prefix="first-frame-")
    shim_c = os.path.join(work, "shim.c")
    shim_so = os.path.join(work, "shim.so")
    with open(shim_c, "w") as f:
        f.write(SHIM)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", shim_c, "-o", shim_so, "-ldl"], check=True)

    server = harness.XServer(640, 480, 24)
    env = dict(server.env, LD_PRELOAD=shim_so, HOME=work, XDG_CONFIG_HOME=work)
    times = []
    try:
        for run in range(args.runs):
            stamp = os.path.join(work, f"stamp{run}")
            env["FIRST_FRAME_FILE"] = stamp
            start = time.monotonic_ns()
            process = subprocess.Popen([program, "/s"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            deadline = time.time() + 20
            while not os.path.exists(stamp) and time.time() < deadline:
                time.sleep(0.002)
            time.sleep(0.01)
            process.terminate()
            process.wait(timeout=10)
            with open(stamp) as f:
                times.append((int(f.read()) - start) / 1e6)
    finally:
        server.stop()
    times.sort()
    print(f"first presented frame after process start, {len(times)} runs: "
          f"median {statistics.median(times):.1f} ms, min {times[0]:.1f} ms, "
          f"max {times[-1]:.1f} ms (target <= 150 ms)")


if __name__ == "__main__":
    main()
