"""The X11 desktop services under openbox, through platform_probe (a window like the string
window) and click_recorder (a desktop-type window standing for the icon layer)."""

import os
import subprocess
import time
import unittest

from harness import Session, close_colour, cpu_seconds, hex_colour, parse_fields, tool

STRING_RECT = (0, 24, 1440, 400)          # where the probe puts its string-like window
SHAPE = (100, 100, 200, 50)               # its input shape, window coordinates
FILL = "#e0a030"                          # the colour it paints the shape with
DESKTOP_FILL = "#2e5a3c"                  # click_recorder's background
REPORT_QUIET = 200                        # ms between the probe's reports, as a quiet string's frames
REPORT_BREEZE = 50                         # and as the breeze's


def rect_arg(r):
    return ",".join(str(v) for v in r)


def global_point(x, y):
    """A point in the string window's coordinates on the screen."""
    return STRING_RECT[0] + x, STRING_RECT[1] + y


class PlatformTest(unittest.TestCase):
    def setUp(self):
        self.probe = tool("platform_probe")
        self.recorder = tool("click_recorder")
        if not (self.probe and self.recorder and tool("shape_query")):
            self.skipTest("platform_probe, click_recorder or shape_query not built (pass --tools)")

    def session(self, **kw):
        return Session(name=self._testMethodName, **kw)

    def start_probe(self, s, *args, name="probe"):
        proc = s.start([self.probe] + [str(a) for a in args], name=name)
        win = s.wait_for(lambda: proc.value("ready", "winid"), process=proc, message=name + " to show")
        win = int(win, 16)
        s.wait_for(lambda: win in s.stacking() and s.viewable(win), process=proc,
                   message=name + " to be managed and shown")
        return proc, win

    def start_string(self, s, *args, name="probe"):
        """A string-like window with the usual input shape, reporting every 100 ms."""
        return self.start_probe(s, "--rect", rect_arg(STRING_RECT), "--shape", rect_arg(SHAPE),
                                "--fill", FILL, "--report", 100, *args, name=name)

    def start_normal(self, s, rect, name="ordinary"):
        return self.start_probe(s, "--mode", "normal", "--rect", rect_arg(rect), "--label", name,
                                "--report", 0, name=name)

    def start_recorder(self, s):
        path = os.path.join(s.dir, "clicks.txt")
        proc = s.start([self.recorder, path, "--color", DESKTOP_FILL], name="desktop")
        win = int(s.wait_for(lambda: proc.value("ready", "winid"), process=proc,
                             message="the desktop window"), 16)
        s.wait_for(lambda: win in s.stacking(), process=proc, message="the desktop window to be managed")
        return proc, win, path

    @staticmethod
    def clicks(path):
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [tuple(int(v) for v in line.split()) for line in f if line.strip()]

    @staticmethod
    def status(proc, key):
        """The newest value of `key` in the probe's status lines."""
        return proc.value("status", key)

    def wait_status(self, s, proc, key, value, message, timeout=10.0):
        """Waits for a status line with key=value that was printed after this call began."""
        start = proc.count("status")
        s.wait_for(lambda: proc.count("status") > start and self.status(proc, key) == value,
                   timeout=timeout, process=proc, message=message)


class DesktopLevel(PlatformTest):
    def test_string_window_is_on_every_workspace_and_in_no_task_list(self):
        with self.session() as s:
            probe, win = self.start_string(s)
            _, other = self.start_normal(s, (500, 500, 300, 200))
            wanted = {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
            s.wait_for(lambda: wanted <= set(s.xprop_atoms(win, "_NET_WM_STATE")),
                       message="below, skip taskbar and pager")
            self.assertEqual(s.xprop_numbers(win, "_NET_WM_DESKTOP"), [0xFFFFFFFF])
            self.assertIn("False", s.xprop(win, "WM_HINTS"), "the window must not ask for keyboard focus")

            s.xdotool("set_desktop", 2)
            s.wait_for(lambda: s.xprop_numbers(None, "_NET_CURRENT_DESKTOP") == [2], message="workspace 3")
            s.wait_for(lambda: not s.viewable(other), message="the ordinary window to stay behind")
            self.assertTrue(s.viewable(win), "the string must come along to every workspace")
            s.xdotool("set_desktop", 0)

    def test_stays_between_the_desktop_and_ordinary_windows(self):
        with self.session() as s:
            _, desktop, _ = self.start_recorder(s)
            probe, win = self.start_string(s, "--companion")
            companion = int(probe.value("ready", "companion"), 16)
            _, other = self.start_normal(s, (200, 60, 400, 300))

            def order():
                stack = s.stacking()
                return [stack.index(w) for w in (desktop, win, companion, other)]

            def below_all():
                d, w, c, o = order()
                return d < w < c and w < o

            # A window of the same program (the Settings window, say) does not lift the string.
            s.wait_for(below_all, message="desktop < string < ordinary windows")
            s.click(*global_point(SHAPE[0] + 10, SHAPE[1] + 10))  # openbox raises what is clicked
            s.wait_for(lambda: probe.count("press") == 1, process=probe, message="the click on the string")
            self.assertTrue(below_all(), "a click raised the string over ordinary windows")

            probe.send("front 1")
            s.wait_for(lambda: order()[1] == max(order()), message="the string in front of everything")
            states = s.xprop_atoms(win, "_NET_WM_STATE")
            self.assertIn("_NET_WM_STATE_ABOVE", states)
            self.assertNotIn("_NET_WM_STATE_BELOW", states)
            self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", states)

            probe.send("front 0")
            s.wait_for(below_all, message="the string back at desktop level")
            self.assertNotIn("_NET_WM_STATE_ABOVE", s.xprop_atoms(win, "_NET_WM_STATE"))
            self.assertEqual(s.input_shape(win), [SHAPE], "switching levels must keep the input shape")
            self.assertEqual(s.xprop_numbers(win, "_NET_WM_DESKTOP"), [0xFFFFFFFF])

    def test_level_desktop_and_shape_survive_hiding(self):
        with self.session() as s:
            probe, win = self.start_string(s)
            _, other = self.start_normal(s, (200, 60, 400, 300))
            probe.send("front 1")
            s.wait_for(lambda: s.stacking().index(win) > s.stacking().index(other), message="in front")
            probe.send("hide")
            s.wait_for(lambda: win not in s.stacking(), message="the window to go")
            probe.send("show")
            s.wait_for(lambda: win in s.stacking() and s.viewable(win),
                       message="the same native window back (Qt must not build a new one)")
            s.wait_for(lambda: s.stacking().index(win) > s.stacking().index(other), message="still in front")
            s.wait_for(lambda: s.input_shape(win) == [SHAPE], message="the input shape back")
            s.wait_for(lambda: s.xprop_numbers(win, "_NET_WM_DESKTOP") == [0xFFFFFFFF],
                       message="on every workspace again")
            self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", s.xprop_atoms(win, "_NET_WM_STATE"))
            probe.send("front 0")
            s.wait_for(lambda: s.stacking().index(win) < s.stacking().index(other), message="back below")


class PointerInput(PlatformTest):
    def test_clicks_fall_through_where_nothing_is_drawn(self):
        with self.session() as s:
            _, _, clicks = self.start_recorder(s)
            probe, win = self.start_string(s)
            s.wait_for(lambda: s.input_shape(win) == [SHAPE], message="the input shape")

            def through(x, y):
                """Clicks at a global point that must reach the desktop beneath."""
                before = len(self.clicks(clicks))
                s.click(x, y)
                s.wait_for(lambda: self.clicks(clicks)[before:] == [(x, y, 1)],
                           message="the desktop to get the click at %d,%d" % (x, y))

            def caught(x, y):
                """Clicks at a global point that the string window must take."""
                presses = probe.count("press")
                s.click(x, y)
                s.wait_for(lambda: probe.count("press") > presses, process=probe,
                           message="the string to get the click at %d,%d" % (x, y))
                self.assertEqual(probe.last("press")["_"], [str(x), str(y), "1"])

            for level in ("0", "1"):
                with self.subTest(front=level):
                    probe.send("front " + level)
                    s.wait_for(lambda: (level == "1") == ("_NET_WM_STATE_ABOVE"
                                                          in s.xprop_atoms(win, "_NET_WM_STATE")),
                               message="level " + level)
                    through(*global_point(600, 300))                  # inside the window, nothing drawn
                    caught(*global_point(SHAPE[0] + 5, SHAPE[1] + 5))  # on what it drew
                    through(*global_point(SHAPE[0] - 1, SHAPE[1]))    # one pixel left of it
                    # The press taken by the string never reached the desktop.
                    self.assertNotIn(global_point(SHAPE[0] + 5, SHAPE[1] + 5) + (1,), self.clicks(clicks))

            # A new shape replaces the old one.
            probe.send("shape 700,200,40,40")
            s.wait_for(lambda: s.input_shape(win) == [(700, 200, 40, 40)], message="the new input shape")
            through(*global_point(SHAPE[0] + 5, SHAPE[1] + 5))
            caught(*global_point(710, 210))
            probe.send("shape")
            s.wait_for(lambda: s.input_shape(win) == [], message="an empty input shape")
            through(*global_point(710, 210))

    def test_clicking_the_string_takes_no_focus(self):
        with self.session() as s:
            probe, win = self.start_string(s)
            _, other = self.start_normal(s, (600, 500, 300, 200))
            s.xdotool("windowactivate", "--sync", other)
            s.wait_for(lambda: s.active_window() == other, message="the ordinary window to be active")
            s.click(*global_point(SHAPE[0] + 5, SHAPE[1] + 5))
            s.wait_for(lambda: probe.count("press") == 1, process=probe, message="the click on the string")
            # The window manager acts on a click before it lets the window have it; a request sent
            # after the press reached the window is handled after any focus change it caused.
            probe.send("front 1")
            s.wait_for(lambda: "_NET_WM_STATE_ABOVE" in s.xprop_atoms(win, "_NET_WM_STATE"),
                       message="in front")
            self.assertEqual(s.active_window(), other)

    def test_topmost_window_names_the_client_under_the_pointer(self):
        with self.session() as s:
            _, desktop, _ = self.start_recorder(s)
            probe, win = self.start_string(s)
            _, other = self.start_normal(s, (600, 500, 300, 200))  # framed by openbox
            cases = [
                ("transparent part of the string window", global_point(900, 300), win),
                ("what the string drew", global_point(SHAPE[0] + 5, SHAPE[1] + 5), win),
                ("an ordinary window (its client, not its frame)", (700, 600), other),
                ("the bare desktop", (300, 700), desktop),
            ]
            for what, (x, y), expected in cases:
                with self.subTest(what):
                    s.mousemove(x, y)
                    s.wait_for(lambda: self.status(probe, "topmost") == hex(expected), process=probe,
                               message="topmost at %d,%d to be %s (%s)" % (x, y, hex(expected), what))

    def test_idle_time_restarts_with_input(self):
        with self.session() as s:
            probe, _ = self.start_string(s)
            s.wait_for(lambda: float(self.status(probe, "idle") or 0) >= 1.5, timeout=15,
                       process=probe, message="1.5 s without input")
            s.mousemove(400, 600)
            s.wait_for(lambda: float(self.status(probe, "idle")) < 0.5, process=probe,
                       message="the idle time to restart after a pointer move")
            s.wait_for(lambda: float(self.status(probe, "idle")) >= 1.0, process=probe,
                       message="the idle time to grow again")
            s.key("shift")
            s.wait_for(lambda: float(self.status(probe, "idle")) < 0.5, process=probe,
                       message="the idle time to restart after a key press")


class Occlusion(PlatformTest):
    AREA = SHAPE  # the part of the string window whose cover is asked about

    def test_covered_only_when_ordinary_windows_hide_the_whole_area(self):
        with self.session() as s:
            probe, win = self.start_string(s, "--area", rect_arg(self.AREA))
            self.wait_status(s, probe, "covered", "0", "uncovered at first")
            area_x, area_y = global_point(self.AREA[0], self.AREA[1])
            _, other = self.start_normal(s, (area_x - 20, area_y - 20, self.AREA[2] + 40, self.AREA[3] + 40))

            def frame_move(x, y):
                s.xdotool("windowmove", "--sync", other, x, y)

            cases = [  # (where the ordinary window goes, covered?)
                ((area_x - 20, area_y - 20), "1"),
                ((area_x + 50, area_y - 20), "0"),   # covers three quarters of the width
                ((area_x - 20, area_y + 30), "0"),   # covers the lower part only
                ((800, 600), "0"),                   # elsewhere
                ((area_x - 10, area_y - 10), "1"),
            ]
            for (x, y), covered in cases:
                with self.subTest(at=(x, y)):
                    frame_move(x, y)
                    self.wait_status(s, probe, "covered", covered,
                                     "covered=%s with the window at %d,%d" % (covered, x, y))

            # A covering window on another workspace no longer covers.
            s.xdotool("set_desktop_for_window", other, 1)
            self.wait_status(s, probe, "covered", "0", "uncovered once the window left the workspace")

    def test_in_front_nothing_covers_it(self):
        with self.session() as s:
            probe, win = self.start_string(s, "--area", rect_arg(self.AREA))
            area_x, area_y = global_point(self.AREA[0], self.AREA[1])
            self.start_normal(s, (area_x - 20, area_y - 20, self.AREA[2] + 40, self.AREA[3] + 40))
            self.wait_status(s, probe, "covered", "1", "covered at desktop level")
            probe.send("front 1")
            self.wait_status(s, probe, "covered", "0", "not covered in front of all windows")


class NoCompositor(PlatformTest):
    def test_without_compositor_only_the_drawn_region_shows(self):
        with self.session(compositor=False) as s:
            self.start_recorder(s)
            probe, win = self.start_string(s)
            self.wait_status(s, probe, "compositor", "0", "no compositor reported")
            s.wait_for(lambda: s.bounding_shape(win) == (True, [SHAPE]),
                       message="the bounding shape cut to the drawing")
            self.assertEqual(s.input_shape(win), [SHAPE])

            inside = global_point(SHAPE[0] + 10, SHAPE[1] + 10)
            outside = global_point(600, 300)
            shot = s.wait_for(lambda: self._shows(s, {inside: FILL, outside: DESKTOP_FILL}),
                              message="the drawing over the desktop, no black")
            self.assertTrue(shot)

            probe.send("shape 400,50,60,30;500,50,60,30")
            s.wait_for(lambda: s.bounding_shape(win) == (True, [(400, 50, 60, 30), (500, 50, 60, 30)]),
                       message="the bounding shape to follow the drawing")

            # A compositor that starts later gets the whole window back to blend.
            s.start_compositor()
            self.wait_status(s, probe, "compositor", "1", "the compositor to be noticed", timeout=10)
            s.wait_for(lambda: not s.bounding_shape(win)[0], timeout=10, message="the bounding shape removed")
            self.assertEqual(s.input_shape(win), [(400, 50, 60, 30), (500, 50, 60, 30)])
            s.wait_for(lambda: self._shows(s, {global_point(410, 60): FILL, outside: DESKTOP_FILL}),
                       message="transparent pixels blended by the compositor")

    @staticmethod
    def _shows(s, expected):
        image = s.grab()
        return all(close_colour(image.pixel(x, y), hex_colour(colour)) for (x, y), colour in expected.items())


class Cost(PlatformTest):
    def test_asking_sixty_times_a_second_is_cheap(self):
        with self.session() as s:
            self.start_recorder(s)
            probe, _ = self.start_probe(s, "--rect", rect_arg(STRING_RECT), "--shape", rect_arg(SHAPE),
                                        "--report", 16)
            for i in range(6):  # a few ordinary windows to look through
                self.start_normal(s, (100 + 120 * i, 450, 200, 150), name="ordinary-%d" % i)
            before_lines, before_cpu = probe.count("status"), cpu_seconds(probe.pid)
            started = time.monotonic()
            s.wait_for(lambda: time.monotonic() - started >= 3.0, interval=0.25, message="3 s of reports")
            lines = probe.count("status") - before_lines
            share = (cpu_seconds(probe.pid) - before_cpu) / (time.monotonic() - started)
            self.assertGreater(lines, 100, "the probe must have asked about 60 times a second")
            # Idle time, topmost window, covered and compositor: a few round trips per frame.
            self.assertLess(share, 0.2, "%.0f%% of a core for %d reports" % (100 * share, lines))


class QuietCost(PlatformTest):
    """Pointer, modifier keys and the window stack are asked again only after something happened."""

    def start_quiet(self, s, *args, period=REPORT_QUIET):
        """A string-like window reporting 5 times a second (or every `period` ms), as a quiet
        string's frames come, without asking the idle time, whose query would bring a fresh
        pointer along: what it sees of the pointer comes from input events."""
        probe, win = self.start_string(s, "--report", period, "--no-idle", *args)
        s.wait_for(lambda: probe.count("status") >= 5, process=probe, message="the first reports")
        self.assertEqual(self.status(probe, "input_events"), "1", "XInput2 raw events on this server")
        self.assertEqual(self.status(probe, "stack_events"), "1", "the root's change reports")
        return probe, win

    def settle(self, s, probe, lines=8):
        """Waits until the round-trip counters stood still over the last `lines` reports: the
        window manager may still be busy with the windows just shown."""
        def still():
            reports = [l for l in probe.snapshot() if l.startswith("status ")][-lines:]
            seen = {(f.get("pointer_round_trips"), f.get("stack_round_trips"))
                    for f in (parse_fields(l) for l in reports)}
            return len(reports) == lines and len(seen) == 1
        s.wait_for(still, process=probe, message="the desktop to stand still")

    @staticmethod
    def counters(probe):
        return (probe.count("status"), int(probe.value("status", "pointer_round_trips")),
                int(probe.value("status", "stack_round_trips")))

    def lines_until(self, s, probe, key, value, message):
        """How many reports came after this call began before one showed key=value."""
        start = probe.count("status")
        s.wait_for(lambda: self.status(probe, key) == value, process=probe, message=message)
        return probe.count("status") - start

    def test_a_still_desktop_costs_no_round_trips(self):
        # As the quiet string's frames come, and the breeze's 20 a second, whose swaying cards
        # ask about another area at every frame.
        for period, sway in ((REPORT_QUIET, False), (REPORT_BREEZE, False), (REPORT_BREEZE, True)):
            with self.subTest(period=period, sway=sway):
                self.still_desktop_costs_no_round_trips(period, sway)

    def still_desktop_costs_no_round_trips(self, period, sway):
        with self.session() as s:
            probe, _ = self.start_quiet(s, "--area", rect_arg(SHAPE), *(["--sway"] if sway else []), period=period)
            area_x, area_y = global_point(SHAPE[0], SHAPE[1])
            _, other = self.start_normal(s, (800, 500, 300, 200))
            self.wait_status(s, probe, "covered", "0", "uncovered at first")
            self.settle(s, probe)
            lines, pointer_trips, stack_trips = self.counters(probe)
            s.wait_for(lambda: probe.count("status") >= lines + 15, timeout=15, process=probe,
                       message="fifteen more reports")
            _, pointer_after, stack_after = self.counters(probe)
            self.assertEqual(pointer_after, pointer_trips, "the pointer was asked for though nothing moved")
            self.assertEqual(stack_after, stack_trips, "the stack was asked for though no window changed")

            # A window moved over the string is seen by the next reports, with one new snapshot.
            s.xdotool("windowmove", "--sync", other, area_x - 20, area_y - 20)
            self.assertLessEqual(self.lines_until(s, probe, "covered", "1", "covered after the move"), 2)
            self.assertGreater(self.counters(probe)[2], stack_after)

    def test_keys_and_pointer_moves_are_seen_by_the_next_reports(self):
        with self.session() as s:
            probe, _ = self.start_quiet(s)
            for keys, shown in (("ctrl+alt", "ctrl+alt"), ("shift", "shift"), ("super", "meta")):
                with self.subTest(keys=keys):
                    s.xdotool("keydown", keys)
                    try:
                        seen = self.lines_until(s, probe, "mods", shown, keys + " held")
                    finally:
                        s.xdotool("keyup", keys)
                    self.assertLessEqual(seen, 2, "%s seen only %d reports later" % (keys, seen))
                    self.assertLessEqual(self.lines_until(s, probe, "mods", "none", keys + " released"), 2)

            # Moved by a device (xdotool's relative moves go through XTEST, as a mouse would).
            x, y = s.pointer()
            s.xdotool("mousemove_relative", "--", -100, -50)
            self.assertLessEqual(self.lines_until(s, probe, "pointer", "%d,%d" % (x - 100, y - 50),
                                                  "the pointer after a relative move"), 2)

            # A burst of motion: modifier keys and pointer share one query per report, however
            # many motion events the burst makes.
            lines, trips, _ = self.counters(probe)
            for _ in range(30):
                s.xdotool("mousemove_relative", 3, 0)
            self.lines_until(s, probe, "pointer", "%d,%d" % (x - 10, y - 50), "the pointer after the burst")
            lines_after, trips_after, _ = self.counters(probe)
            self.assertGreater(trips_after, trips)
            self.assertLessEqual(trips_after - trips, lines_after - lines + 1)

    def test_a_warped_pointer_is_seen_with_the_idle_time(self):
        # A warp (xdotool mousemove) makes no raw event; the probe asking the idle time every
        # report, as the scene clock does every second, sees it at once anyway.
        with self.session() as s:
            probe, _ = self.start_string(s, "--report", REPORT_QUIET)
            for x, y in ((333, 444), (1000, 700), (5, 890)):
                s.mousemove(x, y)
                self.assertLessEqual(self.lines_until(s, probe, "pointer", "%d,%d" % (x, y),
                                                      "the pointer warped to %d,%d" % (x, y)), 2)

    def test_busy_frames_ask_every_frame(self):
        # Sixty reports a second, as the frames of a held string: each asks the server once, for
        # modifier keys and pointer together, so even a warp is seen without the idle time.
        with self.session() as s:
            probe, _ = self.start_string(s, "--report", 16, "--no-idle")
            s.wait_for(lambda: probe.count("status") >= 10, process=probe, message="the first reports")
            lines, trips = probe.count("status"), int(self.status(probe, "pointer_round_trips"))
            s.mousemove(333, 444)
            self.assertLessEqual(self.lines_until(s, probe, "pointer", "333,444", "the warped pointer"), 5)
            reports = probe.count("status") - lines
            asked = int(self.status(probe, "pointer_round_trips")) - trips
            self.assertGreaterEqual(asked, reports - 2)
            self.assertLessEqual(asked, reports + 2)


    def test_moves_over_the_window_are_known_from_its_events(self):
        # Sixty reports a second with the pointer moving over the window's shape, as a hand along
        # the string: Qt's motion events say where it went and which keys are held, so reports
        # that have seen one since the last need not ask. A key pressed asks once; the moves after
        # it carry it.
        with self.session() as s:
            probe, _ = self.start_string(s, "--report", 16, "--no-idle")
            s.wait_for(lambda: probe.count("status") >= 10, process=probe, message="the first reports")
            x0, y0 = global_point(SHAPE[0] + 10, SHAPE[1] + 25)

            def sweep(y):
                """Moves along the shape and back, faster than the reports come."""
                moves = []
                for x in list(range(x0, x0 + 180, 6)) + list(range(x0 + 180, x0, -6)):
                    moves += ["mousemove", str(x), str(y), "sleep", "0.008"]
                lines, trips, _ = self.counters(probe)
                s.xdotool(*moves)
                self.lines_until(s, probe, "pointer", "%d,%d" % (x0 + 6, y), "the pointer back at the start")
                lines_after, trips_after, _ = self.counters(probe)
                return lines_after - lines, trips_after - trips

            s.mousemove(x0, y0)
            self.lines_until(s, probe, "pointer", "%d,%d" % (x0, y0), "the pointer over the shape")
            reports, trips = sweep(y0)
            self.assertGreaterEqual(reports, 20)
            self.assertLessEqual(trips, reports // 4, "round trips in %d reports" % reports)

            s.xdotool("keydown", "shift")
            try:
                self.assertLessEqual(self.lines_until(s, probe, "mods", "shift", "shift held"), 5)
                reports, trips = sweep(y0 + 10)
                self.assertEqual(self.status(probe, "mods"), "shift")
                self.assertLessEqual(trips, reports // 4, "round trips in %d reports" % reports)
            finally:
                s.xdotool("keyup", "shift")
            self.assertLessEqual(self.lines_until(s, probe, "mods", "none", "shift released"), 5)

            # Warped off the window, the pointer is seen at once, and asked for again from then on.
            s.mousemove(333, 444)
            self.assertLessEqual(self.lines_until(s, probe, "pointer", "333,444", "the pointer off the window"), 3)
            lines, trips, _ = self.counters(probe)
            s.wait_for(lambda: probe.count("status") >= lines + 10, process=probe, message="ten more reports")
            self.assertGreaterEqual(self.counters(probe)[1] - trips, 8)


class MissingExtensions(PlatformTest):
    # Of the extensions the desktop services use, Xvfb can switch off only MIT-SCREEN-SAVER and
    # XFIXES, and Debian 12's Xvfb aborts without XFIXES as soon as a client leaves.
    CASES = [
        ([], []),
        (["MIT-SCREEN-SAVER"], ["MIT-SCREEN-SAVER"]),
    ]

    def test_each_missing_extension_is_one_warning_and_the_rest_still_works(self):
        for disabled, named in self.CASES:
            with self.subTest(disabled=disabled):
                args = [a for name in disabled for a in ("-extension", name)]
                with self.session(compositor=False, panel=False, server_args=args) as s:
                    probe, win = self.start_string(s)
                    self.wait_status(s, probe, "compositor", "0", "no compositor reported")
                    s.wait_for(lambda: s.bounding_shape(win) == (True, [SHAPE]),
                               message="the bounding shape cut to the drawing")
                    self.assertEqual(self.status(probe, "stack_events"), "1")
                    if "MIT-SCREEN-SAVER" in disabled:
                        self.assertEqual(self.status(probe, "idle"), "0.000", "no idle time without the extension")
                    with open(os.path.join(s.dir, probe.name + ".err")) as f:
                        warnings = [l.strip() for l in f if l.startswith("strandel.x11")]
                    for name in named:
                        self.assertEqual(sum(name in w for w in warnings), 1, warnings)
                    self.assertEqual(len(warnings), len(named), warnings)


class Offscreen(PlatformTest):
    def test_off_x11_every_answer_is_harmless(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        argv = [self.probe, "--shape", rect_arg(SHAPE), "--report", "50", "--exit-after", "700"]
        done = subprocess.run(argv, input=b"front 1\nshape 1,1,5,5\nfront 0\n", capture_output=True, env=env,
                              timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertNotIn("strandel.x11", done.stderr.decode(), "off X11 is no fault")
        lines = done.stdout.decode().splitlines()
        statuses = [l for l in lines if l.startswith("status")]
        self.assertTrue(statuses, lines)
        for line in statuses:
            self.assertIn("covered=0 compositor=0", line)
            self.assertIn("topmost=0x0", line)
        self.assertIn("ok front 1", lines)
        self.assertIn("ok shape 1,1,5,5", lines)


if __name__ == "__main__":
    unittest.main()
