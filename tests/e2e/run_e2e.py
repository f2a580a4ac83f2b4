#!/usr/bin/python3
"""Runs the end-to-end tests (tests/e2e/test_*.py) and ends with the line "N passed, N failed"
(", N skipped" when some were). Exits non-zero when any test failed.

    /usr/bin/python3 tests/e2e/run_e2e.py [--program BUILD/src/strandel] [--tools BUILD/tests/e2e/tools]
                                         [-k PATTERN] [--jobs N] [--times FILE] [-v]

With --jobs N, N tests run at a time, each in its own headless session: the tests mostly wait
for the program, so three take little more than the time of one. Each worker takes the next test
as it finishes one, the slowest first: by the times in the --times file of earlier runs (which
the run writes anew), else by those in tests/e2e/times.json. The slowest tests and their times
are printed at the end.

Tests that need the program skip when --program is not given; tests of the desktop services skip
when the tools (platform_probe, click_recorder, shape_query) cannot be found.
"""

import argparse
import io
import json
import multiprocessing
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402


def all_tests(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from all_tests(item)
        else:
            yield item


def run_one(test_id, verbosity):
    """Runs one test; returns (outcome, seconds, report, skip reason)."""
    stream = io.StringIO()
    began = time.monotonic()
    suite = unittest.TestLoader().loadTestsFromName(test_id)
    result = unittest.TextTestRunner(stream=stream, verbosity=verbosity).run(suite)
    took = time.monotonic() - began
    if result.failures or result.errors or result.unexpectedSuccesses:
        outcome = "failed"
    elif result.skipped:
        outcome = "skipped"
    else:
        outcome = "passed"
    reason = result.skipped[0][1] if result.skipped else ""
    return outcome, took, stream.getvalue(), reason


def worker(tasks, results, verbosity):
    for test_id in iter(tasks.get, None):
        try:
            results.put((test_id,) + run_one(test_id, verbosity))
        except Exception as e:  # a test that cannot even be loaded is a failure, not a hang
            results.put((test_id, "failed", 0.0, "%s: %r\n" % (test_id, e), ""))


def read_times(path):
    try:
        with open(path) as f:
            return {k: float(v) for k, v in json.load(f).items()}
    except (OSError, ValueError, AttributeError):
        return {}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the strandel binary under test")
    parser.add_argument("--tools", help="folder holding platform_probe, click_recorder and shape_query "
                                        "(default: <build>/tests/e2e/tools beside --program)")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="only tests whose name contains this (repeatable)")
    parser.add_argument("--jobs", type=int, default=1, help="tests run at a time, each in its own session")
    parser.add_argument("--times", help="a file of each test's time: read to start the slowest first, "
                                        "written at the end")
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()
    if args.jobs < 1:
        parser.error("--jobs wants 1 or more")

    if args.program:
        os.environ[harness.PROGRAM_ENV] = os.path.abspath(args.program)
    if args.tools:
        os.environ[harness.TOOLS_ENV] = os.path.abspath(args.tools)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = ["*%s*" % p for p in args.patterns]
    suite = loader.discover(start_dir=HERE, pattern="test_*.py", top_level_dir=HERE)
    ids = sorted(t.id() for t in all_tests(suite))
    # Times of this tree's last run, else those the suite carries (tests/e2e/times.json, from a
    # run on a two-core machine): either way the slowest start first, not last.
    known = read_times(os.path.join(HERE, "times.json"))
    if args.times:
        known.update(read_times(args.times))
    ids.sort(key=lambda i: -known.get(i, 0))

    started = time.monotonic()
    # Workers are forked from here: each has the loaded modules and the environment set above.
    context = multiprocessing.get_context("fork")
    tasks, results = context.Queue(), context.Queue()
    for test_id in ids:
        tasks.put(test_id)
    jobs = min(args.jobs, max(len(ids), 1))
    for _ in range(jobs):
        tasks.put(None)
    workers = [context.Process(target=worker, args=(tasks, results, 2 if args.verbose else 1))
               for _ in range(jobs)]
    for w in workers:
        w.start()

    outcomes, times = {}, {}
    while len(outcomes) < len(ids):
        try:
            test_id, outcome, took, report, reason = results.get(timeout=5)
        except Exception:
            if not any(w.is_alive() for w in workers):
                break  # a worker died: the tests it held are reported as not run below
            continue
        outcomes[test_id], times[test_id] = (outcome, reason), took
        print("%-7s %6.1f s  %s" % (outcome, took, test_id))
        if outcome == "failed" or args.verbose:
            print(report)
        sys.stdout.flush()
    for w in workers:
        w.join(timeout=10)

    for test_id in ids:
        if test_id not in outcomes:
            outcomes[test_id] = ("failed", "")
            print("failed: %s did not run to its end (its worker died)" % test_id)
    if args.times and times:
        try:
            with open(args.times, "w") as f:
                json.dump(dict(known, **times), f, indent=1, sort_keys=True)
        except OSError as e:
            print("the times could not be written: %s" % e)

    # The slowest tests first: where the suite's time goes.
    for took, name in sorted(((t, n) for n, t in times.items()), reverse=True)[:12]:
        print("%6.1f s  %s" % (took, name))
    count = {k: sum(1 for o, _ in outcomes.values() if o == k) for k in ("passed", "failed", "skipped")}
    for test_id, (outcome, reason) in sorted(outcomes.items()):
        if outcome == "skipped":
            print("skipped %s: %s" % (test_id, reason))
    print("e2e took %.1f s with %d at a time" % (time.monotonic() - started, jobs))
    summary = "%d passed, %d failed" % (count["passed"], count["failed"])
    if count["skipped"]:
        summary += ", %d skipped" % count["skipped"]
    print(summary)
    sys.stdout.flush()
    return 1 if count["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
