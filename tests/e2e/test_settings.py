"""The Settings window on a headless desktop: opened from the tray and by a second launch, its
controls change the string at once, its buttons act on the string while it stays open, and Open at
login writes the desktop's autostart entry."""

import os
import shlex
import time
import unittest

from harness import Session, program
from strandel_app import Strandel, TrayMenu, card_boxes, write_library

W, H = 1440, 900
BACKGROUND = (51, 102, 153)     # the session's desktop, #336699
RED_STRING = (189, 41, 43)      # the "red" string colour, 0.74 0.16 0.17
FRONT_PAPER = (251, 250, 246)   # an instant print's paper
SETTINGS_ITEM = 4               # in the tray menu, counting enabled items from Find My String


def near(c, want, tol=10):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def string_column(img, x, y0=20, y1=600):
    """The rows at column x that are not the desktop's blue: where the string is drawn."""
    return [y for y in range(y0, y1) if not near(img.pixel(x, y)[:3], BACKGROUND, 12)]


class SettingsWindow(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self):
        return Session(name=self._testMethodName)

    def settings_status(self, app, control=None):
        """The open Settings window as the program reports it ({window, controls}), once it is
        shown (and, when given, once `control` is on screen)."""
        def ready():
            st = app.status().get("settings")
            if not st or (control and control not in st.get("controls", {})):
                return None
            return st if app.s.viewable(int(st["window"])) else None
        return app.s.wait_for(ready, process=app.proc, timeout=15,
                              message="the Settings window" + (" showing " + control if control else ""))

    def click_control(self, app, name, fx=0.5, fy=0.5):
        """Clicks the control `name` of the Settings window at fraction (fx, fy) of its box."""
        x, y, w, h = self.settings_status(app, name)["controls"][name]
        app.s.click(round(x + fx * (w - 1)), round(y + fy * (h - 1)))

    def show_pane(self, app, number, control):
        self.click_control(app, "pane/%d" % number)
        self.settings_status(app, control)

    def test_changes_show_at_once(self):
        with self.session() as s:
            # One photo at the left, clear of the centred window; lights and festivals off.
            write_library(s, [(7, 8, "")], {"lights": "off", "festival": "off"})
            s.mousemove(700, 880)
            app = Strandel(s)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
            s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                       message="the card to come to rest")

            TrayMenu(app).choose(SETTINGS_ITEM)
            st = self.settings_status(app)
            win = int(st["window"])
            self.assertEqual(s.xprop(win, "WM_NAME"), '"Strandel Settings"')
            x, y, w, h = (int(s.window_info(win)[k]) for k in
                          ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
            self.assertEqual((w, h), (720, 560))
            self.assertLess(abs((x + w / 2) - W / 2), 40, "centred across")
            s.wait_for(lambda: s.active_window() == win, process=app.proc, message="Settings to have the keyboard")

            column = 150  # left of the window and of the card
            before = string_column(s.grab(), column)
            self.assertTrue(before, "the string crosses column %d" % column)

            # The colour: a click on the red swatch turns the string red within a second.
            self.show_pane(app, 1, "stringColor/red")
            self.click_control(app, "stringColor/red")
            clicked = time.monotonic()
            s.wait_for(lambda: app.settings()["General"].get("stringColor") == "red", process=app.proc,
                       message="red stored")
            # One screenshot, well within a second of the click, already shows it.
            time.sleep(max(0.0, 0.5 - (time.monotonic() - clicked)))
            self.assertLess(time.monotonic() - clicked, 1.0)
            img = s.grab()
            self.assertTrue(any(near(img.pixel(column, y)[:3], RED_STRING, 30)
                                for y in range(before[0] - 4, before[-1] + 5)), "the string drawn red")

            # The thickness: a click on the slider's thick end, then End, draws the heaviest line.
            self.click_control(app, "thickness", fx=0.98)
            s.key("End")
            s.wait_for(lambda: float(app.settings()["General"].get("thickness", 0)) > 3.5, process=app.proc,
                       message="a thick string stored")
            s.wait_for(lambda: len(string_column(s.grab(), column)) >= len(before) + 1, timeout=2,
                       process=app.proc, message="a thicker line drawn")

            # The frame: Borderless takes the paper away from the card's corner.
            status = app.status()
            cx, cy, cw, ch, _ = status["cards"][0]
            corner = (cx - cw // 2 + 3, cy - ch // 2 + 3)
            self.assertTrue(near(s.grab().pixel(*corner)[:3], FRONT_PAPER, 8), "paper at the corner first")
            self.show_pane(app, 2, "frame")
            self.click_control(app, "frame")
            time.sleep(0.3)  # the picker's list opens; the keys below choose in it
            s.key("End", "Return")
            s.wait_for(lambda: app.settings()["General"].get("frame") == "bare", process=app.proc,
                       message="Borderless stored")

            def paper_gone():
                st = app.status()
                if not st.get("cards"):
                    return False
                cx, cy, cw, ch, _ = st["cards"][0]
                return not near(s.grab().pixel(cx - cw // 2 + 3, cy - ch // 2 + 3)[:3], FRONT_PAPER, 8)
            s.wait_for(paper_gone, timeout=2, process=app.proc, message="the card without its paper")

            # The pane shown last is where the window opens next time.
            s.key("ctrl+w")
            s.wait_for(lambda: not s.viewable(win), process=app.proc, message="Ctrl+W to close Settings")
            self.assertEqual(app.settings()["General"].get("settingsTab"), "2")

    def test_start_over_and_second_launch(self):
        with self.session() as s:
            write_library(s, [], {"lights": "off", "festival": "off"})
            conf = os.path.join(s.env["XDG_CONFIG_HOME"], "Strandel", "Strandel.conf")
            with open(conf, "a") as f:
                f.write("settingsTab=1\n\n[pins]\n0=0.04, 0.05\n30=0.5, 0.2\n59=0.96, 0.05\n")
            app = Strandel(s)
            app.wait_status("nails", 3, "three nails from the settings")

            second = s.start([program()], name="second")
            s.wait_for(lambda: second.popen.poll() is not None, timeout=10, message="the second launch to exit")
            st = self.settings_status(app, "removeNails")
            win = int(st["window"])

            self.click_control(app, "removeNails")
            app.wait_status("nails", 2, "the middle nail taken out")
            self.assertTrue(s.viewable(win), "Settings stays open")
            self.assertEqual(sorted(app.pins()), [0, 59])

            # Open at login: the toggle writes the autostart entry, naming a program that exists.
            self.show_pane(app, 0, "login")
            entry = os.path.join(s.env["XDG_CONFIG_HOME"], "autostart", "org.strandel.Strandel.desktop")
            self.assertFalse(os.path.exists(entry))
            self.click_control(app, "login")
            s.wait_for(lambda: os.path.exists(entry), process=app.proc, message="the autostart entry")
            with open(entry) as f:
                lines = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            executable = shlex.split(lines["Exec"])[0]
            self.assertTrue(os.path.isabs(executable))
            self.assertTrue(os.access(executable, os.X_OK), executable)
            self.assertEqual(os.path.realpath(executable), os.path.realpath(program()))
            self.click_control(app, "login")
            s.wait_for(lambda: not os.path.exists(entry), process=app.proc, message="the entry removed")


if __name__ == "__main__":
    unittest.main()
