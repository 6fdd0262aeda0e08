#!/usr/bin/env python3
"""The Wayland column against X11, a whole-process measurement (not a test):
`python3 bench/wayland_column.py [--bin-dir build/release] [--program vantorel-plain]
[--blocks 4] [--sizes 640x480,1920x1080] [--only 1,2,3]`.

The same program with the same renderer (Mesa's llvmpipe, behind EGL on a private headless sway
and behind GLX on a private Xvfb) is measured from outside, its CPU time read from /proc:

1. The frame's cost: `--window --fps max --camera 3` in a window of the output's (the screen's)
   size, CPU time divided by the frames its title reports (the program's own count, every 10 s);
   X11 and Wayland runs alternate in blocks, so that a change in the machine's load hits both.
2. A saver's run at the default 30 frames a second, on camera 3 throughout: `--saver` on
   Wayland, `--root` in a host's window on Xvfb, alternating; CPU share and frames presented
   (X11: one DAMAGE report per swap; Wayland: wl_surface.commit requests in the compositor's
   protocol log).
3. A surface the compositor stops asking frames of: a `--saver` on an output that is itself a
   window of another compositor, moved to a workspace not shown there (sway 1.7 ignores
   `output * dpms off` on headless and nested outputs), and a `--window` moved to a workspace
   not shown. Its CPU share, the frames it committed and the frame callbacks it got while
   hidden, and that it draws again once shown.

Each figure is the median of its runs with the spread (lowest to highest)."""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
import harness  # noqa: E402
import host_pacing  # noqa: E402
import wayland_session  # noqa: E402
from x11_client import Connection  # noqa: E402

SETTINGS_KEY = "[Software\\ScreenSaverVantorel]"
FPS_TITLE = re.compile(r"FPS: ([\d.]+)")
# The programs' compositor logs each request it receives, so frames are counted on its side.
PROTOCOL_LOG = {"WAYLAND_DEBUG": "server"}
COMMIT = re.compile(r"^\[[\d. ]+\]\s+wl_surface@\d+\.commit\(\)", re.M)
FRAME_ASKED = re.compile(r"^\[[\d. ]+\]\s+wl_surface@\d+\.frame\(new id wl_callback@(\d+)\)")
CALLBACK_DONE = re.compile(r"^\[[\d. ]+\]\s+-> wl_callback@(\d+)\.done\(")
POLL = 0.02
FRAME_COST_LIMIT = 1.05
HIDDEN_CPU_LIMIT = 0.01


class RunFailed(RuntimeError):
    pass


def wait_for(what, predicate, timeout=harness.PATIENCE):
    found = harness.wait_until(predicate, timeout, step=POLL)
    if not found:
        raise RunFailed(f"no {what} within {timeout} s")
    return found


def spread(values, scale=1.0, digits=2):
    return (f"{statistics.median(values) * scale:.{digits}f} "
            f"({min(values) * scale:.{digits}f}-{max(values) * scale:.{digits}f})")


class ProtocolLog:
    """What a compositor started with PROTOCOL_LOG has logged: the commits and the frame
    callbacks answered so far (only the program measured has surfaces then)."""

    def __init__(self, compositor):
        self.path = compositor.log_path

    def counts(self):
        with open(self.path, errors="replace") as log:
            text = log.read()
        asked, answered = set(), 0
        for line in text.splitlines():
            found = FRAME_ASKED.match(line)
            if found:
                asked.add(found.group(1))
                continue
            found = CALLBACK_DONE.match(line)
            if found and found.group(1) in asked:
                asked.discard(found.group(1))  # ids are reused once answered
                answered += 1
        return len(COMMIT.findall(text)), answered


class Desktops:
    """One Xvfb and the sway sessions of one size, started on first use, with a settings folder
    whose stored size is theirs (a `--window` opens at the stored size)."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.settings = tempfile.mkdtemp(prefix="vantorel-bench-settings-")
        os.chmod(self.settings, 0o755)
        os.mkdir(os.path.join(self.settings, "vantorel"), 0o755)
        with open(os.path.join(self.settings, "vantorel", "settings.ini"), "w") as out:
            out.write(f"{SETTINGS_KEY}\nscreenWidth=dword:{width}\nscreenHeight=dword:{height}\n")
        os.chmod(os.path.join(self.settings, "vantorel", "settings.ini"), 0o644)
        self._made = {}

    def _get(self, name, make):
        if name not in self._made:
            self._made[name] = make()
        return self._made[name]

    def x11(self):
        return self._get("x11", lambda: harness.XServer(*self.size, 24))

    def wayland(self):
        return self._get("wayland", lambda: wayland_session.WaylandSession(*self.size))

    def wayland_logged(self):
        return self._get("logged", lambda: wayland_session.WaylandSession(
            *self.size, compositor_env=PROTOCOL_LOG))

    def wayland_nested_logged(self):
        return self._get("nested", lambda: wayland_session.WaylandSession(
            *self.size, nested=True, compositor_env=PROTOCOL_LOG))

    def env(self, backend):
        return {"XDG_CONFIG_HOME": self.settings, "VANTOREL_DISPLAY": backend}

    def stop(self):
        for made in self._made.values():
            made.stop()
        shutil.rmtree(self.settings, ignore_errors=True)


def ended_early(saver):
    if not saver.alive():
        raise RunFailed(f"the program ended ({saver.process.returncode}): {saver.stderr()[-800:]}")


# ---- 1. the frame's cost


def x11_title_reader(server):
    window = wait_for("X11 window titled FPS", lambda: server.find_windows("FPS: .*"))[0]
    return lambda: host_pacing.title_of(server, window)


def wayland_title_reader(session):
    def read():
        for window in session.find_windows("FPS: .*"):
            return float(FPS_TITLE.match(window["name"]).group(1))
        return None
    return read


def frame_cost(desktops, backend, program, program_args, windows):
    """CPU seconds a frame of a `--fps max` run costs the program and its display server, over
    `windows` of the program's 10 s rate windows after its first (the start and warm-up)."""
    env = desktops.env(backend)
    if backend == "x11":
        place = desktops.x11()
        server_pid = place.process.pid
        saver = harness.Saver(place, program, "--window", *program_args, env=env)
    else:
        place = desktops.wayland()
        server_pid = place.compositor.process.pid
        saver = place.run(program, "--window", *program_args, env=env)
    try:
        if backend == "x11":
            read = x11_title_reader(place)
        else:
            window = wait_for("Wayland window titled FPS", lambda: place.find_windows("FPS: .*"))[0]
            if (window["rect"]["width"], window["rect"]["height"]) != desktops.size:
                raise RunFailed(f"the window is {window['rect']['width']}x"
                                f"{window['rect']['height']}")
            read = wayland_title_reader(place)
        # Each rate window's end is seen as a change of title (or, when two windows measured
        # the same rate, as twice the usual gap).
        marks = []  # (time, program CPU, server CPU, rate of the window that just ended)
        last = read()
        deadline = time.monotonic() + 10 * (windows + 3) + harness.PATIENCE
        while len(marks) < windows + 1:
            ended_early(saver)
            if time.monotonic() > deadline:
                raise RunFailed("the title stopped changing")
            time.sleep(POLL)
            rate = read()
            if rate is None or rate == last:
                if marks and time.monotonic() - marks[-1][0] > 10.5 * (windows + 1):
                    raise RunFailed("no new rate in the title")
                continue
            marks.append((time.monotonic(), host_pacing.cpu_seconds(saver.process.pid),
                          host_pacing.cpu_seconds(server_pid), rate))
            last = rate
        frames = 0.0
        for before, after in zip(marks, marks[1:]):
            frames += after[3] * 10 * max(1, round((after[0] - before[0]) / 10))
        return {"program": (marks[-1][1] - marks[0][1]) / frames,
                "server": (marks[-1][2] - marks[0][2]) / frames,
                "fps": frames / (marks[-1][0] - marks[0][0])}
    finally:
        saver.stop()
        saver.stderr_file.close()


def promise_frame_cost(desktops, program, blocks, windows):
    args = ["--fps", "max", "--camera", "3"]
    results = {"x11": [], "wayland": []}
    for block in range(blocks):
        order = ("x11", "wayland") if block % 2 == 0 else ("wayland", "x11")
        for backend in order:
            results[backend].append(frame_cost(desktops, backend, program, args, windows))
    return results


# ---- 2. a saver's run at 30 frames a second

# One camera throughout: the tour's cameras cost differently, and a run's share would depend on
# which of them its seconds fell on.
SAVER_ARGS = ("--camera", "3")


def saver_share_x11(desktops, program, settle, seconds):
    server = desktops.x11()
    connection = Connection(server.display)
    host = connection.create_host_window(0, 0, *desktops.size)
    env = dict(desktops.env("x11"), XSCREENSAVER_WINDOW=hex(host))
    saver = harness.Saver(server, program, "--root", *SAVER_ARGS, env=env)
    counter = None
    try:
        window = wait_for("child window", lambda: host_pacing.child_of(server, host))
        counter = host_pacing.FrameCounter(server.display, window)
        while not counter.frames:
            ended_early(saver)
            counter.poll(time.monotonic() + 0.05)
        counter.poll(time.monotonic() + settle)
        start, cpu = time.monotonic(), host_pacing.cpu_seconds(saver.process.pid)
        counted = len(counter.frames)
        counter.poll(start + seconds)
        ended_early(saver)
        used = host_pacing.cpu_seconds(saver.process.pid) - cpu
        elapsed = time.monotonic() - start
        return {"cpu": used / elapsed, "fps": (len(counter.frames) - counted) / elapsed}
    finally:
        if counter:
            counter.close()
        saver.stop()
        saver.stderr_file.close()
        connection.destroy_window(host)
        connection.close()


def logged_span(saver, log, seconds):
    """The program's CPU share over the next `seconds`, with the commits it made and the frame
    callbacks it got meanwhile, from the compositor's protocol log."""
    start, cpu, (commits, answered) = time.monotonic(), host_pacing.cpu_seconds(
        saver.process.pid), log.counts()
    time.sleep(seconds)
    ended_early(saver)
    used = host_pacing.cpu_seconds(saver.process.pid) - cpu
    elapsed = time.monotonic() - start
    commits_at_end, answered_at_end = log.counts()
    return {"cpu": used / elapsed, "seconds": elapsed, "commits": commits_at_end - commits,
            "callbacks": answered_at_end - answered, "commits_at_end": commits_at_end}


def saver_share_wayland(desktops, program, settle, seconds):
    session = desktops.wayland_logged()
    log = ProtocolLog(session.compositor)
    before, _ = log.counts()
    saver = session.run(program, "--saver", *SAVER_ARGS, env=desktops.env("wayland"))
    try:
        wait_for("frame committed", lambda: ended_early(saver) or log.counts()[0] > before + 1)
        time.sleep(settle)
        span = logged_span(saver, log, seconds)
        return {"cpu": span["cpu"], "fps": span["commits"] / span["seconds"]}
    finally:
        saver.stop()
        saver.stderr_file.close()


def promise_saver_share(desktops, program, blocks, settle, seconds):
    results = {"x11": [], "wayland": []}
    measure = {"x11": saver_share_x11, "wayland": saver_share_wayland}
    for block in range(blocks):
        order = ("x11", "wayland") if block % 2 == 0 else ("wayland", "x11")
        for backend in order:
            results[backend].append(measure[backend](desktops, program, settle, seconds))
    return results


# ---- 3. a surface shown nowhere


def hidden_run(desktops, program, kind, settle, seconds):
    """kind "saver": `--saver` on a nested sway whose output's window in the host sway goes
    to a workspace not shown; kind "window": `--window` moved to a workspace not shown."""
    if kind == "saver":
        session = desktops.wayland_nested_logged()
        target = f'[title="^wlroots - {re.escape(session.first_output)}$"]'
        switch, args = session.host, ["--saver"]
    else:
        session = desktops.wayland_logged()
        target, switch, args = '[app_id="vantorel"]', session.compositor, ["--window"]
    log = ProtocolLog(session.compositor)
    before, _ = log.counts()
    saver = session.run(program, *args, env=desktops.env("wayland"))
    try:
        wait_for("frame committed", lambda: ended_early(saver) or log.counts()[0] > before + 1)
        time.sleep(settle)
        switch.command(f"{target} move container to workspace 2")
        time.sleep(settle)  # it counts as hidden after a second without a frame callback
        span = logged_span(saver, log, seconds)
        switch.command(f"{target} move container to workspace 1")
        time.sleep(settle)
        ended_early(saver)
        shown_again = log.counts()[0] - span["commits_at_end"]
        return {"cpu": span["cpu"], "commits": span["commits"], "callbacks": span["callbacks"],
                "shown_again": shown_again}
    finally:
        saver.stop()
        saver.stderr_file.close()


def promise_hidden(desktops, program, repeats, settle, seconds):
    return {kind: [hidden_run(desktops, program, kind, settle, seconds)
                   for _ in range(repeats)] for kind in ("saver", "window")}


# ---- the report


def verdict(met):
    return "met" if met else "MISSED"


def report_frame_cost(size, results):
    x11, wayland = results["x11"], results["wayland"]
    ratios = [w["program"] / x["program"] for x, w in zip(x11, wayland)]
    print(f"  {size}: X11 {spread([r['program'] for r in x11], 1000)} ms a frame "
          f"({spread([r['fps'] for r in x11], 1, 1)} fps), "
          f"Wayland {spread([r['program'] for r in wayland], 1000)} ms "
          f"({spread([r['fps'] for r in wayland], 1, 1)} fps)")
    print(f"    Wayland / X11, block by block: {spread(ratios, 1, 3)}: "
          f"{verdict(statistics.median(ratios) <= FRAME_COST_LIMIT)} (at most {FRAME_COST_LIMIT})")
    print(f"    the display server's CPU a frame: Xvfb "
          f"{spread([r['server'] for r in x11], 1000)} ms, sway "
          f"{spread([r['server'] for r in wayland], 1000)} ms")
    # Where the frame's copy is done differs: Xvfb copies a frame put through shared memory into
    # its screen, while on Wayland the client copies it into the shared buffer it hands over.
    together = [(w["program"] + w["server"]) / (x["program"] + x["server"])
                for x, w in zip(x11, wayland)]
    print(f"    program and display server together, Wayland / X11: {spread(together, 1, 3)}")


def report_saver_share(size, results):
    x11, wayland = results["x11"], results["wayland"]
    print(f"  {size}: X11 --root {spread([r['cpu'] for r in x11], 100, 1)} % of a core at "
          f"{spread([r['fps'] for r in x11], 1, 1)} fps; Wayland --saver "
          f"{spread([r['cpu'] for r in wayland], 100, 1)} % at "
          f"{spread([r['fps'] for r in wayland], 1, 1)} fps")
    met = statistics.median(r["cpu"] for r in wayland) <= statistics.median(
        r["cpu"] for r in x11)
    print(f"    Wayland / X11: {spread([w['cpu'] / x['cpu'] for x, w in zip(x11, wayland)], 1, 3)}"
          f": {verdict(met)} (at most 1)")


def report_hidden(size, results, seconds):
    for kind, runs in results.items():
        cpu = [r["cpu"] for r in runs]
        drew_nothing = all(r["commits"] == 0 for r in runs)
        print(f"  {size} {'--saver' if kind == 'saver' else '--window'} hidden for {seconds} s: "
              f"CPU {spread(cpu, 100, 2)} % of a core; frames committed "
              f"{[r['commits'] for r in runs]}, frame callbacks got "
              f"{[r['callbacks'] for r in runs]}; frames in the 2 s after "
              f"it shows again {[r['shown_again'] for r in runs]}")
        print(f"    {verdict(drew_nothing and statistics.median(cpu) < HIDDEN_CPU_LIMIT)} "
              f"(nothing drawn, under {HIDDEN_CPU_LIMIT * 100:.0f} % of a core)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--program", default="vantorel-plain")
    parser.add_argument("--blocks", type=int, default=4, help="alternating X11/Wayland blocks")
    parser.add_argument("--windows", type=int, default=1,
                        help="10 s rate windows measured in each frame-cost run")
    parser.add_argument("--seconds", type=int, default=15,
                        help="the span measured in each saver and hidden run")
    parser.add_argument("--sizes", default="640x480,1920x1080")
    parser.add_argument("--only", default="1,2,3", help="which of the three measurements")
    args = parser.parse_args()
    harness.BIN_DIR = os.path.abspath(args.bin_dir)
    only = set(args.only.split(","))
    sizes = [tuple(int(v) for v in size.split("x")) for size in args.sizes.split(",")]
    load_before = os.getloadavg()
    results = {}
    try:
        for size in sizes:
            desktops = Desktops(*size)
            try:
                name = f"{size[0]}x{size[1]}"
                if "1" in only:
                    results[("1", name)] = promise_frame_cost(desktops, args.program,
                                                              args.blocks, args.windows)
                if "2" in only:
                    results[("2", name)] = promise_saver_share(
                        desktops, args.program, max(2, args.blocks - 1), 3, args.seconds)
                if "3" in only:
                    results[("3", name)] = promise_hidden(desktops, args.program, 2, 2,
                                                          args.seconds)
            finally:
                desktops.stop()
    except (RunFailed, RuntimeError, AssertionError) as error:
        print(f"a run failed: {error}", file=sys.stderr)
        return 1
    print(f"{args.program}, Mesa llvmpipe (EGL on a headless sway 1.7, GLX on Xvfb):")
    headings = {"1": "1. a frame's CPU cost, --window --fps max --camera 3 (program's CPU)",
                "2": "2. a saver's CPU share at 30 fps: X11 --root in a host window, "
                     "Wayland --saver",
                "3": "3. a surface the compositor stops asking frames of"}
    for promise in ("1", "2", "3"):
        found = [(name, r) for (p, name), r in results.items() if p == promise]
        if not found:
            continue
        print(headings[promise])
        for name, result in found:
            if promise == "1":
                report_frame_cost(name, result)
            elif promise == "2":
                report_saver_share(name, result)
            else:
                report_hidden(name, result, args.seconds)
    print(f"({os.cpu_count()} cores; load average {load_before[0]:.1f} "
          f"{load_before[1]:.1f} {load_before[2]:.1f} before, "
          f"{' '.join(f'{v:.1f}' for v in os.getloadavg())} after; process CPU includes "
          f"llvmpipe's threads)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
