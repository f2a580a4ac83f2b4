"""The scene drawn from its image caches (bulbs, stars, glows, turned cards) looks the same as the
same scene drawn afresh (SIGUSR1 switches the running program over), at density 1 and 2; and so
does the scene left behind by the frames of a swing, which are painted straight into the window's
backing store (each clears and paints only where something moved)."""

import os
import signal
import unittest

from harness import Session, program
from strandel_app import Strandel, write_library

# Seven photos at fixed places, the lights on, Christmas, no breeze: a still scene that uses
# every cached drawing but the lamps.
PHOTOS = [(2, 6, "Pepper"), (3, 12, ""), (4, 18, "Sunday ride"), (5, 26, ""), (6, 32, "Chai"),
          (7, 40, ""), (8, 46, "")]
SETTINGS = {"lights": "always", "festival": "christmas", "breeze": "false"}

# Per channel, out of 255. Copies land within an eighth of a pixel of the live drawing and a
# bulb's brightness is kept in 32 steps: the sharp edges of bulbs and stars differ by a few
# dozen levels at most, everything else by a few.
EDGE_TOLERANCE = 48
CLOSE = 6
# Of the compared pixels, the share that may differ by more than CLOSE (the edges of bulbs).
EDGE_SHARE = 0.002


class FrameCaches(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def steady_screen(self, s, app):
        """The screen once two grabs in a row are the same."""
        shots = [s.grab()]

        def steady():
            shots.append(s.grab())
            return shots[-1].data == shots[-2].data

        s.wait_for(steady, timeout=20, interval=0.3, process=app.proc, message="a steady screen")
        return shots[-1]

    def sweep(self, s, app, scale):
        """A hand along the string, just above the cards, then away."""
        cards = app.status()["cards"]
        y = min(cy - h // 2 for _, cy, _, h, _ in cards) - 14
        moves = []
        for x in range(cards[0][0] - 40, cards[-1][0] + 40, 12):
            moves += ["mousemove", str(x * scale), str(y * scale), "sleep", "0.016"]
        s.run(["xdotool"] + moves, timeout=60)
        s.mousemove(700 * scale, 880 * scale)

    def compare(self, scale, swing=False):
        with Session(name="frame-caches-%d" % scale, screen=(1440 * scale, 900 * scale)) as s:
            write_library(s, PHOTOS, SETTINGS)
            s.mousemove(700 * scale, 880 * scale)
            app = Strandel(s, extra_env={"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None)
            s.wait_for(lambda: len(app.status().get("cards", [])) == len(PHOTOS), process=app.proc,
                       message="the cards")
            if swing:
                self.sweep(s, app, scale)
            # The lights faded in, the snow of the first seconds fallen, the cards at rest: the
            # quiet rate, and nothing more to draw.
            s.wait_for(lambda: app.status().get("hz") == 5, timeout=90, process=app.proc,
                       message="the quiet rate")
            cached = self.steady_screen(s, app)
            status = app.status()
            self.assertTrue(status["caches"])
            self.assertGreater(status["turnedCards"], 0, "the cards were drawn from images")
            # The same scene drawn afresh, in the same process: the string, its snow and the
            # cards stay exactly where they are.
            os.kill(app.proc.pid, signal.SIGUSR1)
            app.wait_status("caches", False, "drawing afresh")
            live = self.steady_screen(s, app)
            self.assertEqual(app.status()["cards"], status["cards"], "the cards did not move")

        # The stars sway with the time of the frame, which moves on between the two drawings: each
        # star's reach is left out (their drawing is compared in the widget tests).
        # The status is in the screen's points: the screenshot has `scale` pixels to a point.
        reach = 40 * scale
        stars = [(x * scale - reach, y * scale, x * scale + reach, y * scale + 2 * reach)
                 for x, y in status["ornaments"]]
        self.assertTrue(stars, "Christmas stars hang between the photos")
        bottom = (max(cy + h // 2 for _, cy, _, h, _ in status["cards"]) + 40) * scale
        width = cached.width
        compared = differing = worst = 0
        for y in range(0, min(bottom, cached.height)):
            row = slice(3 * y * width, 3 * (y + 1) * width)
            skip = [(a, c) for a, b, c, d in stars if b <= y < d]
            kept = width - sum(min(c, width) - max(a, 0) for a, c in skip)
            compared += kept
            if cached.data[row] == live.data[row]:
                continue
            for x in range(width):
                if any(a <= x < c for a, c in skip):
                    continue
                i = 3 * (y * width + x)
                d = max(abs(cached.data[i + k] - live.data[i + k]) for k in range(3))
                if d > CLOSE:
                    differing += 1
                worst = max(worst, d)
        print("frame caches at density %d: %d of %d pixels differ by more than %d, at most by %d"
              % (scale, differing, compared, CLOSE, worst))
        self.assertLessEqual(worst, EDGE_TOLERANCE, "largest difference of one channel")
        self.assertLessEqual(differing, EDGE_SHARE * compared,
                             "%d of %d pixels differ by more than %d" % (differing, compared, CLOSE))

    def test_cached_scene_matches_live_drawing(self):
        self.compare(1)

    def test_cached_scene_matches_live_drawing_at_density_2(self):
        self.compare(2)

    def test_a_swing_leaves_the_scene_as_drawn_afresh(self):
        self.compare(1, swing=True)

    def test_a_swing_leaves_the_scene_as_drawn_afresh_at_density_2(self):
        self.compare(2, swing=True)


if __name__ == "__main__":
    unittest.main()
