"""The Debian package under the real hosts: the built .deb is installed on this machine, a test
user adds our programs to their list with the installed command, and the xscreensaver daemon,
activated on each program, starts it in its own window, where it draws the city, and ends it
with SIGTERM as it moves on; the program dies of that signal after its teardown, as the daemon
expects (it logs the end as normal). XSecureLock does the same with the installed program as its
saver module, until the user unlocks with their password. The programs and what they read
beside themselves sit in a folder of our own; the hosts' shared folder holds only links to them. Removing the package leaves none of its files behind. The machine's package state and
the test user are put back afterwards.

It needs root (to install and to make the user; the daemon refuses to run programs as root),
the xscreensaver package (scripts/setup), and a release build to package."""

import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

import harness
from harness import wait_until

USER = "vantorel-host-test"
HACKS = "/usr/libexec/xscreensaver"  # the hack folder every hack package shares
OURS = "/usr/libexec/vantorel"
INSTALLED = [
    f"{OURS}/vantorel-plain", f"{OURS}/vantorel-textured", f"{OURS}/vantorel-gtk.so",
    f"{OURS}/data/map.bmp", f"{OURS}/info/1.jpg",
    f"{HACKS}/vantorel-plain", f"{HACKS}/vantorel-textured",
    "/usr/share/xscreensaver/config/vantorel-plain.xml",
    "/usr/share/xscreensaver/config/vantorel-textured.xml",
    "/usr/bin/vantorel-add-to-xscreensaver",
    "/usr/share/man/man6/vantorel-plain.6.gz", "/usr/share/man/man6/vantorel-textured.6.gz",
]
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=900", "-y", "-q"]

# The user's settings before the command runs: no lock, no splash, no fading, the list with one
# program of the system's (not installed here).
SETTINGS = ("# XScreenSaver Preferences File\n"
            "timeout:\t0:30:00\n"
            "lock:\t\tFalse\n"
            "splash:\t\tFalse\n"
            "fade:\t\tFalse\n"
            "unfade:\t\tFalse\n"
            "mode:\t\tone\n"
            "selected:\t0\n"
            "\n"
            "programs:\t\t\t\t\t\t\t\t      \\\n"
            "\t\t\t\tmaze --root\t\t\t\t    \\n\n"
            "\n"
            "pointerHysteresis:\t10\n")


def why_not():
    if os.geteuid() != 0:
        return "installing the package and making a test user need root"
    if not shutil.which("xscreensaver") or not shutil.which("dpkg"):
        return "the xscreensaver package is not installed (scripts/setup)"
    cache = os.path.join(harness.BIN_DIR, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache) as f:
            if "VANTOREL_SANITIZE:BOOL=ON" in f.read():
                return "the package is made from the release build"
    state = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "vantorel"],
                           capture_output=True, text=True).stdout
    if "installed" in state.split():
        return "a vantorel package is already installed here; the test does not replace it"
    return None


def end_processes_of(uid):
    """Ends, by pid, every process the test user still runs (all started by this test)."""
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.stat(f"/proc/{entry}").st_uid == uid:
                os.kill(int(entry), signal.SIGKILL)
        except OSError:
            continue


def as_user(*command, **kwargs):
    return subprocess.run(["runuser", "-u", USER, "--", *command], capture_output=True,
                          text=True, timeout=60, **kwargs)


def build_and_install(cls):
    """Makes the .deb from the release build and installs it, with its purge as a class
    cleanup; returns the .deb's path."""
    reason = why_not()
    if reason:
        raise unittest.SkipTest(reason)
    built = subprocess.run(["cpack", "-G", "DEB"], cwd=harness.BIN_DIR, capture_output=True,
                           text=True, timeout=900)
    if built.returncode != 0:
        raise AssertionError("cpack failed:\n" + built.stdout + built.stderr)
    debs = sorted(glob.glob(os.path.join(harness.BIN_DIR, "vantorel_*.deb")),
                  key=os.path.getmtime)
    cls.addClassCleanup(subprocess.run, APT + ["purge", "vantorel"], capture_output=True,
                        timeout=900)
    installed = subprocess.run(APT + ["install", "--no-install-recommends", debs[-1]],
                               capture_output=True, text=True, timeout=900)
    if installed.returncode != 0:
        raise AssertionError("the package did not install:\n" + installed.stdout +
                             installed.stderr)
    return debs[-1]


class DaemonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = build_and_install(cls)
        try:
            pwd.getpwnam(USER)
        except KeyError:
            subprocess.run(["useradd", "-m", USER], check=True)
            cls.addClassCleanup(subprocess.run, ["userdel", "-r", USER], capture_output=True)
            # Last in, first run: what the hosts left running as the user (XSecureLock's
            # process-group placeholders) ends before the user goes.
            cls.addClassCleanup(end_processes_of, pwd.getpwnam(USER).pw_uid)
        cls.home = pwd.getpwnam(USER).pw_dir

    def setUp(self):
        self.server = harness.XServer(640, 480, 24)
        self.addCleanup(self.server.stop)
        self.server.run("xhost", f"+si:localuser:{USER}")

    def watch_end(self, pid):
        """Starts a tracer on a program that is not our child; returns a function that waits
        for the program's end and returns (the signal it was sent, how it ended: "exited with
        N" or "killed by SIG...")."""
        tracer = subprocess.Popen(["strace", "-e", "trace=none", "-p", str(pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: tracer.poll() is not None or tracer.kill())
        self.assertTrue(wait_until(lambda: self.traced(pid)), "strace did not attach")

        def ended():
            _, trace = tracer.communicate(timeout=60)
            signalled = re.search(r"^--- (SIG[A-Z]+)", trace, re.M)
            ended = re.search(r"^\+\+\+ (exited with \d+|killed by SIG[A-Z]+)", trace, re.M)
            self.assertTrue(signalled and ended, trace)
            return signalled.group(1), ended.group(1)
        return ended

    def host_child(self, host):
        """Our window inside the host's: (id, width, height) once there is exactly one."""
        def child():
            out = self.server.run("xwininfo", "-children", "-id", str(host), check=False)
            found = re.findall(r"^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+", out, re.M)
            return found[0] if len(found) == 1 else None
        found = wait_until(child)
        self.assertTrue(found, "no window of ours in the host's")
        return int(found[0], 16), int(found[1]), int(found[2])

    def assert_draws_the_city(self, window, width, height, name):
        def lit():
            try:
                shot = self.server.screenshot(harness.artifact(name), window)
            except RuntimeError:
                # Under XSecureLock the window's own image can't be read; what the screen
                # shows is read instead (our window covers it: checked by the caller).
                shot = self.server.screenshot(harness.artifact(name), "root")
            return max(harness.region_maxima(shot, 0, 0, width, height)) > 0.3
        self.assertTrue(wait_until(lit, timeout=60), "the host's window stays dark")

    def assert_planes_fly(self, window, name):
        """Nobody can press a key under the daemon: the planes fly by themselves from the start,
        and the camera follows the lead plane through the streets, so most of the picture
        changes within seconds (parked planes change only the overlay's numbers and a little
        of the hover: about 5 % of the pixels)."""
        first = self.server.screenshot(harness.artifact(name.replace(".png", "-0.png")), window)

        def changed():
            later = self.server.screenshot(harness.artifact(name.replace(".png", "-1.png")), window)
            result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", first, later,
                                     "null:"], capture_output=True, text=True)
            pixels = float(result.stderr.split()[0])
            return pixels > 0.3 * 640 * 480
        self.assertTrue(wait_until(changed, timeout=60, step=1), "the planes stay where they are")

    @unittest.skipUnless(shutil.which("xsecurelock"), "xsecurelock is not installed (scripts/setup)")
    def test_xsecurelock_runs_each_installed_program_until_the_user_unlocks(self):
        password = "Vantorel-unlock-1"
        subprocess.run(["chpasswd"], input=f"{USER}:{password}", text=True, check=True)
        self.addCleanup(subprocess.run, ["passwd", "-d", USER], capture_output=True)
        # Each program through its link in the hack folder, as a user would name it: the
        # textured one finds its images beside the real program.
        for program in ("vantorel-plain", "vantorel-textured"):
            with self.subTest(program):
                # Composite off: the saver's window then sits directly in the locker's, as on a
                # desktop without a compositing manager.
                locker = subprocess.Popen(
                    ["runuser", "-u", USER, "--", "env", f"DISPLAY={self.server.display}",
                     f"HOME={self.home}", f"XSECURELOCK_SAVER={HACKS}/{program}",
                     "XSECURELOCK_NO_COMPOSITE=1", "xsecurelock"],
                    cwd=self.home, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                    start_new_session=True)
                self.addCleanup(locker.stdout.close)
                self.addCleanup(lambda locker=locker: locker.poll() is not None or
                                os.killpg(locker.pid, signal.SIGKILL))
                pid = wait_until(lambda: self.hack_pid(program))
                self.assertTrue(pid, "xsecurelock did not start the program")
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = dict(item.split(b"=", 1) for item in f.read().split(b"\0")
                                   if b"=" in item)
                host = int(environ[b"XSCREENSAVER_WINDOW"].decode(), 0)
                window, width, height = self.host_child(host)
                self.assertEqual((width, height), (640, 480))
                self.assert_draws_the_city(window, width, height, f"xsecurelock-{program}.png")
                ended = self.watch_end(pid)

                # A key brings up the password prompt (the saver goes on), the password
                # unlocks. Keys typed while the prompt is still starting are lost: then the
                # field is cleared and the password typed again.
                for _ in range(5):
                    self.server.xdotool("key", "space")
                    self.assertTrue(wait_until(
                        lambda: self.process_running("/usr/libexec/xsecurelock/auth_x11")),
                        "no password prompt")
                    self.server.xdotool("key", "--repeat", "40", "BackSpace")
                    self.server.xdotool("type", "--delay", "30", password)
                    self.server.xdotool("key", "Return")
                    if wait_until(lambda: locker.poll() is not None, timeout=15):
                        break
                said = locker.stdout.read()
                self.assertEqual(locker.wait(timeout=60), 0, said)
                # Ended by the SIGTERM it was sent, after its teardown, as the locker expects
                # of a saver it ends: nothing in its log about the saver's end.
                self.assertEqual(ended(), ("SIGTERM", "killed by SIGTERM"))
                self.assertNotIn("child killed by signal", said)
                self.assertNotIn("child failed with status", said)

    @staticmethod
    def process_running(executable):
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == executable:
                    return True
            except OSError:
                continue
        return False

    def test_package_puts_the_programs_where_the_daemon_looks(self):
        for path in INSTALLED:
            self.assertTrue(os.path.exists(path), path)
        for flavour in ("plain", "textured"):
            for folder in ("/usr/bin", HACKS):
                link = f"{folder}/vantorel-{flavour}"
                self.assertTrue(os.path.islink(link), link)
                self.assertEqual(os.path.realpath(link), f"{OURS}/vantorel-{flavour}")
        # Of the package's files, only the two links are in the shared hack folder.
        listed = subprocess.run(["dpkg", "-L", "vantorel"], capture_output=True, text=True,
                                check=True).stdout.split("\n")
        self.assertEqual(sorted(p for p in listed if p.startswith(HACKS + "/")),
                         [f"{HACKS}/vantorel-plain", f"{HACKS}/vantorel-textured"])
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                 text=True).stdout
        for library in ("libgtk-3-0", "libx11-6", "libc6", "python3"):
            self.assertIn(library, depends)
        # Started through its link, a program finds its folder: the configuration dialog comes
        # from the GTK module beside the real program.
        dialog = harness.start_saver(self, self.server, "/usr/bin/vantorel-textured", "/c")
        self.server.wait_for_window("Screen Saver Config.", timeout=60)
        dialog.process.terminate()
        self.assertEqual(dialog.wait(timeout=30), -signal.SIGTERM, dialog.stderr())

    def daemon_log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def command(self, *args):
        result = as_user("env", f"DISPLAY={self.server.display}", "xscreensaver-command", *args)
        return result.returncode == 0

    def start_daemon(self):
        settings = os.path.join(self.home, ".xscreensaver")
        with open(settings, "w") as out:
            out.write(SETTINGS)
        shutil.chown(settings, USER, USER)
        added = as_user("env", f"HOME={self.home}", "vantorel-add-to-xscreensaver", cwd=self.home)
        self.assertEqual(added.returncode, 0, added.stderr)
        with open(settings) as f:
            text = f.read()
        self.assertTrue(text.startswith(SETTINGS.split("\\n\n")[0]), text)
        self.assertIn("vantorel-textured --root", text)

        log = tempfile.NamedTemporaryFile(prefix="vantorel-xscreensaver-", suffix=".log",
                                          delete=False)
        self.log_path = log.name
        self.addCleanup(os.unlink, self.log_path)
        daemon = subprocess.Popen(
            ["runuser", "-u", USER, "--", "env", f"DISPLAY={self.server.display}",
             f"HOME={self.home}", "xscreensaver", "-no-splash", "-verbose"],
            cwd=self.home, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        log.close()

        def stop():
            self.command("-exit")
            try:
                daemon.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(daemon.pid, signal.SIGKILL)
                daemon.wait()
        self.addCleanup(stop)
        self.assertTrue(wait_until(lambda: self.command("-version")),
                        "the daemon did not answer:\n" + self.daemon_log())

    def hack_pid(self, program):
        """The pid of the host's running program, found by its executable (the real one, which
        the host reached through its link) and by the display it draws on: another run of these
        tests on the machine (in a chroot, say) has programs of the same name."""
        ours = re.compile(rb"DISPLAY=" + re.escape(self.server.display.encode()) + rb"(\.\d+)?")
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") != f"{OURS}/{program}":
                        continue
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        # The daemon names the screen too (":N.0").
                        if any(ours.fullmatch(item) for item in f.read().split(b"\0")):
                            return int(entry)
                except OSError:
                    continue
        return None

    def test_daemon_runs_each_installed_program_in_its_window_and_ends_it(self):
        self.start_daemon()
        # -select counts the list from 1: maze, then the two the command added. The daemon
        # ends each program as it switches to the next one (the last one to maze, which is not
        # installed here), and then logs how the program ended.
        self.assertTrue(self.command("-select", "2"))
        for program, following in (("vantorel-plain", 3), ("vantorel-textured", 1)):
            with self.subTest(program):
                pid = wait_until(lambda: self.hack_pid(program))
                self.assertTrue(pid, f"{program} was not started:\n" + self.daemon_log())
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    self.assertIn(b"--root", f.read().split(b"\0"))
                self.assertEqual(pwd.getpwuid(os.stat(f"/proc/{pid}").st_uid).pw_name, USER)
                host = int(environ[b"XSCREENSAVER_WINDOW"].decode(), 16)
                window, width, height = self.host_child(host)
                self.assertEqual((width, height), (640, 480))
                self.assert_draws_the_city(window, width, height, f"daemon-{program}.png")
                self.assert_planes_fly(window, f"daemon-{program}-flying.png")

                # The program is not our child: a tracer watching only its signals and its end
                # tells how the daemon ended it and how it went.
                ended = self.watch_end(pid)
                self.assertTrue(self.command("-select", str(following)))
                # Ended by the one SIGTERM it was sent, after its teardown (how fast:
                # bench/host_pacing.py), as the daemon expects: "exited normally".
                self.assertEqual(ended(), ("SIGTERM", "killed by SIGTERM"))
                verdict = wait_until(lambda: re.search(
                    rf"child pid {pid} \(.*\) (exited .*)", self.daemon_log()))
                self.assertTrue(verdict, self.daemon_log())
                self.assertEqual(verdict.group(1), "exited normally with SIGTERM")
                log = self.daemon_log()
                self.assertIn(f"killing pid {pid} ({program})", log)
                self.assertNotIn("X error", log)
        self.assertTrue(self.command("-deactivate"))

    @staticmethod
    def traced(pid):
        with open(f"/proc/{pid}/status") as f:
            return any(line.startswith("TracerPid:") and line.split()[1] != "0" for line in f)


class RemovalTest(unittest.TestCase):
    def test_apt_remove_leaves_none_of_the_package_files(self):
        build_and_install(self)
        listed = [p for p in subprocess.run(["dpkg", "-L", "vantorel"], capture_output=True,
                                            text=True, check=True).stdout.split("\n") if p]
        folders = {p for p in listed if os.path.isdir(p) and not os.path.islink(p)}
        removed = subprocess.run(APT + ["remove", "vantorel"], capture_output=True, text=True,
                                 timeout=900)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        left = [p for p in listed if os.path.lexists(p)]
        # Only folders other packages own too (/usr/bin, the hosts' folders) may stay.
        shared = [p for p in left if p in folders and subprocess.run(
            ["dpkg", "-S", p], capture_output=True).returncode == 0]
        self.assertEqual(left, shared)
        self.assertFalse(os.path.lexists(OURS))


if __name__ == "__main__":
    harness.main()
