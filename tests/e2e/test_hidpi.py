"""At device pixel ratio 2 (QT_SCALE_FACTOR=2 on a 2880 x 1800 screen) the cards are drawn at
full resolution: a caption's letters have edges as narrow, in screen pixels, as at ratio 1, where
a picture drawn at ratio 1 and scaled up would have edges twice as wide or more. The input shape
still covers what is drawn."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Image, Session, imagemagick_convert, program, tool
from strandel_app import Strandel, write_library


def caption_box(card, scale):
    """The strip of a card under its picture, where the caption is written, in screen pixels."""
    cx, cy, w, h, _ = card
    return [v * scale for v in (cx - w // 2 + 6, cy + h // 2 - int(0.2 * h), cx + w // 2 - 6, cy + h // 2 - 3)]


def edge_width(image, box):
    """The mean width, in pixels, of the ramps between paper and ink along the rows of `box`: a
    ramp is a run of pixels between 10 % and 90 % of the strongest ink, with paper on one side
    and full ink on the other."""
    x0, y0, x1, y1 = box
    paper = image.pixel(x0 + 1, y1 - 1)
    rows = [[sum(abs(a - b) for a, b in zip(image.pixel(x, y)[:3], paper)) for x in range(x0, x1)]
            for y in range(y0, y1)]
    strongest = max(max(r) for r in rows)
    lo, hi = 0.1 * strongest, 0.9 * strongest
    widths = []
    for r in rows:
        x = 0
        while x < len(r):
            if not lo < r[x] < hi:
                x += 1
                continue
            start = x
            while x < len(r) and lo < r[x] < hi:
                x += 1
            before = r[start - 1] if start > 0 else 0
            after = r[x] if x < len(r) else 0
            if (before <= lo and after >= hi) or (before >= hi and after <= lo):
                widths.append(x - start)
    return sum(widths) / len(widths) if widths else None


class HiDpi(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def caption(self, scale):
        """Shows one captioned card at `scale`; returns the screenshot's path, the card and the
        input shape's check."""
        with Session(name="hidpi%d" % scale, screen=(1440 * scale, 900 * scale)) as s:
            write_library(s, [(3, 30, "Pepper")], {"lights": "off", "festival": "off"})
            s.mousemove(700 * scale, 880 * scale)
            app = Strandel(s, name="strandel", extra_env={"QT_SCALE_FACTOR": str(scale)})
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the card to come to rest")
            card = app.status()["cards"][0]
            shot = os.path.join(self.dir, "caption-%d.png" % scale)
            s.screenshot(shot)
            if tool("shape_query"):
                info = s.window_info(app.win)
                wx, wy = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
                rects = s.input_shape(app.win)

                def takes(x, y):
                    return any(rx <= x - wx < rx + rw and ry <= y - wy < ry + rh for rx, ry, rw, rh in rects)

                cx, cy, w, h, _ = card
                for fx, fy in ((0, 0), (-0.4, -0.4), (0.4, 0.4)):
                    self.assertTrue(takes(round((cx + fx * w) * scale), round((cy + fy * h) * scale)),
                                    "the card at (%s, %s) takes clicks at scale %d" % (fx, fy, scale))
                self.assertFalse(takes(cx * scale, (cy + h) * scale), "below the card they pass through")
            return shot, card

    def test_captions_are_as_sharp_at_double_density(self):
        self.dir = tempfile.mkdtemp(prefix="strandel-hidpi-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        shot1, card1 = self.caption(1)
        shot2, card2 = self.caption(2)
        one = edge_width(Image(shot1), caption_box(card1, 1))
        two = edge_width(Image(shot2), caption_box(card2, 2))
        self.assertIsNotNone(one)
        self.assertIsNotNone(two)
        limit = 1.4 * one
        self.assertLess(two, limit, "edges at ratio 2: %.2f px, at ratio 1: %.2f px" % (two, one))

        # The measure tells blur apart: the ratio-1 picture scaled up (even without smoothing)
        # has edges past the limit.
        for flt in ("point", "triangle"):
            scaled = os.path.join(self.dir, "scaled-%s.png" % flt)
            subprocess.run([imagemagick_convert(), shot1, "-filter", flt, "-resize", "200%", scaled], check=True)
            blurred = edge_width(Image(scaled), caption_box(card1, 2))
            self.assertGreater(blurred, limit, "scaled up with %s: %.2f px" % (flt, blurred))


if __name__ == "__main__":
    unittest.main()
