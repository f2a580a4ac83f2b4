"""A desktop without a system tray (GNOME without an extension): starting the program again opens
Settings, and the Settings window carries the string's commands, so nothing is out of reach."""

import unittest

from harness import Session, program
from strandel_app import Strandel

# The menu's enabled items, in order.
FIND, ADD, KEEP_IN_FRONT, HIDE, QUIT = range(5)


class NoTray(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def choose(self, app, button, item):
        """Opens the commands menu with a click on its button and picks the enabled item `item`."""
        s = app.s
        x, y, w, h = button
        # Away first: a synchronous move to where the pointer already is waits for nothing.
        s.mousemove(x + w // 2, y - 40)
        s.click(x + w // 2, y + h // 2)
        s.wait_for(lambda: self.menu_shown(app), process=app.proc, message="the commands menu open")
        s.key(*(["Down"] * (item + 1)), "Return")
        if item == QUIT:
            return  # the program may be gone before its menu can be seen closing
        s.wait_for(lambda: not self.menu_shown(app), process=app.proc, message="the commands menu closed")

    def menu_shown(self, app):
        s = app.s
        for w in s.find_windows(pid=app.proc.pid):
            info = s.window_info(w)
            if info.get("Override Redirect State") == "yes" and info.get("Map State") == "IsViewable":
                return True
        return False

    def test_settings_carries_the_tray_commands(self):
        with Session(name="no_tray", panel=False) as s:
            s.mousemove(700, 880)
            app = Strandel(s)
            # The menu entry's second start is how the user reaches the program here.
            second = s.start([program()], name="second")
            s.wait_for(lambda: second.popen.poll() is not None, timeout=10, message="the second start to exit")
            self.assertEqual(second.popen.returncode, 0)
            controls = s.wait_for(lambda: app.status().get("settings", {}).get("controls", {}).get("commands")
                                  and app.status()["settings"]["controls"], process=app.proc,
                                  timeout=15, message="Settings with the commands button")
            button = controls["commands"]
            sidebar = controls["sidebar"]
            self.assertLessEqual(button[1] + button[3], sidebar[1] + 560, "inside the window")
            s.screenshot(s.dir + "/settings-commands.png")

            self.choose(app, button, HIDE)
            app.wait_status("visible", False, "the string hidden")
            self.assertEqual(app.settings()["General"].get("hidden"), "true")

            self.choose(app, button, FIND)
            app.wait_status("visible", True, "the string found again")
            app.wait_status("front", True, "Find My String brings it in front")

            self.choose(app, button, KEEP_IN_FRONT)
            s.wait_for(lambda: app.settings()["General"].get("onTop") == "true", process=app.proc,
                       message="kept in front")

            self.choose(app, button, QUIT)
            s.wait_for(lambda: app.proc.popen.poll() is not None, timeout=10, message="the program to quit")
            self.assertEqual(app.proc.popen.returncode, 0)


if __name__ == "__main__":
    unittest.main()
