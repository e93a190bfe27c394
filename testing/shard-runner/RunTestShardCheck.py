#!/usr/bin/env python3
"""Checks scripts/run-test-shard against three small test programs: one that passes, one with a failing
test, one with a crashing, a hanging and a failing test.

Usage: RunTestShardCheck.py RUNNER PASSING FAILING CRASHING
"""
import re
import subprocess
import sys
import tempfile


def run(runner, program, shards, index, log_dir, timeout=None):
    cmd = [sys.executable, runner, "--log-dir", log_dir]
    if timeout:
        cmd += ["--test-timeout", str(timeout)]
    cmd += [program, str(shards), str(index)]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    return r.returncode, r.stdout


def states(output):
    """The runner's summary of a failed shard: test name -> state."""
    return {m.group(2): m.group(1) for m in re.finditer(r"^  (FAILED|CRASHED|TIMED OUT): (\S+)$", output, re.M)}


def main():
    runner, passing, failing, crashing = sys.argv[1:5]
    problems = []

    def check(what, condition):
        if not condition:
            problems.append(what)

    with tempfile.TemporaryDirectory() as logs:
        # Every shard of a passing program passes, and together they run each test once.
        ran = []
        for index in range(3):
            rc, out = run(runner, passing, 3, index, logs)
            check(f"passing shard {index}: exit status {rc}\n{out}", rc == 0)
            ran += re.findall(r"^\[       OK \] (\S+)", out, re.M)
        check(f"passing shards ran {sorted(ran)}", sorted(ran) == sorted(
            f"Passing.{n}" for n in ["One", "Two", "Three", "Four", "Five", "Six"]))

        # A failing test: named, with its own output and message, and without the passing tests' output.
        rc, out = run(runner, failing, 1, 0, logs)
        check(f"failing: exit status {rc}", rc == 1)
        check(f"failing: summary {states(out)}", states(out) == {"Failing.Fails": "FAILED"})
        check("failing: its own output and message",
              "output of the failing test" in out and "the failure's own message" in out)
        check("failing: passing tests' output left out", "output of a passing test" not in out)
        check("failing: the whole log named", "whole log: " in out)

        # A crash and a hang each stop the program; the tests after them still run and report.
        for shards in (1, 2):
            expected = {"Crashing.Aborts": "CRASHED", "Crashing.Hangs": "TIMED OUT", "Crashing.Fails": "FAILED"}
            names = ["Before", "Aborts", "After", "Hangs", "Fails", "Last"]
            found, passed = {}, []
            for index in range(shards):
                rc, out = run(runner, crashing, shards, index, logs, timeout=3)
                found.update(states(out))
                log = re.search(r"^whole log: (.+)$", out, re.M)
                if log:
                    with open(log.group(1)) as f:
                        passed += re.findall(r"^\[       OK \] (\S+)", f.read(), re.M)
                else:
                    passed += re.findall(r"^\[       OK \] (\S+)", out, re.M)
                mine = {f"Crashing.{n}" for i, n in enumerate(names) if i % shards == index}
                check(f"crashing {shards} shards, shard {index}: exit status {rc}",
                      rc == (1 if mine & set(expected) else 0))
                if "Crashing.Aborts" in mine:
                    check("crashing: the crashed test's own output", "output of the crashing test" in out)
            check(f"crashing {shards} shards: summary {found}", found == expected)
            check(f"crashing {shards} shards: passed {sorted(passed)}",
                  sorted(passed) == ["Crashing.After", "Crashing.Before", "Crashing.Last"])

    for p in problems:
        print("FAILED:", p)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
