"""Snow that falls and settles on the string, and a photo's birthday confetti, in the real program."""

import json
import os
import time
import unittest

from harness import Session, program
from strandel_app import Strandel, card_boxes, count_pixels, darkest_twine, library_dir, write_library

W, H = 1440, 900
BACKGROUND = (51, 102, 153)


def whitish(c):
    r, g, b = c
    return r > 225 and g > 225 and b > 225


def confetti_coloured(c):
    """The green (0.42, 0.9, 0.45) and red (1, 0.38, 0.32) strips, which nothing else on the
    string or the desktop's blue shows."""
    r, g, b = c
    return (g - r > 70 and g - b > 70) or (r - g > 110 and r - b > 110)


class Particles(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self):
        return Session(name=self._testMethodName)

    def test_winter_snow_falls_and_whitens_the_string(self):
        with self.session() as s:
            # No breeze: the pointer rests, the computer goes idle, and the string must hang still.
            write_library(s, [], {"festival": "winter", "lights": "off", "breeze": "false",
                                  "welcomed": "true"})
            s.mousemove(700, 880)
            app = Strandel(s)
            # The string drops from its straight start into its curve; then the pointer comes to
            # rest 40 points below it, a third of the way along.
            s.wait_for(lambda: darkest_twine(s.grab(), W // 3, 50, 640)[0] > 80, timeout=10,
                       interval=0.3, process=app.proc, message="the string to hang down")
            time.sleep(1)
            img = s.grab()
            columns = (W // 4, W // 2, 3 * W // 4)
            lines = [darkest_twine(img, x, 50, 640)[0] for x in columns]

            def white_above(image, x, y):
                return sum(1 for yy in range(y - 12, y - 1) if whitish(image.pixel(x, yy)[:3]))

            s.mousemove(W // 3, darkest_twine(img, W // 3, 50, 640)[0] + 40)
            s.wait_for(lambda: app.status().get("particles", {}).get("snow", 0) > 20, timeout=10,
                       process=app.proc, message="flakes in the air")
            lowest = max(lines)
            s.wait_for(lambda: count_pixels(s.grab(), (0, lowest + 30, W, 640), whitish, step=2) >= 3,
                       timeout=10, interval=0.5, process=app.proc, message="white flakes below the string")
            s.screenshot(os.path.join(s.dir, "snowing.png"))

            # After a minute, snow lies along the string, white on top of the twine.
            time.sleep(60)
            self.assertGreaterEqual(app.status().get("settled", 0), 3, "a few points of snow lie on it")
            img = s.grab()
            s.screenshot(os.path.join(s.dir, "whitened.png"))
            whitened = 0
            for x in columns:
                # A sloping twine two pixels thick can fall across a pixel boundary at one column,
                # blending both rows with the desktop; the nearest column that shows it whole counts.
                found = [(xx,) + darkest_twine(img, xx, 50, 640) for xx in range(x - 3, x + 4)]
                xx, y, d = min(found, key=lambda f: f[2])
                self.assertLess(d, 90, "the twine still shows under the snow at x %d" % x)
                whitened += white_above(img, xx, y) >= 2
            self.assertGreaterEqual(whitened, 2, "white above the string at two of three places")

    def test_a_birthday_photo_glows_and_throws_confetti_at_start(self):
        with self.session() as s:
            write_library(s, [(3, 15, "Pepper"), (5, 45, "")], {"festival": "off", "lights": "off",
                                                                 "welcomed": "true"})
            path = os.path.join(library_dir(s), "photos.json")
            with open(path) as f:
                records = json.load(f)
            records[0]["birthday"] = time.strftime("%m-%d")
            with open(path, "w") as f:
                json.dump(records, f)

            s.mousemove(700, 880)
            app = Strandel(s)
            s.wait_for(lambda: app.status().get("particles", {}).get("confetti", 0) > 0, timeout=10,
                       process=app.proc, message="confetti in the air")
            self.assertEqual(app.status()["particles"]["confetti"], 70, "one burst of seventy")

            # Thrown up from the birthday card: coloured strips around it, none near the other.
            def confetti_near(card_index):
                status = app.status()
                cx, cy, w, h, _ = status["cards"][card_index]
                box = (max(cx - 320, 0), 0, min(cx + 320, W), min(cy + h, 640))
                return count_pixels(s.grab(), box, confetti_coloured, outside=card_boxes(status))

            # The compositor shows the first frames a little after the program drew them.
            s.wait_for(lambda: confetti_near(0) > 10, timeout=4, interval=0.1, process=app.proc,
                       message="confetti by the birthday card on the screen")
            s.screenshot(os.path.join(s.dir, "confetti.png"))

            # 4.5 s later it has all come down and gone; the card still glows gold.
            s.wait_for(lambda: app.status().get("particles", {}).get("confetti") == 0, timeout=15,
                       process=app.proc, message="the confetti to end")
            self.assertLess(confetti_near(0), 3)
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the cards to come to rest")
            status = app.status()

            def glow_beside(img, card_index):
                cx, cy, w, h, _ = status["cards"][card_index]
                return [img.pixel(cx + side * (w // 2 + 24), cy)[0] - BACKGROUND[0] for side in (-1, 1)]

            # The glow pulses (its strength swings by more than half over about 3 s): it is read
            # over half of a pulse, at its brightest there.
            brightest, other = [-255, -255], []
            until = time.monotonic() + 1.8
            while time.monotonic() < until:
                img = s.grab()
                brightest = [max(a, b) for a, b in zip(brightest, glow_beside(img, 0))]
                other += glow_beside(img, 1)
                time.sleep(0.2)
            self.assertTrue(all(d > 25 for d in brightest), "gold glow beside the birthday card: %s" % brightest)
            self.assertTrue(all(abs(d) < 12 for d in other), "no glow beside the other card: %s" % other)


if __name__ == "__main__":
    unittest.main()
