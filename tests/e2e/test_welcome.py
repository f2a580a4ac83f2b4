"""The first launch on a headless desktop: a fresh home shows the welcome window with its live
little string, Return starts, the samples arrive on the string, and the next launch goes straight
to work."""

import os
import unittest

from harness import Image, Session, program
from strandel_app import Strandel

WELCOME_TITLE = "Welcome to Strandel"


def differing(a, b, box, step=2, tolerance=12):
    """How many sampled pixels in box (x, y, w, h) differ between two screenshots."""
    x, y, w, h = box
    return sum(1 for yy in range(y, y + h, step) for xx in range(x, x + w, step)
               if any(abs(p - q) > tolerance for p, q in zip(a.pixel(xx, yy), b.pixel(xx, yy))))


class WelcomeWindow(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def welcome_status(self, app):
        def ready():
            st = app.status().get("welcome")
            if not st or "demo" not in st.get("controls", {}):
                return None
            return st if app.s.viewable(int(st["window"])) else None
        return app.s.wait_for(ready, process=app.proc, timeout=20, message="the welcome window")

    def test_first_launch_welcomes_and_return_starts(self):
        with Session(name=self._testMethodName) as s:
            app = Strandel(s, welcomed=False)
            st = self.welcome_status(app)
            win = int(st["window"])
            self.assertIn(win, s.find_windows(name=WELCOME_TITLE))
            x, y, w, h = st["controls"]["demo"]
            self.assertEqual((w, h), (470, 200))
            # Nothing on the real string yet, and nothing stored about the welcome.
            self.assertEqual(app.status().get("cards"), [])
            self.assertNotIn("welcomed", app.settings().get("General", {}))

            # The little string is alive: brushed by the pointer it swings, so two pictures of it
            # taken one after the other differ.
            for i in range(9):
                s.mousemove(x + 20 + i * 50, y + 60 + (i % 2) * 50)
            shots = [Image(s.screenshot(os.path.join(s.dir, "welcome-1.png")))]

            def moved():
                shots.append(Image(s.screenshot()))
                return differing(shots[0], shots[-1], (x, y, w, h)) > 20
            s.wait_for(moved, timeout=5, process=app.proc, message="the demonstration string to move")

            # Return anywhere in the window starts, as the button does.
            s.wait_for(lambda: s.active_window() == win, timeout=10, process=app.proc,
                       message="the welcome window to have the keyboard")
            s.key("Return")
            s.wait_for(lambda: "welcome" not in app.status() and win not in s.find_windows(name=WELCOME_TITLE),
                       timeout=10, process=app.proc, message="Return to close the welcome window")
            general = app.settings().get("General", {})
            self.assertEqual(general.get("welcomed"), "true")
            self.assertEqual(general.get("lights"), "off")
            self.assertEqual(general.get("onThisDay"), "false")
            # Five samples come onto the string one after another.
            s.wait_for(lambda: len(app.status().get("cards", [])) == 5, timeout=15, process=app.proc,
                       message="five samples on the string")
            self.assertFalse(os.path.exists(os.path.join(s.env["XDG_CONFIG_HOME"], "autostart",
                                                         "org.strandel.Strandel.desktop")))
            self.assertEqual(app.terminate(), 0)

            # The next launch is a welcomed one: the string and its samples, no window.
            again = Strandel(s, name="again", welcomed=False)
            again.s.wait_for(lambda: len(again.status().get("cards", [])) == 5, timeout=15,
                             process=again.proc, message="the samples again")
            self.assertNotIn("welcome", again.status())
            self.assertEqual(s.find_windows(name=WELCOME_TITLE), [])


if __name__ == "__main__":
    unittest.main()
