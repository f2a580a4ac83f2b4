"""The Caption & Note window on a headless desktop: opened from a card's right-click menu, a
caption typed with the keyboard and saved shows on the card and in the records file; Escape
leaves everything as it was, also at double pixel density."""

import os
import unittest

from harness import Session, program
from strandel_app import Strandel, count_pixels, read_records, write_library, library_dir

MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x8, 0x10, 0x20
INK_MIN_BLUE_OVER_RED = 25  # handwriting ink is a dark blue (33, 43, 92); the paper is near white


def inky(c):
    r, g, b = c
    return b - r > INK_MIN_BLUE_OVER_RED and r < 170


class CaptionEditor(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def start(self, s, scale=1):
        write_library(s, [(7, 30, "")], {"lights": "off", "festival": "off"})
        s.mousemove(20 * scale, 880 * scale)
        env = {"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None
        app = Strandel(s, extra_env=env)
        s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
        s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                   message="the card to come to rest")
        return app

    def strip_box(self, app, scale=1):
        """The middle of the card's caption strip, in screen pixels (an instant print: the strip
        is the lowest quarter of the card's width)."""
        cx, cy, w, h, _ = app.status()["cards"][0]
        bottom = cy + h / 2
        box = (cx - 0.4 * w, bottom - 0.22 * w, cx + 0.4 * w, bottom - 0.05 * w)
        return tuple(int(v * scale) for v in box)

    def open_editor(self, app, scale=1):
        """Right-clicks the card and chooses the menu's first item, Edit Caption & Note…; returns
        the editor as the program reports it, once the window is shown and has the keyboard."""
        s = app.s
        before = set(s.find_windows(pid=app.proc.pid, visible=True))
        cx, cy, w, h, _ = app.status()["cards"][0]
        s.click(cx * scale, cy * scale, button=3)
        menu = s.wait_for(lambda: [w for w in s.find_windows(pid=app.proc.pid, visible=True) if w not in before],
                          process=app.proc, message="the card's menu")[0]
        s.key("Down", "Return")
        s.wait_for(lambda: not s.viewable(menu), process=app.proc, message="the menu closed")

        def shown():
            st = app.status().get("editor")
            return st if st and "save" in st["controls"] and s.viewable(int(st["window"])) else None
        st = s.wait_for(shown, process=app.proc, timeout=15, message="the Caption & Note window")
        win = int(st["window"])
        s.wait_for(lambda: s.active_window() == win, process=app.proc, message="the editor to have the keyboard")
        return st

    def click_control(self, app, st, name, scale=1):
        x, y, w, h = st["controls"][name]
        app.s.click(round((x + w / 2) * scale), round((y + h / 2) * scale))

    def test_a_typed_caption_shows_on_the_card_and_in_the_records_file(self):
        with Session(name=self._testMethodName) as s:
            app = self.start(s)
            box = self.strip_box(app)
            self.assertEqual(count_pixels(s.grab(), box, inky, step=1), 0, "a blank strip at first")

            st = self.open_editor(app)
            win = int(st["window"])
            self.assertEqual(s.xprop(win, "WM_NAME"), '"Caption & Note"')
            self.assertIn("_NET_WM_STATE_ABOVE", s.xprop_atoms(win, "_NET_WM_STATE"))
            info = s.window_info(win)
            x, w = int(info["Absolute upper-left X"]), int(info["Width"])
            self.assertEqual(w, 500)
            self.assertLess(abs(x + w / 2 - s.screen[0] / 2), 40, "centred across")
            # Not resizable: the window manager is told the smallest and largest size are one.
            hints = s.run(["xprop", "-id", str(win), "WM_NORMAL_HINTS"])
            self.assertIn("program specified minimum size: 500 by", hints)
            self.assertIn("program specified maximum size: 500 by", hints)
            # A title and a close button: the program asks for neither minimising nor maximising
            # (Motif hints: flags, functions, ...), and the window manager offers no resizing.
            # (Openbox keeps its own minimise button on every normal window whatever it is told.)
            functions = s.xprop_numbers(win, "_MOTIF_WM_HINTS")[1]
            self.assertEqual(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), 0)
            self.assertTrue(functions & MWM_FUNC_CLOSE)
            allowed = s.xprop_atoms(win, "_NET_WM_ALLOWED_ACTIONS")
            self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
            self.assertNotIn("_NET_WM_ACTION_RESIZE", allowed)
            self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", allowed)
            s.screenshot(os.path.join(s.dir, "editor.png"))

            self.click_control(app, st, "caption")
            s.xdotool("type", "--delay", "40", "Goa beach")
            s.wait_for(lambda: count_pixels(s.grab(), self.preview_box(st), inky, step=1) > 15,
                       process=app.proc, message="the preview to show the caption as it is typed")
            s.screenshot(os.path.join(s.dir, "editor-typed.png"))
            self.click_control(app, st, "save")

            s.wait_for(lambda: not s.viewable(win), process=app.proc, message="Save to close the window")
            s.wait_for(lambda: [r.get("caption") for r in read_records(s)] == ["Goa beach"], process=app.proc,
                       message="the caption in photos.json")
            s.wait_for(lambda: count_pixels(s.grab(), box, inky, step=1) > 20, process=app.proc,
                       message="the caption written on the card's strip")
            s.screenshot(os.path.join(s.dir, "card-captioned.png"))

    def preview_box(self, st):
        """The caption strip of the editor's preview card."""
        x, y, w, h = st["controls"]["preview"]
        return (x + 7, y + h - 30, x + w - 7, y + h)

    def test_escape_at_double_density_leaves_the_records_file_as_it_was(self):
        with Session(name=self._testMethodName, screen=(2880, 1800)) as s:
            app = self.start(s, scale=2)
            path = os.path.join(library_dir(s), "photos.json")
            with open(path, "rb") as f:
                before = f.read()
            st = self.open_editor(app, scale=2)
            win = int(st["window"])
            self.assertEqual(int(s.window_info(win)["Width"]), 1000, "500 points at two pixels each")
            s.screenshot(os.path.join(s.dir, "editor-x2.png"))
            self.click_control(app, st, "caption", scale=2)
            s.xdotool("type", "--delay", "40", "Not kept")
            s.key("Escape")
            s.wait_for(lambda: not s.viewable(win), process=app.proc, message="Escape to close the window")
            # The closing has been handled once the program reports no editor.
            s.wait_for(lambda: "editor" not in app.status(), process=app.proc, message="the editor gone")
            with open(path, "rb") as f:
                self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
