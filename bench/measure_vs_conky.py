#!/usr/bin/python3
"""What the string costs beside Conky showing the same twelve photos: both run side by side in one
headless session (as the end-to-end tests start one), and one table shows, for each, the CPU of
the quiet string, of the idle breeze (50 to 110 s after the last input), of the pointer sweeping
along the string for 20 s (as a percentage of one core), the resident memory at the end of the
breeze, right after the sweep and once the string is at rest again, and the time from start to a
mapped window, each with Strandel's ratio to Conky. Strandel is started once Conky has drawn its pictures and gone quiet,
as on a desktop where it has been running a while.

    bench/measure_vs_conky.py --program build/src/strandel [--quiet-seconds 20] [--sweep-seconds 20]

Needs Conky (scripts/install-deps.sh --bench installs conky-std). Other work on the machine shows
in the figures: the script prints the load average at the start and the end.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import PROGRAM_ENV, REPO, CpuMeter, Session  # noqa: E402
from strandel_app import Strandel, mark_welcomed  # noqa: E402

PHOTOS = 12
SAMPLES = [2, 3, 4, 5, 6, 7, 8]  # the sample pictures, used in turn
BREEZE_FROM, BREEZE_TO = 50, 110  # seconds after the last input


def library(session):
    """Twelve photos on the string and the same twelve pictures for Conky; returns their paths."""
    lib = os.path.join(session.env["XDG_DATA_HOME"], "Strandel")
    os.makedirs(lib, mode=0o700, exist_ok=True)
    records, files = [], []
    for k in range(PHOTOS):
        name = str(uuid.uuid4()).upper()
        path = os.path.join(lib, name + ".jpg")
        shutil.copy(os.path.join(REPO, "resources", "Samples", "sample-%d.jpg" % SAMPLES[k % len(SAMPLES)]), path)
        files.append(path)
        records.append({"id": name, "file": name + ".jpg", "at": 3 + 4 * k, "caption": "", "note": "",
                        "added": -63114076800, "onThisDay": False})
    import json
    with open(os.path.join(lib, "photos.json"), "w") as f:
        json.dump(records, f)
    conf = os.path.join(session.env["XDG_CONFIG_HOME"], "Strandel")
    os.makedirs(conf, exist_ok=True)
    with open(os.path.join(conf, "Strandel.conf"), "w") as f:
        f.write("[General]\nlights=off\nfestival=off\nbreeze=true\n")
    mark_welcomed(session)
    return files


def conky_config(session, files):
    """A Conky desktop window across the top of the screen with the twelve pictures, 110 × 150
    each, refreshed every 3 s."""
    images = "".join("${image %s -p %d,%d -s 110x150}" % (path, 10 + 118 * k, 40 + (k % 2) * 30)
                     for k, path in enumerate(files))
    path = os.path.join(session.dir, "conky.conf")
    with open(path, "w") as f:
        f.write("""conky.config = {
    out_to_x = true,
    own_window = true,
    own_window_type = 'desktop',
    own_window_argb_visual = true,
    own_window_argb_value = 0,
    own_window_transparent = true,
    double_buffer = true,
    alignment = 'top_left',
    minimum_width = 1440,
    minimum_height = 260,
    update_interval = 3.0,
    background = false,
};
conky.text = [[%s]];
""" % images)
    return path


def start_timed(session, wait, argv, name, extra_env=None):
    """Starts a program and returns (proc, milliseconds until `wait(proc)` holds)."""
    began = time.monotonic()
    proc = session.start(argv, name=name, extra_env=extra_env)
    session.wait_for(lambda: wait(proc), timeout=30, interval=0.005, process=proc, message=name + " to show")
    return proc, 1000 * (time.monotonic() - began)


def wait_quiet(pid, window=0.3, busy=0.005, limit=10.0):
    """Waits until the process uses less than `busy` s of CPU in `window` s (at most `limit` s);
    returns the seconds waited."""
    began = time.monotonic()
    while time.monotonic() - began < limit:
        meter = CpuMeter(pid)
        time.sleep(window)
        if meter.used() < busy:
            break
    return time.monotonic() - began


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def measure(pids, seconds, during=None):
    """CPU of each process over `seconds`, in percent of one core; `during()` runs meanwhile
    (it returns when it is done or the time is up)."""
    meters = [CpuMeter(pid) for pid in pids]
    start = time.monotonic()
    if during:
        during(start + seconds, meters)
    while time.monotonic() - start < seconds:
        time.sleep(0.5)
        for m in meters:
            m.sample()
    took = time.monotonic() - start
    return [100 * m.used() / took for m in meters]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--quiet-seconds", type=float, default=20)
    parser.add_argument("--sweep-seconds", type=float, default=20)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    args = parser.parse_args()
    os.environ[PROGRAM_ENV] = os.path.abspath(args.program)
    if not shutil.which("conky"):
        sys.exit("conky is not installed (scripts/install-deps.sh --bench)")
    load_before = os.getloadavg()
    extra = dict(kv.split("=", 1) for kv in args.env)
    # The status file is a window for tests, not part of the program as it runs on a desktop:
    # read here only for the first frame, the cards and the rate, it is written from frames
    # every 5 s instead of 20 times a second near the pointer and once a second in a breeze.
    # (At those rates it took about a sixth of a sweep's CPU and a fortieth of a breeze's.)
    extra.setdefault("STRANDEL_STATUS_GAP_MS", "5000")

    with Session(name="vs-conky", server_args=[]) as s:
        files = library(s)
        s.mousemove(700, 880)
        last_input = time.monotonic()
        conky, conky_ms = start_timed(
            s, lambda p: any(s.viewable(w) for w in s.find_windows(cls="^[Cc]onky$")),
            ["conky", "-c", conky_config(s, files)], "conky")
        # Conky reads and draws its twelve pictures once its window shows, and again every 3 s:
        # Strandel starts once that has passed, so that its start is not shared with Conky's.
        conky_settled = wait_quiet(conky.pid)
        began = time.monotonic()
        began_wall = time.time()
        app = Strandel(s, extra_env=extra)
        strandel_ms = 1000 * (time.monotonic() - began)
        # The program notes the wall-clock time of its first frame in its status file.
        first = s.wait_for(lambda: app.status().get("firstFrame"), timeout=30, process=app.proc,
                           message="the first frame")
        first_frame_ms = first["epochMs"] - 1000 * began_wall
        pids = [app.proc.pid, conky.pid]
        s.wait_for(lambda: len(app.status().get("cards", [])) == PHOTOS, timeout=30, process=app.proc,
                   message="the twelve cards")

        # The quiet string: the cards at rest, before the breeze comes at 40 s.
        s.wait_for(lambda: app.status().get("hz") == 5, timeout=35, interval=0.1, process=app.proc,
                   message="the quiet rate")
        quiet_for = min(args.quiet_seconds, 38 - (time.monotonic() - last_input))
        quiet = measure(pids, quiet_for) if quiet_for >= 5 else [float("nan")] * 2

        # The breeze, from 50 to 110 s after the last input.
        time.sleep(max(0, last_input + BREEZE_FROM - time.monotonic()))
        breeze_rate = app.status().get("hz")
        breeze = measure(pids, BREEZE_TO - BREEZE_FROM)
        rss_breeze = [rss_mb(pid) for pid in pids]

        # The pointer sweeping to and fro along the string for 20 s, as a hand would (60 moves a
        # second, in one xdotool process so that starting it is not counted in between).
        cards = app.status()["cards"]
        y = min(cy - h // 2 for _, cy, _, h, _ in cards) - 14
        xs = [c[0] for c in cards]

        def sweep(until, meters):
            while time.monotonic() < until:
                moves = []
                for x in list(range(xs[0], xs[-1], 12)) + list(range(xs[-1], xs[0], -12)):
                    moves += ["mousemove", str(x), str(y), "sleep", "0.016"]
                s.run(["xdotool"] + moves, timeout=60)
                for m in meters:
                    m.sample()

        sweeping = measure(pids, args.sweep_seconds, sweep)
        rss = [rss_mb(pid) for pid in pids]

        # The same once the string has come to rest again, the pointer away: what it keeps
        # while it sits on the desktop (the breeze would come 40 s after this input).
        s.mousemove(700, 880)
        s.wait_for(lambda: app.status().get("asleep") is True, timeout=35, interval=0.2, process=app.proc,
                   message="the string at rest after the sweep")
        time.sleep(1)
        rss_rest = [rss_mb(pid) for pid in pids]
        app.terminate()

    load_after = os.getloadavg()
    rows = [
        ("quiet string, %% of a core (%.0f s)" % quiet_for, quiet, "%.2f"),
        ("breeze %d-%d s after input, %% of a core (%s fps)" % (BREEZE_FROM, BREEZE_TO, breeze_rate), breeze, "%.2f"),
        ("pointer sweeping the string, %% of a core (%.0f s)" % args.sweep_seconds, sweeping, "%.2f"),
        ("resident memory at the end of the breeze, MB", rss_breeze, "%.1f"),
        ("resident memory right after the sweep, MB", rss, "%.1f"),
        ("resident memory at rest after the sweep, MB", rss_rest, "%.1f"),
        ("start to a mapped window, ms", [strandel_ms, conky_ms], "%.0f"),
    ]
    print("load average before: %.2f %.2f %.2f; after: %.2f %.2f %.2f" % (load_before + load_after))
    print("%-55s %10s %10s %8s" % ("", "Strandel", "Conky", "ratio"))
    for label, (ours, theirs), fmt in rows:
        ratio = ours / theirs if theirs else float("nan")
        print("%-55s %10s %10s %8.2f" % (label, fmt % ours, fmt % theirs, ratio))
    print("%-55s %10s" % ("Strandel's start to first frame (status file), ms", "%.0f" % first_frame_ms))
    print("(Strandel was started %.1f s after Conky's window showed, once Conky had gone quiet)" % conky_settled)


if __name__ == "__main__":
    main()
