"""Open With: `strandel FILE…` hangs the files on the running string (the second start hands them
over and exits at once), or starts the string with them hung."""

import os
import time
import unittest

from harness import Session, imagemagick_convert, program
from strandel_app import Strandel, read_records

W = 1440


class OpenWith(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self):
        return Session(name=self._testMethodName)

    def make_files(self, s):
        """a.jpg, b.webp and notes.txt in the session folder (the programs' working folder)."""
        s.run([imagemagick_convert(), "-size", "1200x900", "gradient:orange-purple", os.path.join(s.dir, "a.jpg")])
        s.run([imagemagick_convert(), "-size", "600x800", "gradient:teal-yellow", os.path.join(s.dir, "b.webp")])
        with open(os.path.join(s.dir, "notes.txt"), "w") as f:
            f.write("shopping: bread, string\n")

    def second_start(self, s, *files):
        """Starts the program again with `files` (relative to its working folder) and returns its
        exit code, failing unless it ends within a few seconds."""
        started = time.monotonic()
        second = s.start([program()] + list(files), name="second")
        s.wait_for(lambda: second.popen.poll() is not None, timeout=5, message="the second start to exit")
        self.assertLess(time.monotonic() - started, 5)
        return second.popen.returncode

    def assert_side_by_side_from_the_middle(self, cards):
        xs = [c[0] for c in cards]
        self.assertEqual(xs, sorted(xs))
        self.assertLess(abs(xs[0] - W // 2), 60, "the first hangs at the middle")
        self.assertGreater(xs[1] - xs[0], 60, "the next beside it")

    def test_the_running_string_takes_the_files_and_the_second_start_exits(self):
        with self.session() as s:
            self.make_files(s)
            s.mousemove(700, 880)
            app = Strandel(s)
            self.assertEqual(self.second_start(s, "a.jpg", "b.webp", "notes.txt"), 0)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 2, timeout=15, process=app.proc,
                       message="two photos hung")
            s.wait_for(lambda: len(read_records(s)) == 2, timeout=15, process=app.proc, message="two records")
            self.assert_side_by_side_from_the_middle(app.status()["cards"])
            # Handing over files is not a reopen: no Settings window.
            self.assertNotIn("settings", app.status())

            # Nothing that qualifies: the drop's answer, and still a clean exit.
            self.assertEqual(self.second_start(s, "notes.txt", "missing.jpg"), 0)
            app.wait_status("toast", "That file is not a photo", "the not-a-photo answer")
            self.assertEqual(len(app.status()["cards"]), 2)
            self.assertIsNone(app.proc.popen.poll(), "the first keeps running")

    def test_with_no_string_running_the_files_start_it(self):
        with self.session() as s:
            self.make_files(s)
            s.mousemove(700, 880)
            app = Strandel(s, args=["a.jpg", "notes.txt", "b.webp"])
            s.wait_for(lambda: len(app.status().get("cards", [])) == 2, timeout=15, process=app.proc,
                       message="two photos hung at start")
            self.assert_side_by_side_from_the_middle(app.status()["cards"])
            self.assertEqual(app.terminate(), 0)


if __name__ == "__main__":
    unittest.main()
