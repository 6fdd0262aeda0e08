"""Integration-test support: a private Xvfb per test, the saver's programs, xdotool and
screenshots. Each test script is a unittest module that ctest runs with --bin-dir."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BIN_DIR = None


def parse_args():
    """Reads --bin-dir and leaves the rest to unittest."""
    global BIN_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--bin-dir", required=True)
    known, rest = parser.parse_known_args()
    BIN_DIR = os.path.abspath(known.bin_dir)
    return [sys.argv[0]] + rest


def main():
    argv = parse_args()
    unittest.main(argv=argv, verbosity=2)


def program(name):
    return os.path.join(BIN_DIR, name)


class XServer:
    """A private Xvfb on a free display number, ended on stop()."""

    def __init__(self, width=640, height=480, depth=24):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{width}x{height}x{depth}", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, NO_AT_BRIDGE="1")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def run(self, *command, timeout=10, check=True):
        """Runs a helper command (xdotool, xwininfo, ...) on this display; returns stdout."""
        result = subprocess.run(list(command), env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} failed: {result.stderr}")
        return result.stdout

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *args, check=check)

    def find_windows(self, name):
        out = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False)
        return [int(w) for w in out.split()]

    def wait_for_window(self, name, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.find_windows(name)
            if found:
                return found[0]
            time.sleep(0.1)
        raise AssertionError(f"no window named {name!r} appeared")

    def geometry(self, window):
        """(x, y, width, height) of a window, from xwininfo."""
        out = self.run("xwininfo", "-id", str(window))
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def screenshot(self, path, window="root"):
        self.run("import", "-window", str(window), path, timeout=20)
        return path


class Saver:
    """One run of a saver program on an XServer; output is captured."""

    def __init__(self, server, name, *args, env=None, cwd=None):
        self.server = server
        full_env = dict(server.env)
        if env:
            full_env.update(env)
        self.stderr_file = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program(name), *args], env=full_env, cwd=cwd,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr_file)

    def wait(self, timeout=10):
        return self.process.wait(timeout=timeout)

    def alive(self):
        return self.process.poll() is None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class ServerTestCase(unittest.TestCase):
    """A test case with a fresh private X server (640 x 480 unless SCREEN says otherwise) and a
    private settings folder, both removed afterwards."""

    SCREEN = (640, 480, 24)

    def setUp(self):
        self.server = XServer(*self.SCREEN)
        self.addCleanup(self.server.stop)
        self.home = tempfile.mkdtemp(prefix="vantorel-test-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.server.env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        self.server.env["HOME"] = self.home
        self.savers = []

    def start(self, name, *args, **kwargs):
        saver = Saver(self.server, name, *args, **kwargs)
        self.savers.append(saver)
        self.addCleanup(saver.stop)
        return saver

    def artifact(self, filename):
        """A path under build/test-artifacts for screenshots kept after the run."""
        folder = os.path.join(BIN_DIR, "test-artifacts")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, filename)
