"""The real program on a headless desktop: where the string hangs, what it lets through, how it
comes in front, the tray commands, nails, and how it ends."""

import os
import unittest

from harness import Session, program, tool
from strandel_app import Strandel, TrayMenu, darkest_twine

W, H = 1440, 900


class StringApp(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self, **kw):
        return Session(name=self._testMethodName, **kw)

    def start_normal(self, s, rect, name="ordinary"):
        probe = tool("platform_probe")
        if not probe:
            self.skipTest("platform_probe not built")
        proc = s.start([probe, "--mode", "normal", "--rect", ",".join(map(str, rect)), "--label", name,
                        "--report", "0"], name=name)
        win = int(s.wait_for(lambda: proc.value("ready", "winid"), process=proc, message=name), 16)
        s.wait_for(lambda: win in s.stacking() and s.viewable(win), process=proc, message=name + " shown")
        return proc, win

    def test_hangs_across_the_top_behind_windows(self):
        with self.session() as s:
            app = Strandel(s)
            state = app.state()
            self.assertIn("_NET_WM_STATE_BELOW", state)
            self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
            self.assertEqual(s.xprop_numbers(app.win, "_NET_WM_DESKTOP"), [0xFFFFFFFF])

            # The string settles into a twine-coloured curve between its nails, lowest mid-way.
            s.wait_for(lambda: app.status().get("hz") in (5, 10), timeout=20, message="the string to settle")
            img = s.grab()
            y_mid, d_mid = darkest_twine(img, W // 2, 50, 640)
            y_quarter, d_quarter = darkest_twine(img, W // 4, 50, 640)
            self.assertLess(d_mid, 60, "twine at the middle")
            self.assertLess(d_quarter, 60, "twine a quarter along")
            self.assertGreater(y_mid, y_quarter + 40, "sags in the middle")
            self.assertGreater(y_mid, 150)
            for x in (round(0.04 * W), round(0.96 * W)):
                r, g, b = img.pixel(x, 46)[:3]
                self.assertTrue(abs(r - g) < 30 and abs(g - b) < 30 and r > 90, "a grey nail at (%d, 46)" % x)

            # An ordinary window over the string stays above it.
            _, other = self.start_normal(s, (400, 100, 600, 300))
            order = s.stacking()
            self.assertLess(order.index(app.win), order.index(other))

    def test_a_quiet_string_sleeps_and_wakes_for_the_pointer(self):
        with self.session() as s:
            s.mousemove(700, 880)
            app = Strandel(s)
            s.wait_for(lambda: app.status().get("asleep") is True, timeout=20, process=app.proc,
                       message="the quiet string to sleep")
            self.assertEqual(app.status().get("hz"), 5)
            # The pointer coming near the string wakes it at once: near means full frame rate.
            img = s.grab()
            y, _ = darkest_twine(img, W // 3, 50, 640)
            # xdotool warps the pointer, which makes no raw motion for the desktop to report: the
            # warp is heard only when it lands on the window's input shape, here the band along
            # the string (a real mouse is heard anywhere).
            s.mousemove(W // 3, y + 15)
            # Asleep, the clock would look again only after two seconds; woken, within a fifth.
            s.wait_for(lambda: app.status().get("hz") == 60, timeout=0.8, process=app.proc,
                       message="the full frame rate with the pointer near")
            self.assertIs(app.status().get("asleep"), False)
            s.mousemove(700, 880)
            s.wait_for(lambda: app.status().get("asleep") is True, timeout=10, process=app.proc,
                       message="asleep again with the pointer gone")

    def test_clicks_pass_through_and_the_string_can_be_taken(self):
        recorder = tool("click_recorder")
        if not recorder:
            self.skipTest("click_recorder not built")
        with self.session() as s:
            clicks = os.path.join(s.dir, "clicks.txt")
            desk = s.start([recorder, clicks], name="desktop")
            s.wait_for(lambda: desk.value("ready", "winid"), process=desk, message="the desktop window")
            app = Strandel(s)
            s.wait_for(lambda: app.status().get("hz") in (5, 10), timeout=20, message="the string to settle")

            s.click(200, 500)  # inside the string window, where nothing is drawn
            s.wait_for(lambda: desk.count("press") >= 1, process=desk, message="the click to reach the desktop")

            # Take the left end nail and move it: the nail is written as fractions of the view.
            s.mousemove(round(0.04 * W), 46)
            s.xdotool("mousedown", 1)
            for i in range(1, 11):
                s.mousemove(round(0.04 * W) + 15 * i, 46 + 8 * i)
            s.wait_for(lambda: app.status().get("hz") == 60, process=app.proc, message="the held nail")
            s.xdotool("mouseup", 1)
            s.wait_for(lambda: 0 in app.pins(), process=app.proc, message="the nails to be saved")
            fx, fy = app.pins()[0]
            self.assertAlmostEqual(fx * W, round(0.04 * W) + 150, delta=2)
            self.assertAlmostEqual(fy * 660, 46 + 80, delta=2)
            self.assertEqual(desk.count("press"), 1, "the press on the nail did not reach the desktop")

            # A new start puts the end where it was left.
            s.mousemove(700, 850)  # away from the string, so it can come to rest
            self.assertEqual(app.terminate(), 0)
            again = Strandel(s, name="again")
            s.wait_for(lambda: again.status().get("hz") in (5, 10), timeout=20, message="the string to settle")
            img = s.grab()
            r, g, b = img.pixel(round(0.04 * W) + 150, 46 + 80)[:3]
            self.assertTrue(abs(r - g) < 30 and abs(g - b) < 30 and r > 90, "the nail where it was left")

    def test_peek_keys_bring_it_in_front(self):
        with self.session() as s:
            app = Strandel(s)
            _, other = self.start_normal(s, (300, 60, 800, 400))
            s.xdotool("keydown", "ctrl+alt")
            try:
                s.wait_for(lambda: app.status().get("front") is True, process=app.proc, message="peeking")
                s.wait_for(lambda: s.stacking().index(app.win) > s.stacking().index(other),
                           message="the string above the window")
            finally:
                s.xdotool("keyup", "ctrl+alt")
            s.wait_for(lambda: app.status().get("front") is False, process=app.proc, message="back down")
            s.wait_for(lambda: s.stacking().index(app.win) < s.stacking().index(other),
                       message="the string below the window again")

    def test_nails_by_double_tapping_alt_while_holding(self):
        with self.session() as s:
            # The pointer starts outside the string window. From the middle of the screen, where
            # X puts it, the jump to the string would brush it (a move under 250 points in one
            # step pushes the points near the pointer), and the press would miss the string.
            s.mousemove(700, 880)
            app = Strandel(s)
            s.wait_for(lambda: app.status().get("hz") in (5, 10), timeout=20, message="the string to settle")
            img = s.grab()
            y, _ = darkest_twine(img, W // 2, 50, 640)

            def double_tap(done, message):
                # Two taps of 60 ms, 60 ms apart, as a quick hand makes them, in one xdotool run:
                # one run per key and pause costs a process start each, which on a loaded machine
                # spread the presses 0.7 s apart, past the 0.4 s a double tap may take.
                s.xdotool("keydown", "alt", "sleep", "0.06", "keyup", "alt", "sleep", "0.06",
                          "keydown", "alt", "sleep", "0.06", "keyup", "alt")
                s.wait_for(done, timeout=5, process=app.proc, message=message)

            s.mousemove(W // 2, y)
            s.xdotool("mousedown", 1)
            s.wait_for(lambda: app.status().get("hz") == 60, process=app.proc, message="holding the string")
            double_tap(lambda: app.status().get("nails") == 3, "a nail added")
            s.wait_for(lambda: len(app.pins()) == 3, process=app.proc, message="the nail saved")
            double_tap(lambda: app.status().get("nails") == 2, "the nail removed")
            s.xdotool("mouseup", 1)

            # Holding the string right next to an end: too close for a nail.
            s.mousemove(round(0.04 * W) + 14, 48)
            s.xdotool("mousedown", 1)
            s.wait_for(lambda: app.status().get("hz") == 60, process=app.proc, message="holding the string")
            double_tap(lambda: app.status().get("toast") == "Too close to another nail", "the too-close message")
            s.xdotool("mouseup", 1)
            self.assertEqual(app.status().get("nails"), 2)

    def test_tray_menu_find_keep_in_front_and_hide(self):
        with self.session() as s:
            app = Strandel(s)
            tray = TrayMenu(app)
            menu = tray.choose

            menu(0)  # Find My String
            s.wait_for(lambda: app.status().get("front") is True, process=app.proc, message="found in front")
            self.assertTrue(app.status().get("toast", "").startswith("Your string lives here"))
            s.wait_for(lambda: app.status().get("front") is False, process=app.proc, timeout=12,
                       message="back behind after 8 s")

            menu(2)  # Keep String in Front of Windows
            s.wait_for(lambda: app.status().get("front") is True, process=app.proc, message="kept in front")
            self.assertEqual(app.settings()["General"].get("onTop"), "true")
            menu(2)
            s.wait_for(lambda: app.status().get("front") is False, process=app.proc, message="no longer in front")

            menu(3)  # Hide String
            s.wait_for(lambda: not s.viewable(app.win), message="the string hidden")
            app.wait_status("hz", 2, "the idle tick")
            self.assertEqual(app.settings()["General"].get("hidden"), "true")
            menu(3)  # Show String
            s.wait_for(lambda: s.viewable(app.win), message="the string shown again")

    def test_single_instance_and_clean_exit(self):
        with self.session() as s:
            app = Strandel(s)
            second = s.start([program()], name="second")
            s.wait_for(lambda: second.popen.poll() is not None, timeout=10, message="the second launch to exit")
            self.assertEqual(second.popen.returncode, 0)
            self.assertIsNone(app.proc.popen.poll(), "the first keeps running")
            # Ends cleanly, and soon: terminate() fails the test past its deadline.
            self.assertEqual(app.terminate(), 0)


if __name__ == "__main__":
    unittest.main()
