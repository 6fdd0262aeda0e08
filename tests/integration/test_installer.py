"""The Windows setup program as a user meets it, each run in a fresh Wine prefix: installed
silently or through its pages, it puts both screensavers with their images and README under
Program Files, registers its uninstaller with Add/Remove Programs and makes the textured
screensaver the current one; the installed screensaver finds its images; the uninstaller
removes all of it and clears the current screensaver only while it is still ours."""

import glob
import os
import shutil
import subprocess
import tempfile

import harness

UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel"
DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"
INSTALLED = ["README-Windows.txt", "uninstall.exe", "vantorel-plain.scr",
             "vantorel-textured.scr"] + [f"data/{n}" for n in (
                 "bb1.jpg", "bb2.jpg", "bb3.gif", "lowres.bmp", "map.bmp", "pac.bmp")] + [
             f"info/{n}.jpg" for n in range(1, 7)]
SETUP_TITLE = "Vantorel .* Setup ?"  # NSIS ends its captions with a blank
UNINSTALL_TITLE = "Vantorel .* Uninstall ?"


def registry_values(server, key, value=None):
    """A registry key's values as {name: text} (REG_DWORD as its hexadecimal text); None
    when the key (or the one value asked for) does not exist."""
    result = harness.wine(server, "reg", "query", key, *(["/v", value] if value else []))
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        fields = line.strip().split(None, 2)
        if len(fields) >= 2 and fields[1].startswith("REG_"):
            values[fields[0]] = fields[2] if len(fields) == 3 else ""
    return values


@harness.only_in("windows", "the setup program is the Windows build's")
class InstallerTest(harness.ServerTestCase):

    def setUp(self):
        super().setUp()
        found = glob.glob(os.path.join(harness.BIN_DIR, "vantorel-*-setup.exe"))
        if not found:
            self.fail(f"no setup program in {harness.BIN_DIR} (scripts/build windows)")
        self.setup_program = found[0]
        # A fresh prefix: nothing of an earlier install, and the run's shared one untouched.
        folder = tempfile.mkdtemp(prefix="vantorel-wine-setup-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.server.env["WINEPREFIX"] = os.path.join(folder, "prefix")
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=dict(self.server.env),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineboot", "-i"], env=self.server.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=True)
        self.folder = os.path.join(self.server.env["WINEPREFIX"], "drive_c", "Program Files",
                                   "Vantorel")

    def run_wine(self, *args):
        return subprocess.run(["wine", *args], env=self.server.env, capture_output=True,
                              text=True, timeout=300)

    def click_through(self, title, shot):
        """Presses Return on the window titled title (each page's default button: Install,
        Uninstall, Finish; the progress page moves on by itself) until the window has gone,
        screenshotting each page it shows as shot-N.png."""
        window = self.server.wait_for_window(title)
        pages = []

        def gone():
            if window not in self.server.find_windows(title):
                return True
            picture = self.server.connection().window_pixels(window)
            if picture and picture not in pages and self.server.drawn(window):
                pages.append(picture)
                self.server.screenshot(self.artifact(f"{shot}-{len(pages)}.png"), window)
            return False
        self.server.wait_until_drawn(window)
        self.assertTrue(self.server.press_until(window, "Return", gone), f"{title} stays up")

    def install(self, how):
        if how == "silently":
            self.assertEqual(self.run_wine(self.setup_program, "/S").returncode, 0)
            return
        process = subprocess.Popen(["wine", self.setup_program], env=self.server.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The folder page (Install), the finish page once the files are in (Finish).
        self.click_through(SETUP_TITLE, "installer-page")
        self.assertEqual(process.wait(timeout=120), 0)

    def uninstall(self, how):
        # The uninstaller runs a copy of itself from the temporary folder and ends at once:
        # it is done when its last step, the Add/Remove Programs entry's removal, is.
        uninstaller = os.path.join(self.folder, "uninstall.exe")
        if how == "silently":
            self.assertEqual(self.run_wine(uninstaller, "/S").returncode, 0)
        else:
            subprocess.Popen(["wine", uninstaller], env=self.server.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The confirmation page (Uninstall), then the progress page, which closes itself.
            self.click_through(UNINSTALL_TITLE, "uninstaller-page")
        self.assertTrue(harness.wait_until(
            lambda: registry_values(self.server, UNINSTALL_KEY) is None))

    def assert_installed(self):
        for name in INSTALLED:
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        entry = registry_values(self.server, UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no Add/Remove Programs entry")
        self.assertEqual(entry["DisplayName"], "Vantorel screensavers")
        self.assertEqual(entry["Publisher"], "Vantorel")
        self.assertRegex(entry["DisplayVersion"], r"^\d+\.\d+\.\d+$")
        self.assertEqual(entry["DisplayIcon"],
                         "C:\\Program Files\\Vantorel\\vantorel-plain.scr,0")
        self.assertEqual(entry["UninstallString"],
                         '"C:\\Program Files\\Vantorel\\uninstall.exe"')
        self.assertEqual(entry["QuietUninstallString"],
                         '"C:\\Program Files\\Vantorel\\uninstall.exe" /S')
        kib = int(entry["EstimatedSize"], 16)
        on_disk = sum(os.path.getsize(os.path.join(self.folder, n)) for n in INSTALLED
                      if n != "uninstall.exe")
        self.assertAlmostEqual(kib, on_disk / 1024, delta=1)
        listed = self.run_wine("uninstaller", "--list").stdout
        self.assertIn("Vantorel screensavers", listed)
        # The current screensaver, as the settings page writes it: a short path to ours.
        current = registry_values(self.server, DESKTOP_KEY, "SCRNSAVE.EXE")["SCRNSAVE.EXE"]
        self.assertNotIn(" ", current)
        unix = self.run_wine("winepath", "-u", current).stdout.strip()
        self.assertTrue(os.path.samefile(unix, os.path.join(self.folder,
                                                            "vantorel-textured.scr")), current)
        return current

    def assert_installed_saver_runs(self):
        saver = self.start(os.path.join(self.folder, "vantorel-textured.scr"), "/s")
        window = self.wait_for_show(saver)
        self.server.screenshot(self.artifact("installed-textured-show.png"), window)
        self.assertNotIn("Initialization Failed.", saver.stderr())
        self.assertEqual(saver.hold_key_until_exit(window), 27)

    def test_install_run_and_uninstall(self):
        # (how it installs, how it uninstalls, the current screensaver chosen in between)
        cases = (
            ("silently", "silently", None),
            ("through its pages", "through its pages", None),
            ("silently", "silently", "C:\\windows\\system32\\scrnsave.scr"),
        )
        for install, uninstall, chosen in cases:
            with self.subTest(install=install, uninstall=uninstall, chosen=chosen):
                self.install(install)
                self.assert_installed()
                self.assert_installed_saver_runs()
                if chosen:
                    harness.wine(self.server, "reg", "add", DESKTOP_KEY, "/v", "SCRNSAVE.EXE",
                                 "/d", chosen, "/f")
                self.uninstall(uninstall)
                self.assertFalse(os.path.exists(self.folder))
                self.assertIsNone(registry_values(self.server, UNINSTALL_KEY))
                self.assertNotIn("Vantorel", self.run_wine("uninstaller", "--list").stdout)
                current = registry_values(self.server, DESKTOP_KEY, "SCRNSAVE.EXE")
                if chosen:
                    self.assertEqual(current, {"SCRNSAVE.EXE": chosen})
                else:
                    self.assertIsNone(current)


if __name__ == "__main__":
    harness.main()
