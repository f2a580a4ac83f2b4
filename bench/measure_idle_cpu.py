#!/usr/bin/python3
"""How much CPU the quiet string costs: starts the program in a headless session (as the
end-to-end tests do), parks the pointer away from the string, waits for the frame rate to drop,
then reads the process's CPU time over a window.

    bench/measure_idle_cpu.py --program build/src/strandel [--seconds 60] [--hidden]
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import PROGRAM_ENV, CpuMeter, Session  # noqa: E402
from strandel_app import Strandel  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--hidden", action="store_true", help="measure with the string hidden (idle tick)")
    parser.add_argument("--lights", default="off", help="the lights setting during the measurement")
    parser.add_argument("--breeze", action="store_true",
                        help="leave the idle breeze on: 40 s after the last input it sways the string "
                             "(20 frames a second) until 240 s, so the string is not quiet then")
    args = parser.parse_args()
    os.environ[PROGRAM_ENV] = os.path.abspath(args.program)

    with Session(name="idle-cpu") as s:
        conf = os.path.join(s.env["XDG_CONFIG_HOME"], "Strandel")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "Strandel.conf"), "w") as f:
            f.write("[General]\nlights=%s\nfestival=off\nhidden=%s\nbreeze=%s\n"
                    % (args.lights, "true" if args.hidden else "false", "true" if args.breeze else "false"))
        s.mousemove(700, 880)
        app = Strandel(s, wait_shown=not args.hidden)
        want = (2,) if args.hidden else (5,)
        # The settling string touches the quiet rate now and then before it really rests: wait
        # until it has kept that rate for five seconds.
        quiet_since = [None]

        def rested():
            if app.status().get("hz") not in want:
                quiet_since[0] = None
            elif quiet_since[0] is None:
                quiet_since[0] = time.monotonic()
            return quiet_since[0] is not None and time.monotonic() - quiet_since[0] >= 5

        s.wait_for(rested, timeout=90, interval=0.1, message="the quiet frame rate")
        meter, start = CpuMeter(app.proc.pid), time.monotonic()
        while time.monotonic() - start < args.seconds:
            time.sleep(0.5)
            meter.sample()
        used, took = meter.used(), time.monotonic() - start
        print("quiet string (%s, lights %s): %.4f s CPU in %.1f s = %.3f %% of one core (rate %s Hz)"
              % ("hidden" if args.hidden else "shown", args.lights, used, took, 100 * used / took,
                 app.status().get("hz")))


if __name__ == "__main__":
    main()
