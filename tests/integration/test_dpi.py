"""The Windows screensaver on a display scaled to 150 % (144 dpi), where Windows scales a
program's windows unless the program says it draws in real pixels: the show and the settings
dialog say so, and the show fills the screen at its stored size, a size in pixels. (The preview
says nothing, which the launch table's unit test holds: Wine gives a child window its parent's
scaling whatever its program says, so it can't be told here.)"""

import harness

PROGRAM = "vantorel-plain"
DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"
PER_MONITOR_AWARE = "2"  # what win32_dpi.c prints for a window drawn in real pixels


@harness.only_in("windows", "only Windows scales a program's windows for it")
class ScaledDisplayTest(harness.ServerTestCase):

    def setUp(self):
        super().setUp()
        # LogPixels is the scale as the Display settings store it. Without DpiScalingVer (which
        # Windows writes) Wine treats every program as drawing in real pixels; with it, Wine
        # scales those that do not say so, as Windows does. The run's prefix gets back its own.
        before = harness.wine_registry_values(self.server, DESKTOP_KEY) or {}
        for name, value in (("LogPixels", 144), ("DpiScalingVer", 0x1018)):
            self.set_desktop_value(name, value)
            if name in before:
                self.addCleanup(self.set_desktop_value, name, before[name])
            else:
                self.addCleanup(harness.wine, self.server, "reg", "delete", DESKTOP_KEY, "/v",
                                name, "/f")

    def set_desktop_value(self, name, value):
        harness.wine(self.server, "reg", "add", DESKTOP_KEY, "/v", name, "/t", "REG_DWORD",
                     "/d", str(value), "/f")

    def awareness(self, title):
        """How the window whose title starts with title is scaled, once it exists: see
        win32_dpi.c."""
        tool = harness.win32_tool("dpi")
        result = []

        def found():
            result[:] = [harness.wine(self.server, tool, title).stdout.strip()]
            return result[0] != "none"
        self.assertTrue(harness.wait_until(found), f"no window titled {title}...")
        return result[0]

    def test_the_show_and_the_dialog_draw_in_real_pixels(self):
        for switch, title in (("/s", "FPS: "), ("/c", "Screen Saver Config.")):
            with self.subTest(switch):
                saver = self.start(PROGRAM, switch)
                if switch == "/s":
                    window = self.wait_for_show(saver)
                    # The stored 640 x 480 are pixels: the whole screen, not half as much again.
                    self.assertEqual(self.server.geometry(window), (0, 0, 640, 480))
                self.assertEqual(self.awareness(title), PER_MONITOR_AWARE, saver.stderr())
                saver.stop()


if __name__ == "__main__":
    harness.main()
