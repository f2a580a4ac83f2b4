#!/usr/bin/python3
"""How long the program takes from its start to its first frame with twelve photos on the string,
and how much resident memory it keeps once it has settled. The real program is started `--runs`
times, one after another, in one headless session (as the end-to-end tests start one), with the
twelve photos bench/measure_vs_conky.py hangs; each run ends with SIGTERM before the next starts.

    bench/measure_start.py --program build/src/strandel [--runs 10] [--settle-seconds 3]

"Start to first frame" is counted from just before the process is started to the wall-clock time
the program writes in its status file when its first frame is painted; "in-process" is the same
moment as the program counts it, from the kernel's start time of the process (10 ms ticks). The
resident memory is read from /proc `--settle-seconds` after the string has gone to sleep (quiet, no
input). Other work on the machine shows in the figures: the script
prints the load average at the start and the end.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)

from harness import PROGRAM_ENV, Session  # noqa: E402
from measure_vs_conky import PHOTOS, library, rss_mb  # noqa: E402
from strandel_app import Strandel  # noqa: E402


def one_run(session, run, extra_env, settle_seconds, trace):
    """Starts the program, waits for its first frame and for it to settle; returns
    (ms to first frame, in-process ms, resident MB, trace lines)."""
    env = dict(extra_env)
    if trace:
        env["STRANDEL_TRACE_START"] = "1"
    # Input just before the start, so that no breeze (40 s after the last input) keeps the string
    # from going quiet.
    session.mousemove(700 + run % 2, 880)
    began = time.time()
    # A name of its own for each run: its own status file, and its own stderr file for the trace.
    name = "strandel-%d" % run
    app = Strandel(session, extra_env=env, name=name, wait_shown=False)
    status = session.wait_for(lambda: app.status() if "firstFrame" in app.status() else None, timeout=30,
                              interval=0.01, process=app.proc, message="the first frame")
    first = status["firstFrame"]
    to_frame = first["epochMs"] - 1000 * began
    cards = len(status.get("cards", []))
    if cards != PHOTOS:
        raise SystemExit("the first frame came with %d cards, not %d" % (cards, PHOTOS))
    session.wait_for(lambda: app.status().get("asleep"), timeout=30, interval=0.1, process=app.proc,
                     message="the string to go quiet")
    time.sleep(settle_seconds)
    rss = rss_mb(app.proc.pid)
    app.terminate()
    lines = []
    if trace:
        with open(os.path.join(session.dir, name + ".err")) as f:
            lines = [line.rstrip("\n") for line in f if line.startswith("strandel start:")]
    return to_frame, first["ms"], rss, lines


def summary(label, values, fmt):
    return "%-34s median %s  min %s  max %s" % (label, fmt % statistics.median(values), fmt % min(values),
                                                fmt % max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle-seconds", type=float, default=3)
    parser.add_argument("--trace", action="store_true", help="print the last run's start-up trace")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    args = parser.parse_args()
    os.environ[PROGRAM_ENV] = os.path.abspath(args.program)
    extra = dict(kv.split("=", 1) for kv in args.env)
    load_before = os.getloadavg()

    frames, inside, rss, trace = [], [], [], []
    with Session(name="start", server_args=[]) as s:
        library(s)
        s.mousemove(700, 880)  # away from the string
        for k in range(args.runs):
            to_frame, ms, mb, lines = one_run(s, k + 1, extra, args.settle_seconds, args.trace and k == args.runs - 1)
            frames.append(to_frame)
            inside.append(ms)
            rss.append(mb)
            trace = lines or trace
            print("run %2d: start to first frame %6.1f ms (in-process %6.1f ms), resident %5.1f MB"
                  % (k + 1, to_frame, ms, mb), flush=True)

    load_after = os.getloadavg()
    print("load average before: %.2f %.2f %.2f; after: %.2f %.2f %.2f" % (load_before + load_after))
    print(summary("start to first frame, ms", frames, "%.1f"))
    print(summary("the same, in-process, ms", inside, "%.1f"))
    print(summary("resident memory settled, MB", rss, "%.1f"))
    if trace:
        print("start-up trace of the last run:")
        for line in trace:
            print("  " + line)


if __name__ == "__main__":
    main()
