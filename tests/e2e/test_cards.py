"""Photos from the library folder hang as cards, turn over, and the scene dresses up."""

import time
import unittest

from harness import Session, program
from strandel_app import Strandel, card_boxes, count_pixels, write_library

FRONT_PAPER = (251, 250, 246)   # 0.985 0.98 0.965
BACK_PAPER = (245, 241, 231)    # 0.96 0.945 0.905


def near(c, want, tol=6):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def gold(c):
    r, g, b = c
    return r > 200 and 150 < g < 215 and b < 120


def lit_bulb(c):
    r, g, b = c
    return r > 235 and g > 190 and b > 120 and r - b > 40


class Cards(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self):
        return Session(name=self._testMethodName)

    def start(self, s, settings):
        write_library(s, [(3, 12, "Pepper"), (7, 30, "Sunday ride"), (5, 46, "")], settings)
        s.mousemove(700, 880)
        began = time.time()
        app = Strandel(s)
        s.wait_for(lambda: len(app.status().get("cards", [])) == 3, process=app.proc, message="three cards")
        # The status file says when the first frame was painted, on the wall clock and counted
        # from the process's start (to the kernel's 10 ms tick, hence the allowance).
        first = s.wait_for(lambda: app.status().get("firstFrame"), process=app.proc, message="the first frame")
        now = time.time()
        self.assertLessEqual(1000 * began, first["epochMs"])
        self.assertLessEqual(first["epochMs"], 1000 * now)
        self.assertGreater(first["ms"], 0)
        self.assertLessEqual(first["ms"], first["epochMs"] - 1000 * began + 20)
        s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                   message="the cards to come to rest")
        return app

    def test_three_cards_hang_and_one_turns_over(self):
        with self.session() as s:
            app = self.start(s, {"lights": "off", "festival": "off"})
            img = s.grab()
            cards = app.status()["cards"]
            xs = [c[0] for c in cards]
            self.assertEqual(xs, sorted(xs), "left to right in rope order")
            for cx, cy, w, h, back in cards:
                self.assertFalse(back)
                # The paper shows just inside the card's top-left corner, the picture in the middle
                # of its upper part, and no background blue there.
                self.assertTrue(near(img.pixel(cx - w // 2 + 3, cy - h // 2 + 3)[:3], FRONT_PAPER),
                                "paper at the corner of the card at %d" % cx)
                picture = img.pixel(cx, cy - h // 6)[:3]
                self.assertFalse(near(picture, FRONT_PAPER) or near(picture, (51, 102, 153), 12))

            cx, cy, w, h, _ = cards[1]
            s.mousemove(cx, cy - h // 6)
            s.xdotool("click", "--repeat", "2", "--delay", "80", "1")
            s.mousemove(700, 880)
            s.wait_for(lambda: app.status()["cards"][1][4] is True, process=app.proc, message="the card turned")
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the turn to finish")
            cx, cy, w, h, _ = app.status()["cards"][1]
            img = s.grab()
            self.assertTrue(near(img.pixel(cx, cy - h // 6)[:3], BACK_PAPER, 8), "the back's paper")

    def test_christmas_stars_and_lit_bulbs(self):
        with self.session() as s:
            app = self.start(s, {"lights": "always", "festival": "christmas"})
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, message="settled")
            band = (0, 20, 1440, 500)

            # The compositor may show the settled string a little after the program has drawn it
            # on a loaded machine: wait for the screen itself, with a deadline.
            def lit_and_decorated():
                img, cards = s.grab(), card_boxes(app.status())
                return (count_pixels(img, band, gold, outside=cards) > 20
                        and count_pixels(img, band, lit_bulb, outside=cards) > 20)

            s.wait_for(lit_and_decorated, timeout=15, interval=0.5, process=app.proc,
                       message="golden stars and lit bulbs on the string")

        with self.session() as s:
            app = self.start(s, {"lights": "off", "festival": "off"})
            img = s.grab()
            band, cards = (0, 20, 1440, 500), card_boxes(app.status())
            self.assertLess(count_pixels(img, band, gold, outside=cards), 5)
            self.assertLess(count_pixels(img, band, lit_bulb, outside=cards), 5)


if __name__ == "__main__":
    unittest.main()
