"""Pressing and holding a card lifts it into a large view above every window; letting go puts it
back on the string. The large view never takes a click."""

import os
import unittest

from harness import ROOT_COLOUR, Session, close_colour, hex_colour, program, tool
from strandel_app import Strandel, write_library

W, H = 1440, 900
FRONT_PAPER = (251, 250, 246)  # 0.985 0.98 0.965
BACKGROUND = hex_colour(ROOT_COLOUR)
# The background under the lifted card's dimming: (0.03, 0.03, 0.05) at alpha 0.55.
DIMMED = tuple(round(c * 0.45 + d * 255 * 0.55) for c, d in zip(BACKGROUND, (0.03, 0.03, 0.05)))


class Lift(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")
        for name in ("platform_probe", "click_recorder", "shape_query"):
            if not tool(name):
                self.skipTest(name + " not built")

    def test_press_and_hold_lifts_the_card_above_all_windows_and_clicks_pass_through(self):
        with Session(name=self._testMethodName) as s:
            clicks = os.path.join(s.dir, "clicks.txt")
            desk = s.start([tool("click_recorder"), "--color", ROOT_COLOUR, clicks], name="desktop")
            s.wait_for(lambda: desk.value("ready", "winid"), process=desk, message="the desktop window")
            # An ordinary window in the lower right, clear of the card and of the click below.
            other_proc = s.start([tool("platform_probe"), "--mode", "normal", "--rect", "900,560,500,300",
                                  "--label", "ordinary", "--report", "0"], name="ordinary")
            other = int(s.wait_for(lambda: other_proc.value("ready", "winid"), process=other_proc,
                                   message="the ordinary window"), 16)
            s.wait_for(lambda: other in s.stacking() and s.viewable(other), message="the ordinary window shown")

            write_library(s, [(7, 30, "Sunday ride")], {"lights": "off", "festival": "off"})
            s.mousemove(300, 880)
            app = Strandel(s)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the card to come to rest")
            cx, cy, w, h, _ = app.status()["cards"][0]
            before = set(s.stacking())

            s.mousemove(cx, cy)
            s.xdotool("mousedown", 1)
            try:
                new = s.wait_for(lambda: [x for x in s.stacking() if x not in before], process=app.proc,
                                 message="the lift window")
                lift = new[0]
                info = s.window_info(lift)
                self.assertEqual((int(info["Width"]), int(info["Height"])), (W, H), "covers the screen")
                self.assertEqual((int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])), (0, 0))
                order = s.stacking()
                self.assertGreater(order.index(lift), order.index(other), "above the ordinary window")
                self.assertGreater(order.index(lift), order.index(app.win), "above the string")
                state = s.xprop_atoms(lift, "_NET_WM_STATE")
                self.assertIn("_NET_WM_STATE_ABOVE", state)
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
                self.assertIn("_NET_WM_STATE_SKIP_PAGER", state)
                self.assertEqual(s.xprop_numbers(lift, "_NET_WM_DESKTOP"), [0xFFFFFFFF], "on every workspace")
                self.assertEqual(s.input_shape(lift), [], "takes no pointer input anywhere")
                self.assertNotEqual(s.active_window(), lift, "never focused")

                # Fully up: the screen dims around a large card in the middle.
                s.wait_for(lambda: close_colour(s.grab().pixel(40, H - 40)[:3], DIMMED, 10),
                           process=app.proc, message="the screen to dim")
                a = w / h
                to_w = min(a * 0.74 * H, 0.55 * W)
                to_h = to_w / a
                left, top = round(W / 2 - to_w / 2), round(H / 2 - 14 - to_h / 2)
                img = s.grab()
                self.assertTrue(close_colour(img.pixel(left + 4, top + 4)[:3], FRONT_PAPER, 8),
                                "the lifted card's paper at its top-left corner: %r" % (img.pixel(left + 4, top + 4),))
                self.assertFalse(close_colour(img.pixel(left - 30, top + 40)[:3], FRONT_PAPER, 30),
                                 "nothing of the card left of it")
                self.assertEqual(app.status().get("hz"), 60)
            finally:
                # Let go, then click straight away on the desktop while the card flies back.
                s.xdotool("mouseup", "1", "mousemove", "--sync", "100", "850", "click", "1")
            self.assertIn(lift, s.stacking(), "the lift window was still there when clicked through")
            s.wait_for(lambda: desk.count("press") >= 1, process=desk, message="the click to reach the desktop")

            s.wait_for(lambda: lift not in s.stacking(), process=app.proc, timeout=5,
                       message="the lift window to go")
            s.mousemove(300, 880)
            s.wait_for(lambda: close_colour(s.grab().pixel(40, H - 40)[:3], BACKGROUND, 6),
                       process=app.proc, message="the dimming to go")
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the card to come to rest again")
            cx, cy, w, h, _ = app.status()["cards"][0]
            img = s.grab()
            # It may hang a little askew after the swing it came back with: look near its middle.
            for x, y in ((cx, cy), (cx, cy - h // 6), (cx - w // 4, cy), (cx + w // 4, cy)):
                c = img.pixel(x, y)[:3]
                self.assertFalse(close_colour(c, BACKGROUND, 12) or close_colour(c, DIMMED, 12),
                                 "the card is back on the string at (%d, %d): %r" % (x, y, c))
            self.assertEqual(len(app.status()["cards"]), 1)


if __name__ == "__main__":
    unittest.main()
