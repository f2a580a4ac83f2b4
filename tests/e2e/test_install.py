"""The installed program: `cmake --install` into a temporary prefix puts the program, its resources
and the desktop's files (menu entry, icons, metainfo) where they belong, the desktop's own
validators accept them, and the program run from there finds its resources by itself."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import REPO, Session, program
from strandel_app import Strandel, write_library

APP_ID = "org.strandel.Strandel"


def build_dir():
    """The build tree that holds the program under test (BUILD/src/strandel), if it is one."""
    if not program():
        return None
    build = os.path.dirname(os.path.dirname(os.path.abspath(program())))
    return build if os.path.exists(os.path.join(build, "CMakeCache.txt")) else None


def caption_ink(image, card):
    """The caption's ink on a card, as a set of (x, y) relative to the ink's top-left corner: the
    dark pixels of the strip under the picture."""
    cx, cy, w, h, _ = card
    x0, x1 = cx - w // 2 + 6, cx + w // 2 - 6
    y0, y1 = cy + h // 2 - int(0.22 * h), cy + h // 2 - 3
    ink = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if sum(image.pixel(x, y)[:3]) < 400]
    if not ink:
        return set()
    left, top = min(x for x, _ in ink), min(y for _, y in ink)
    return {(x - left, y - top) for x, y in ink}


def overlap(a, b):
    return len(a & b) / max(1, len(a | b))


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = None
        if not build_dir():
            return
        cls.prefix = tempfile.mkdtemp(prefix="strandel-install-")
        subprocess.run(["cmake", "--install", build_dir(), "--prefix", cls.prefix],
                       check=True, capture_output=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        if cls.prefix:
            shutil.rmtree(cls.prefix, ignore_errors=True)

    def setUp(self):
        if not self.prefix:
            self.skipTest("no build tree beside the program (run_e2e.py --program BUILD/src/strandel)")

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_layout_and_the_desktops_validators(self):
        expected = [
            ("bin", "strandel"),
            ("share", "strandel", "Fonts", "Kalam-Regular.ttf"),
            ("share", "strandel", "Samples", "sample-3.jpg"),
            ("share", "strandel", "Backdrop.jpg"),
            ("share", "applications", APP_ID + ".desktop"),
            ("share", "metainfo", APP_ID + ".metainfo.xml"),
            ("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg"),
            ("share", "icons", "hicolor", "256x256", "apps", APP_ID + ".png"),
        ]
        for parts in expected:
            self.assertTrue(os.path.isfile(self.path(*parts)), os.path.join(*parts))
        self.assertTrue(os.access(self.path("bin", "strandel"), os.X_OK))

        desktop = self.path("share", "applications", APP_ID + ".desktop")
        done = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout.strip(), "", "no warnings either")
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        done = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

        with open(desktop) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Exec"], "strandel %F")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["StartupNotify"], "false")
        self.assertEqual(entry["MimeType"], "image/jpeg;image/png;image/webp;image/tiff;image/bmp;image/gif;")
        size = subprocess.run(["file", "-b", self.path("share", "icons", "hicolor", "256x256", "apps",
                                                      APP_ID + ".png")], capture_output=True, text=True).stdout
        self.assertIn("256 x 256", size)

    def run_caption(self, binary, resources, name):
        """Starts `binary` on a string with one captioned card and returns (status, caption ink);
        `resources` is the STRANDEL_RESOURCES it is given, or None for none at all."""
        with Session(name=name) as s:
            s.env.pop("STRANDEL_RESOURCES", None)
            write_library(s, [(3, 30, "Pepper")], {"lights": "off", "festival": "off"})
            s.mousemove(700, 880)
            env = {"STRANDEL_RESOURCES": resources} if resources is not None else {}
            app = Strandel(s, binary=binary, name=name, extra_env=env)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the card to come to rest")
            status = app.status()
            ink = caption_ink(s.grab(), status["cards"][0])
            self.assertEqual(app.terminate(), 0)
            return status, ink

    def test_the_installed_program_finds_its_resources_and_writes_captions_by_hand(self):
        status, installed = self.run_caption(self.path("bin", "strandel"), None, "installed")
        # From the prefix, not the source tree the binary was built beside.
        self.assertEqual(os.path.realpath(status["resources"]), os.path.realpath(self.path("share", "strandel")))
        self.assertGreaterEqual(status["fonts"], 5, "the handwriting fonts registered")
        self.assertGreater(len(installed), 40, "ink of the caption")

        # The same caption drawn by the build with the source tree's resources, and by one with no
        # fonts at all (the system's fallback face): the installed one is the first, letter for letter.
        _, reference = self.run_caption(program(), os.path.join(REPO, "resources"), "reference")
        empty = tempfile.mkdtemp(prefix="strandel-nofonts-")
        try:
            _, fallback = self.run_caption(program(), empty, "fallback")
        finally:
            shutil.rmtree(empty, ignore_errors=True)
        self.assertGreater(overlap(installed, reference), 0.9)
        self.assertLess(overlap(fallback, reference), 0.6, "the check tells the fonts apart")


if __name__ == "__main__":
    unittest.main()
