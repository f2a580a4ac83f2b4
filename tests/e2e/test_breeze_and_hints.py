"""The real program left alone, and empty: the idle breeze sways a string that had settled, and
the empty string's hint takes the photo dropped on its words."""

import time
import unittest

from harness import Session, program, tool
from strandel_app import Strandel, drag_pointer, read_records, write_library

W = 1440


class BreezeAndHints(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self):
        return Session(name=self._testMethodName)

    def test_the_breeze_sways_a_settled_string_once_the_computer_is_idle(self):
        # The breeze blows after 40 s without input and stops at 240 s; the stop is shown by the
        # frame-tick tests (a minute of idleness more here would show nothing new).
        with self.session() as s:
            # Along its span the string itself only leans a point or two in the wind; the cards
            # hanging from it swing visibly.
            write_library(s, [(2, 15, "left"), (3, 30, "middle"), (4, 45, "right")],
                          settings={"lights": "off", "festival": "off"})
            s.mousemove(700, 880)  # the last input: the pointer away from the string
            app = Strandel(s)
            s.wait_for(lambda: app.status().get("asleep") is True, timeout=20, process=app.proc,
                       message="the string to settle and sleep")
            self.assertIs(app.status().get("idle"), False)
            band = (0, 0, W, 660)
            still = s.grab()
            s.wait_for(lambda: app.status().get("idle") is True, timeout=50, interval=0.25, process=app.proc,
                       message="the computer to count as idle (40 s without input)")
            s.wait_for(lambda: app.status().get("hz") == 20, timeout=5, process=app.proc,
                       message="the breeze's 20 frames a second")
            # A few seconds in, the breeze is at full strength and the string sways: screens
            # a second apart differ from each other and from the settled one.
            time.sleep(4.5)
            first = s.grab()
            time.sleep(1.0)
            second = s.grab()
            self.assertEqual(app.status().get("hz"), 20)
            self.assertIs(app.status().get("asleep"), False)
            moved = lambda a, b: sum(1 for y in range(band[1] + 20, band[3], 4) for x in range(band[0], band[2], 8)
                                     if a.pixel(x, y)[:3] != b.pixel(x, y)[:3])
            self.assertGreater(moved(still, first), 20, "the string left where it had settled")
            self.assertGreater(moved(first, second), 20, "and keeps swaying")

    def test_a_photo_dropped_on_the_hint_words_hangs(self):
        source_tool = tool("drag_source")
        if not source_tool:
            self.skipTest("drag_source not built")
        with self.session() as s:
            s.mousemove(700, 880)
            app = Strandel(s)
            s.wait_for(lambda: app.status().get("hz") in (5, 10), timeout=20, process=app.proc,
                       message="the empty string to settle")
            hint = app.status().get("hint")
            self.assertTrue(hint, "the empty string shows its hint")
            x, y, w, h = hint
            picture = s.dir + "/hint.png"
            from harness import imagemagick_convert
            s.run([imagemagick_convert(), "-size", "600x400", "xc:orange", picture])
            rect = (40, 760, 120, 80)
            source = s.start([source_tool, "--rect", ",".join(map(str, rect)), picture], name="drag_source")
            win = int(s.wait_for(lambda: source.value("ready", "winid"), process=source, message="the drag source"), 16)
            s.wait_for(lambda: s.viewable(win), process=source, message="the drag source shown")
            # Onto the words "Drag a photo here", a quarter of the way in: well clear of the string.
            drag_pointer(s, (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2), (x + w // 4, y + h // 2))
            s.wait_for(lambda: source.value("done", "action") is not None, process=source, message="the drag to end")
            self.assertEqual(source.value("done", "action"), "1", "the hint took the drop")
            s.wait_for(lambda: len(read_records(s)) == 1, timeout=15, process=app.proc, message="the photo's record")
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="its card")
            self.assertIsNone(app.status().get("hint"), "no hint once a photo hangs")


if __name__ == "__main__":
    unittest.main()
