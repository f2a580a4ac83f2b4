#!/usr/bin/python3
"""Runs the end-to-end tests (tests/e2e/test_*.py) and ends with the line "N passed, N failed"
(", N skipped" when some were). Exits non-zero when any test failed.

    /usr/bin/python3 tests/e2e/run_e2e.py [--program BUILD/src/strandel] [--tools BUILD/tests/e2e/tools]
                                         [-k PATTERN] [--shard I/N] [-v]

With --shard I/N only every N-th test from the I-th on (in name order) runs, so that N runs in
parallel, each in its own headless session, share the suite.

Tests that need the program skip when --program is not given; tests of the desktop services skip
when the tools (platform_probe, click_recorder, shape_query) cannot be found.
"""

import argparse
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


class TimedResult(unittest.TextTestResult):
    """Notes how long each test took, set-up and clean-up included."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.times = []

    def startTest(self, test):
        self._began = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.times.append((time.monotonic() - self._began, test.id()))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the strandel binary under test")
    parser.add_argument("--tools", help="folder holding platform_probe, click_recorder and shape_query "
                                        "(default: <build>/tests/e2e/tools beside --program)")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="only tests whose name contains this (repeatable)")
    parser.add_argument("--shard", help="I/N: run the I-th of N interleaved parts of the suite (1-based)")
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()

    if args.program:
        os.environ[harness.PROGRAM_ENV] = os.path.abspath(args.program)
    if args.tools:
        os.environ[harness.TOOLS_ENV] = os.path.abspath(args.tools)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = ["*%s*" % p for p in args.patterns]
    suite = loader.discover(start_dir=HERE, pattern="test_*.py", top_level_dir=HERE)
    if args.shard:
        index, count = (int(part) for part in args.shard.split("/"))
        if not 1 <= index <= count:
            parser.error("--shard wants I/N with 1 <= I <= N")
        tests = sorted(all_tests(suite), key=lambda t: t.id())
        suite = unittest.TestSuite(tests[index - 1::count])

    started = time.monotonic()
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2 if args.verbose else 1,
                                     resultclass=TimedResult).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped - len(result.expectedFailures)
    for test, reason in result.skipped:
        print("skipped %s: %s" % (test.id(), reason))
    # The slowest tests first: where the suite's time goes.
    for took, name in sorted(result.times, reverse=True):
        print("%6.1f s  %s" % (took, name))
    print("e2e took %.1f s" % (time.monotonic() - started))
    summary = "%d passed, %d failed" % (passed, failed)
    if skipped:
        summary += ", %d skipped" % skipped
    print(summary)
    sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
