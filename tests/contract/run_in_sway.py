"""The contract's Wayland column: runs the contract program built for the Wayland backend
(vantorel-contract-wayland in --bin-dir) in a private headless sway, as the session's user, with
the tests' virtual keyboard and pointer beside it. Arguments after the known ones go to the
program (--gtest_filter=...). Exits with the program's exit code."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))
import harness  # noqa: E402
import wayland_session  # noqa: E402


def main():
    rest = harness.parse_args()[1:]
    program = os.path.join(harness.BIN_DIR, "vantorel-contract-wayland")
    session = wayland_session.WaylandSession(800, 600)
    try:
        # sway's commands place the pointer and find windows for the program.
        contract = session.spawn([program, *rest], env={"SWAYSOCK": session.compositor.ipc})
        return contract.wait(timeout=500)
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
