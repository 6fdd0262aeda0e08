"""The show on a display of two monitors, as Windows users have them: the main monitor
switches to the stored size and shows the city, the other one is covered in black while the
show runs, and the pointer moving over either (or a click on the other) ends the show. Under
Wine on the X.Org server with the dummy driver, whose two outputs Wine sees as two monitors."""


import harness


@harness.only_in("windows", "the covers are the Windows show's; Linux's fills the screen it "
                 "switched")
class TwoMonitorShowTest(harness.ServerTestCase):

    def setUp(self):
        why = harness.mode_switching_server_available()
        if why:
            self.skipTest(why)
        self.home = None
        self.server = harness.TwoMonitorServer()
        self.addCleanup(self.server.stop)
        # A desktop that shows where nothing covers it (X's own root is black).
        self.server.run("xsetroot", "-solid", "red")
        harness.wine(self.server, "reg", "delete", harness.WINE_SETTINGS_KEY, "/f")
        # Wine takes a moment after its first program starts to find the second output.
        monitors = harness.win32_tool("monitors")
        if not harness.wait_until(
                lambda: harness.wine(self.server, monitors).stdout.strip() == "2"):
            self.fail("Wine does not see two monitors")
        self.savers = []

    def start_show(self, pointer):
        """Puts the pointer at pointer (x, y on the screen), starts the show with the stored
        defaults (640 x 480) and waits for its first frame and for the second monitor to be
        covered; returns the saver, its window and the second monitor's rectangle."""
        self.server.xdotool("mousemove", str(pointer[0]), str(pointer[1]))
        saver = self.start("vantorel-plain", "/s")
        window = self.wait_for_show(saver)
        second = self.server.output_geometry("DUMMY1")
        self.assertIsNotNone(second)
        shot = self.artifact("two-monitors-show.png")

        def covered():
            self.server.screenshot(shot)
            return harness.region_maxima(shot, *second) == (0.0, 0.0, 0.0)
        if not harness.wait_until(covered):
            self.fail(f"the second monitor {second} is not black while the show runs "
                      f"(see {shot}); stderr: {saver.stderr()}")
        return saver, window, second

    def test_main_monitor_switches_and_the_other_is_covered(self):
        saver, window, second = self.start_show((512, 384))
        # The main monitor keeps what the show does there: the stored size, the city in it.
        self.assertEqual(self.server.current_mode(), "640x480")
        self.assertEqual(self.server.geometry(window), (0, 0, 640, 480))
        shot = self.artifact("two-monitors-show.png")
        self.assertNotEqual(harness.region_maxima(shot, 0, 0, 640, 480), (0.0, 0.0, 0.0))
        self.assertEqual(saver.hold_key_until_exit(window), 27)
        # Both monitors are the desktop's again: its mode back, no cover left behind.
        self.assertTrue(harness.wait_until(lambda: self.server.current_mode() == "1024x768"))
        after = self.server.screenshot(self.artifact("two-monitors-after.png"))
        now = self.server.output_geometry("DUMMY1")
        self.assertEqual(harness.region_minima(after, *now), (1.0, 0.0, 0.0))

    def test_the_pointer_over_the_other_monitor_ends_the_show(self):
        for name, action in (("moves onto it", "mousemove"), ("clicks on it", "click")):
            with self.subTest(name):
                # Beside the main monitor's right edge, which stays there at 640 x 480. (X moves
                # a pointer left on the second monitor onto the main one while Wine switches
                # the mode, so a click there has to follow a step across.)
                saver, _, second = self.start_show((630, 240))
                if action == "mousemove":
                    # Further than the show's 44 pixels of slack from any reference it took.
                    centre = (second[0] + second[2] // 2, second[1] + second[3] // 2)
                    for step in (-300, 0, 300):
                        self.server.xdotool("mousemove", str(centre[0] + step), str(centre[1]))
                else:
                    # A step onto the cover within the slack, so only the click can end it.
                    self.server.xdotool("mousemove", str(second[0] + 10), "240")
                    self.server.xdotool("click", "1")
                self.assertEqual(saver.wait(), 0, saver.stderr())
                self.assertTrue(
                    harness.wait_until(lambda: self.server.current_mode() == "1024x768"))


if __name__ == "__main__":
    harness.main()
