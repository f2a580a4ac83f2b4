"""Photos come and go on the real string: dropped from another program, slid along, resized with
the wheel, and taken down through the right-click menu."""

import os
import re
import socket
import struct
import subprocess
import time
import unittest
import zlib

from harness import Session, imagemagick_convert, program, tool
from strandel_app import (Strandel, darkest_twine, drag_pointer, library_dir, read_records,
                          write_library)

W = 1440
UUID_JPEG = re.compile(r"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.jpg$")


def image_size(path):
    out = subprocess.run([imagemagick_convert(), path, "-format", "%w %h", "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]), int(out[1])


def stored_jpegs(s):
    folder = library_dir(s)
    return sorted(f for f in os.listdir(folder) if f.endswith(".jpg")) if os.path.isdir(folder) else []


def bomb_png(side=15000):
    """An RGB PNG of side x side pixels (under the megapixel cap, and of a kind that is decoded
    row by row, so it is read to the end) that compresses to a few hundred kilobytes: every row
    is zeros. One block of rows is compressed once and repeated, each copy starting afresh."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    block = (b"\0" * (3 * side + 1)) * 100
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    segment = deflate.compress(block) + deflate.flush(zlib.Z_FULL_FLUSH)
    check = 1
    for _ in range(side // 100):
        check = zlib.adler32(block, check)
    body = b"\x78\xda" + segment * (side // 100) + b"\x03\x00" + struct.pack(">I", check)
    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) + chunk(b"IEND", b"")


class Photos(unittest.TestCase):
    def setUp(self):
        if not program():
            self.skipTest("no program given (run_e2e.py --program)")

    def session(self):
        return Session(name=self._testMethodName)

    def settled(self, s, app):
        s.mousemove(700, 880)
        s.wait_for(lambda: app.status().get("hz") in (5, 10, 20), timeout=30, process=app.proc,
                   message="the string to come to rest")

    def drag_source(self, s, items, rect=(40, 760, 120, 80)):
        path = tool("drag_source")
        if not path:
            self.skipTest("drag_source not built")
        proc = s.start([path, "--rect", ",".join(map(str, rect))] + list(items), name="drag_source")
        win = int(s.wait_for(lambda: proc.value("ready", "winid"), process=proc, message="the drag source"), 16)
        s.wait_for(lambda: s.viewable(win), process=proc, message="the drag source shown")
        return proc, (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)

    def string_point(self, s, x):
        y, d = darkest_twine(s.grab(), x, 40, 640)
        self.assertLess(d, 60, "the twine at x=%d" % x)
        return x, y

    def test_dropping_two_photos_then_a_text_file(self):
        with self.session() as s:
            big = os.path.join(s.dir, "big.jpg")
            wide = os.path.join(s.dir, "wide.png")
            notes = os.path.join(s.dir, "notes.txt")
            s.run([imagemagick_convert(), "-size", "2400x1800", "gradient:orange-purple", big])
            s.run([imagemagick_convert(), "-size", "900x300", "xc:teal", wide])
            with open(notes, "w") as f:
                f.write("shopping: bread, string\n")

            app = Strandel(s)
            self.settled(s, app)
            target = self.string_point(s, W // 2)
            source, start = self.drag_source(s, [big, wide])
            drag_pointer(s, start, target)
            s.wait_for(lambda: source.value("done", "action") is not None, process=source, message="the drag to end")
            self.assertEqual(source.value("done", "action"), "1", "the string took the drop as a copy")

            s.wait_for(lambda: len(read_records(s)) == 2, timeout=15, process=app.proc, message="two records")
            records = read_records(s)
            files = stored_jpegs(s)
            self.assertEqual(sorted(r["file"] for r in records), files)
            for name in files:
                self.assertRegex(name, UUID_JPEG)
                self.assertLessEqual(max(image_size(os.path.join(library_dir(s), name))), 1600)
            self.assertEqual(sorted(max(image_size(os.path.join(library_dir(s), n))) for n in files), [900, 1600])
            # Side by side from the drop point, the first at the middle of the string.
            ats = [r["at"] for r in records]
            self.assertLess(abs(ats[0] - 30), 3)
            self.assertGreater(ats[1], ats[0] + 3)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 2, process=app.proc, message="two cards")
            self.assertTrue(os.path.exists(big) and os.path.exists(wide), "the dropped files stay where they were")

            s.stop(source)
            self.settled(s, app)
            target = self.string_point(s, W // 4)
            source, start = self.drag_source(s, [notes])
            drag_pointer(s, start, target)
            s.wait_for(lambda: app.status().get("toast") == "That file is not a photo", process=app.proc,
                       message="the not-a-photo toast")
            self.assertEqual(len(read_records(s)), 2)
            self.assertEqual(len(stored_jpegs(s)), 2)

    def test_a_drop_of_decompression_bombs_neither_freezes_the_string_nor_holds_up_the_quit(self):
        with self.session() as s:
            bomb = bomb_png()
            paths = []
            for i in range(12):
                paths.append(os.path.join(s.dir, "bomb-%d.png" % i))
                with open(paths[-1], "wb") as f:
                    f.write(bomb)

            app = Strandel(s)
            self.settled(s, app)
            x, y = self.string_point(s, W // 2)
            source, start = self.drag_source(s, paths)
            drag_pointer(s, start, (x, y))
            s.wait_for(lambda: app.status().get("imports", 0) >= 6, timeout=10, process=app.proc,
                       message="the pictures being read")
            s.stop(source)

            # While they are read, the string still follows the pointer: swept down through it,
            # it swings, and successive screenshots find the twine at different heights.
            column = W // 3
            top, _ = darkest_twine(s.grab(), column, 40, 640)
            for dy in range(-60, 61, 15):
                s.mousemove(column, top + dy)
                time.sleep(0.02)
            rows = set()
            for _ in range(8):
                rows.add(darkest_twine(s.grab(), column, 40, 640)[0])
                time.sleep(0.08)
            self.assertGreater(app.status().get("imports", 0), 0, "the pictures are still being read")
            self.assertGreaterEqual(len(rows), 3, "the string moves while the pictures are read: %s" % rows)

            # A session ending now is answered at once, not after the reading.
            began = time.monotonic()
            self.assertEqual(app.terminate(timeout=10), 0)
            self.assertLess(time.monotonic() - began, 3.0, "the program ended soon after SIGTERM")

    def test_dropping_a_link_fetches_the_picture(self):
        with self.session() as s:
            web = os.path.join(s.dir, "web")
            tmp = os.path.join(s.dir, "tmp")
            os.makedirs(web)
            os.makedirs(tmp)
            s.run([imagemagick_convert(), "-size", "800x600", "gradient:yellow-green", os.path.join(web, "photo.jpg")])
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                port = probe.getsockname()[1]
            server = s.start(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", web,
                              str(port)], name="web")
            s.wait_for(lambda: self.answers(port), process=server, message="the web server")

            app = Strandel(s, extra_env={"TMPDIR": tmp})
            self.settled(s, app)
            target = self.string_point(s, W // 2)
            base = "http://127.0.0.1:%d/" % port
            source, start = self.drag_source(s, [base + "photo.jpg", base + "missing.jpg"])
            drag_pointer(s, start, target)
            s.wait_for(lambda: len(read_records(s)) == 1, timeout=15, process=app.proc, message="the fetched photo")
            s.wait_for(lambda: app.status().get("toast", "") == "That photo could not be downloaded.",
                       process=app.proc, message="the failed link's toast")
            self.assertEqual(image_size(os.path.join(library_dir(s), read_records(s)[0]["file"])), (800, 600))
            s.wait_for(lambda: os.listdir(tmp) == [], process=app.proc, message="the download folder removed")

    @staticmethod
    def answers(port):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            return False

    def test_string_menu_adds_a_nail_and_reaches_the_application(self):
        with self.session() as s:
            app = Strandel(s)
            self.settled(s, app)
            x, y = self.string_point(s, W // 3)
            nails = app.status()["nails"]
            before = set(s.find_windows(pid=app.proc.pid, visible=True))

            def choose(keys):
                s.click(x, y + 10, button=3)
                menu = s.wait_for(lambda: [w for w in s.find_windows(pid=app.proc.pid, visible=True)
                                           if w not in before], process=app.proc, message="the string menu")[0]
                s.key(*keys)
                s.wait_for(lambda: not s.viewable(menu), message="the menu closed")

            choose(["Down", "Return"])  # Add Nail Here
            s.wait_for(lambda: app.status()["nails"] == nails + 1, process=app.proc, message="a new nail")
            self.assertEqual(len(app.pins()), nails + 1, "the nails saved")
            choose(["Up", "Return"])  # Settings…, which the application opens
            s.wait_for(lambda: app.status().get("settings") and s.viewable(int(app.status()["settings"]["window"])),
                       process=app.proc, message="the application's Settings window")

    def test_sliding_a_card_saves_its_new_place(self):
        with self.session() as s:
            write_library(s, [(3, 20, "Pepper")], {"lights": "off", "festival": "off"})
            app = Strandel(s)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
            self.settled(s, app)
            cx, cy, w, h, _ = app.status()["cards"][0]
            drag_pointer(s, (cx, cy), (cx + 300, cy), steps=10, pause=0.05)
            s.wait_for(lambda: read_records(s) and read_records(s)[0]["at"] > 26, timeout=10, process=app.proc,
                       message="the new place saved")

    def test_right_click_menu_turns_over_and_takes_down_after_asking(self):
        with self.session() as s:
            write_library(s, [(3, 16, "Pepper"), (7, 40, "")], {"lights": "off", "festival": "off"})
            app = Strandel(s)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 2, process=app.proc, message="two cards")
            self.settled(s, app)
            before = set(s.find_windows(pid=app.proc.pid, visible=True))

            def open_menu(card):
                cx, cy, w, h, _ = app.status()["cards"][card]
                s.click(cx, cy, button=3)
                return s.wait_for(lambda: [w for w in s.find_windows(pid=app.proc.pid, visible=True)
                                           if w not in before], process=app.proc, message="the menu")[0]

            # Turn Over is the second item, after Edit Caption & Note….
            menu = open_menu(1)
            info = s.window_info(menu)
            self.assertGreater(int(info["Height"]), 60, "a menu of several items")
            s.key("Down", "Down", "Return")
            s.wait_for(lambda: not s.viewable(menu), message="the menu closed")
            s.wait_for(lambda: app.status()["cards"][1][4] is True, process=app.proc, message="the card turned over")

            # Remove Photo is the last; the captioned card asks first, and Cancel keeps it.
            pepper = read_records(s)[0]["file"]

            def take_down_question():
                menu = open_menu(0)
                s.key("Up", "Return")
                s.wait_for(lambda: not s.viewable(menu), message="the menu closed")
                return s.wait_for(lambda: [w for w in s.find_windows(pid=app.proc.pid, visible=True)
                                           if w not in before and s.viewable(w)], process=app.proc,
                                  message="the question")[0]

            box = take_down_question()
            self.assertEqual(s.run(["xdotool", "getwindowname", str(box)]).strip(), "Strandel")
            s.key("Escape")
            s.wait_for(lambda: not s.viewable(box), message="the question answered")
            self.assertIn(pepper, stored_jpegs(s))
            self.assertEqual(len(app.status()["cards"]), 2)

            box = take_down_question()
            s.key("Return")  # Take Down is the default button
            s.wait_for(lambda: pepper not in stored_jpegs(s), process=app.proc, message="its JPEG deleted")
            s.wait_for(lambda: len(read_records(s)) == 1, process=app.proc, message="its record gone")
            s.wait_for(lambda: len(app.status()["cards"]) == 1, process=app.proc, message="its card gone")

    def test_the_wheel_over_a_card_resizes_it(self):
        with self.session() as s:
            write_library(s, [(5, 30, "Up north")], {"lights": "off", "festival": "off"})
            app = Strandel(s)
            s.wait_for(lambda: len(app.status().get("cards", [])) == 1, process=app.proc, message="the card")
            self.settled(s, app)
            cx, cy, w, h, _ = app.status()["cards"][0]
            s.mousemove(cx, cy)
            s.xdotool("click", "--repeat", "3", "--delay", "60", "4")
            s.wait_for(lambda: (read_records(s)[0].get("scale") or 1) > 1.1, timeout=4, process=app.proc,
                       message="the larger scale saved")
            grown = app.status()["cards"][0][2]
            self.assertGreater(grown, w)
            s.xdotool("click", "--repeat", "6", "--delay", "60", "5")
            s.wait_for(lambda: (read_records(s)[0].get("scale") or 1) < 1.0, timeout=4, process=app.proc,
                       message="the smaller scale saved")


if __name__ == "__main__":
    unittest.main()
