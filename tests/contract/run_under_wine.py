"""The contract's Win32 column: runs the Windows build's contract program (vantorel-contract-
win32.exe in --bin-dir) under Wine on a private Xvfb, with the Wine prefix the integration tests
use. Arguments after the known ones go to the program (--gtest_filter=...). Exits with the
program's exit code."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))
import harness  # noqa: E402


def main():
    sys.argv += ["--program-column", "windows"]
    rest = harness.parse_args()[1:]
    program = os.path.join(harness.BIN_DIR, "vantorel-contract-win32.exe")
    if not os.path.exists(program):
        print(f"{program} is missing: build it with `scripts/build windows`", file=sys.stderr)
        return 1
    server = harness.XServer()
    try:
        return subprocess.run(["wine", program, *rest], env=server.env, timeout=500).returncode
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
