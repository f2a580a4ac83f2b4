#!/usr/bin/python3
"""Two builds of Strandel measured against each other with measure_vs_conky.py, in pairs: on each
group of cores one run of each build at the same time, so that what else the machine does falls on
both alike. The breeze's and the sweep's CPU of one run against the other's on the same cores
varies by a few per cent where runs one after another, or on other cores, vary by ten or more.

    bench/compare_builds.py --base OLD/strandel --new NEW/strandel [--cores 2,3 4,5] [--rounds 2]
                            [--base-env NAME=VALUE] [--new-env NAME=VALUE]

Prints each pair's figures and the new build's CPU as a share of the base's, pair by pair and on
average. Each round takes as long as one measure_vs_conky.py run (about two and a half minutes);
each group of cores should have two of its own.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

ROWS = {
    "breeze": r"^breeze ",
    "sweep": r"^pointer sweeping",
    "rss_breeze": r"^resident memory at the end of the breeze",
    "rss_sweep": r"^resident memory right after the sweep",
}


def parse(text):
    """The Strandel, Conky and ratio columns of the rows of measure_vs_conky.py's table."""
    found = {}
    for line in text.splitlines():
        for key, pattern in ROWS.items():
            if re.match(pattern, line):
                found[key] = [float(v) for v in line.split()[-3:]]
    return found if len(found) == len(ROWS) else None


def start(program, cores, env, out):
    cmd = ["taskset", "-c", cores, sys.executable, os.path.join(HERE, "measure_vs_conky.py"),
           "--program", program]
    for kv in env:
        cmd += ["--env", kv]
    return subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--base", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--cores", nargs="+", default=["2,3", "4,5"],
                        help="groups of cores, one pair of runs on each (default: 2,3 4,5)")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--base-env", action="append", default=[])
    parser.add_argument("--new-env", action="append", default=[])
    args = parser.parse_args()
    shares = {"breeze": [], "sweep": []}
    with tempfile.TemporaryDirectory(prefix="strandel-compare-") as folder:
        for round_ in range(args.rounds):
            runs = []
            for cores in args.cores:
                files = []
                procs = []
                for kind, program, env in (("base", args.base, args.base_env), ("new", args.new, args.new_env)):
                    path = os.path.join(folder, "%d-%s-%s.txt" % (round_, cores, kind))
                    out = open(path, "w")
                    files.append((path, out))
                    procs.append(start(os.path.abspath(program), cores, env, out))
                runs.append((cores, files, procs))
            for cores, files, procs in runs:
                for p in procs:
                    p.wait()
                tables = []
                for path, out in files:
                    out.close()
                    with open(path) as f:
                        text = f.read()
                    table = parse(text)
                    if table is None:
                        sys.exit("round %d, cores %s: no table in %s:\n%s" % (round_ + 1, cores, path, text[-2000:]))
                    tables.append(table)
                base, new = tables
                line = "round %d, cores %-6s" % (round_ + 1, cores)
                for key in ("breeze", "sweep"):
                    share = new[key][0] / base[key][0]
                    shares[key].append(share)
                    line += "  %s %.2f / %.2f %% (new/base %.3f, ratios to Conky %.2f / %.2f)" % (
                        key, new[key][0], base[key][0], share, new[key][2], base[key][2])
                line += "  RSS %.1f / %.1f MB" % (max(new["rss_breeze"][0], new["rss_sweep"][0]),
                                                  max(base["rss_breeze"][0], base["rss_sweep"][0]))
                print(line, flush=True)
    for key, values in shares.items():
        spread = "%.3f-%.3f" % (min(values), max(values))
        print("%s: new/base %.3f on average over %d pairs (%s)" % (key, statistics.mean(values), len(values), spread))


if __name__ == "__main__":
    main()
