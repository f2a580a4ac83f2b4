"""Starting the real program in a harness session and reading what it reports."""

import configparser
import json
import os
import signal
import time

from harness import E2EError, program, tool, wait_for

TWINE = (148, 112, 79)  # the string's default colour, 0.58 0.44 0.31

# Settings every launch starts from unless the test wrote its own: the fairy lights follow the
# sunset and festivals follow the calendar, so left at their defaults they would make a test's
# screenshots depend on the hour and the day it runs.
BASELINE = {"lights": "off", "festival": "off"}


def add_baseline(config_path, baseline=BASELINE):
    """Adds each baseline key the settings file does not name to its [General] section."""
    lines = []
    if os.path.exists(config_path):
        with open(config_path) as f:
            lines = f.read().splitlines()
    if "[General]" not in lines:
        lines = ["[General]"] + ([""] if lines else []) + lines
    start = lines.index("[General]") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("[")), len(lines))
    named = {line.split("=", 1)[0].strip() for line in lines[start:end] if "=" in line}
    missing = ["%s=%s" % kv for kv in baseline.items() if kv[0] not in named]
    lines[start:start] = missing
    os.makedirs(os.path.dirname(config_path), exist_ok=True)
    with open(config_path, "w") as f:
        f.write("\n".join(lines) + "\n")


class Strandel:
    """The program running in a session, with its status file and settings file at hand."""

    def __init__(self, session, extra_env=None, name="strandel", wait_shown=True, welcomed=True, binary=None,
                 args=()):
        self.s = session
        if welcomed:
            mark_welcomed(session)
        self.status_path = os.path.join(session.scratch, "status-%s.json" % name)
        env = {"STRANDEL_STATUS_FILE": self.status_path}
        env.update(extra_env or {})
        add_baseline(self.config_path)
        self.proc = session.start([binary or program()] + list(args), name=name, extra_env=env)
        self.win = int(session.wait_for(lambda: self.status().get("window"), process=self.proc,
                                        message="the string window", timeout=20))
        if wait_shown:
            session.wait_for(lambda: self.win in session.stacking() and session.viewable(self.win),
                             process=self.proc, message="the string window to be managed and shown")

    def status(self):
        try:
            with open(self.status_path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait_status(self, key, value, message, timeout=10.0):
        self.s.wait_for(lambda: self.status().get(key) == value, process=self.proc, timeout=timeout,
                        message=message)

    @property
    def config_path(self):
        return os.path.join(self.s.env["XDG_CONFIG_HOME"], "Strandel", "Strandel.conf")

    def settings(self):
        """The settings file as {section: {key: value}} (QSettings' INI: [General] and groups)."""
        parser = configparser.RawConfigParser(strict=False)
        parser.optionxform = str
        if os.path.exists(self.config_path):
            parser.read(self.config_path)
        return {sec: dict(parser.items(sec)) for sec in parser.sections()}

    def pins(self):
        return {int(k): tuple(float(v) for v in val.split(",")) for k, val in self.settings().get("pins", {}).items()}

    def state(self):
        return self.s.xprop_atoms(self.win, "_NET_WM_STATE")

    def terminate(self, timeout=5.0):
        """Sends SIGTERM, as a session ending does, and returns the exit code; fails the test when
        the program has not ended within `timeout` seconds."""
        os.kill(self.proc.pid, signal.SIGTERM)
        wait_for(lambda: self.proc.popen.poll() is not None, timeout=timeout,
                 message="%s to end after SIGTERM" % self.proc.name)
        return self.proc.popen.returncode


def mark_welcomed(session):
    """Sets `welcomed=true` in the session's settings file (keeping what is there), so the program
    starts past its first-launch welcome window."""
    conf = os.path.join(session.env["XDG_CONFIG_HOME"], "Strandel", "Strandel.conf")
    os.makedirs(os.path.dirname(conf), exist_ok=True)
    text = open(conf).read() if os.path.exists(conf) else ""
    lines = text.splitlines()
    if "[General]" not in lines:
        lines = ["[General]"] + ([""] if lines else []) + lines
    start = lines.index("[General]") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("[")), len(lines))
    if any(line.split("=", 1)[0].strip() == "welcomed" for line in lines[start:end]):
        return
    lines.insert(start, "welcomed=true")
    with open(conf, "w") as f:
        f.write("\n".join(lines) + "\n")


def darkest_twine(image, x, y0, y1):
    """The row between y0 and y1 at column x whose colour is nearest the twine colour, and the
    distance of that colour from it."""
    best, best_d = None, 1e9
    for y in range(y0, y1):
        c = image.pixel(x, y)
        d = sum(abs(a - b) for a, b in zip(c[:3], TWINE))
        if d < best_d:
            best, best_d = y, d
    return best, best_d


def write_library(session, photos, settings=None):
    """Puts sample pictures in the library folder with a records file naming them, before the
    program starts. `photos` is a list of (sample number, rope index, caption)."""
    import shutil
    import uuid
    from harness import REPO
    lib = os.path.join(session.env["XDG_DATA_HOME"], "Strandel")
    os.makedirs(lib, mode=0o700, exist_ok=True)
    records = []
    for number, at, caption in photos:
        name = str(uuid.uuid4()).upper()
        shutil.copy(os.path.join(REPO, "resources", "Samples", "sample-%d.jpg" % number),
                    os.path.join(lib, name + ".jpg"))
        records.append({"id": name, "file": name + ".jpg", "at": at, "caption": caption, "note": "",
                        "added": -63114076800, "onThisDay": False})
    with open(os.path.join(lib, "photos.json"), "w") as f:
        json.dump(records, f)
    if settings:
        conf = os.path.join(session.env["XDG_CONFIG_HOME"], "Strandel")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "Strandel.conf"), "w") as f:
            f.write("[General]\n" + "".join("%s=%s\n" % kv for kv in settings.items()))
    return lib


def count_pixels(image, box, predicate, step=2, outside=()):
    """How many sampled pixels inside box (x0, y0, x1, y1), and outside every rectangle of
    `outside`, satisfy predicate((r, g, b))."""
    x0, y0, x1, y1 = box

    def excluded(x, y):
        return any(a <= x < c and b <= y < d for a, b, c, d in outside)

    return sum(1 for y in range(y0, y1, step) for x in range(x0, x1, step)
               if not excluded(x, y) and predicate(image.pixel(x, y)[:3]))


def card_boxes(status, margin=20):
    """The cards' rectangles (with a margin for the clip and the swing) from the status file."""
    return [(cx - w // 2 - margin, cy - h // 2 - margin - 16, cx + w // 2 + margin, cy + h // 2 + margin)
            for cx, cy, w, h, _ in status.get("cards", [])]


def library_dir(session):
    """The program's library folder in a session."""
    return os.path.join(session.env["XDG_DATA_HOME"], "Strandel")


def read_records(session):
    """The records file as a list of dicts; [] while it is missing or half-written."""
    try:
        with open(os.path.join(library_dir(session), "photos.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return []


def drag_pointer(session, start, end, steps=8, pause=0.25, button=1):
    """Presses at `start`, moves to `end` in `steps` moves `pause` seconds apart (drag and drop
    between programs needs the pauses to pass its messages), and releases there."""
    session.mousemove(*start)
    session.xdotool("mousedown", button)
    (x0, y0), (x1, y1) = start, end
    for i in range(1, steps + 1):
        time.sleep(pause)
        session.mousemove(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))
    time.sleep(pause)
    session.xdotool("mouseup", button)


class TrayMenu:
    """The program's tray icon in the session's panel, and its menu chosen with the pointer (to
    open it) and the keyboard (to pick an item)."""

    def __init__(self, app):
        self.app, s = app, app.s
        self.icon = s.wait_for(lambda: [w for w in s.find_windows(pid=app.proc.pid) if w != app.win
                                        and s.window_info(w).get("Width") in ("22", "24", "20", "16", "18")],
                               process=app.proc, message="the tray icon")[0]
        info = s.window_info(self.icon)
        self.x = int(info["Absolute upper-left X"]) + int(info["Width"]) // 2
        self.y = int(info["Absolute upper-left Y"]) + int(info["Height"]) // 2

    def shown(self):
        """The open menu's windows: the program's windows that no window manager handles, shown
        (Qt 6.4 marks a tray menu as a normal window, not a pop-up menu)."""
        s, found = self.app.s, []
        for w in s.find_windows(pid=self.app.proc.pid):
            if w in (self.app.win, self.icon):
                continue
            info = s.window_info(w)
            if info.get("Override Redirect State") == "yes" and info.get("Map State") == "IsViewable":
                found.append(w)
        return found

    def choose(self, item_index):
        """Opens the menu with a click on the icon and picks the enabled item `item_index` (0 is
        Find My String; separators and the disabled hint do not count) with the arrow keys."""
        s = self.app.s
        s.wait_for(lambda: not self.shown(), process=self.app.proc, message="the tray menu closed")
        s.click(self.x, self.y)
        s.wait_for(self.shown, process=self.app.proc, message="the tray menu open")
        s.key(*(["Down"] * (item_index + 1)), "Return")
