"""`storyapp` in command mode and the local content server, as the kill and resume checks drive them.

    args = arguments(__doc__).parse_args()      # --storyapp, --content-server, --kills, --seed, -j
    rng = seeded_random(args.seed)              # prints the seed
    server, base = start_server(args.content_server, os.path.join(work, "data"))  # "http://127.0.0.1:PORT"
    app = Session(args.storyapp, home, base)
    lines, reply = app.ask("library")
    rc, err = app.quit()
    problems += exit_problems(rc, err)
    stop_server(server)

The scripts that import this set sys.dont_write_bytecode first, so that running them leaves nothing in the
source tree.
"""
import argparse
import os
import random
import re
import signal
import subprocess
import tempfile

# What in a program's error output means it went wrong, whatever its exit status says.
PROBLEMS = re.compile(r"ERROR: AddressSanitizer|runtime error:|thread check failed|Segmentation fault")
# A story of the `library` answer's downloading list: "ID (STATE)".
STATE = re.compile(r"(\d+) \((\w+)\)")


def arguments(doc, jobs=4):
    """The options every check takes (a script adds its own): the programs, how many kills, the seed of their
    moments, how many runs at once. The description is the first line of `doc`."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--storyapp", required=True)
    parser.add_argument("--content-server", required=True)
    parser.add_argument("--kills", type=int, default=3)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("-j", type=int, default=jobs)
    return parser


def seeded_random(seed):
    """Random numbers from `seed` (drawn when None), printed first so that a failing run can be repeated."""
    seed = seed if seed is not None else random.randrange(1 << 30)
    print(f"seed {seed}", flush=True)
    return random.Random(seed)


def start_server(binary, data):
    """Starts the content server on a free loopback port, generating fresh sample data into `data`. Answers
    (the process, its base address), or (None, None) when it did not start."""
    server = subprocess.Popen([binary, "--port", "0", "--data", data], stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline().strip()
    if not line.isdigit():
        server.kill()
        server.wait()
        return None, None
    return server, f"http://127.0.0.1:{int(line)}"


def stop_server(server):
    server.terminate()
    server.wait()


def environment():
    """The programs' environment: leaks and undefined behaviour end them with an error (the test build)."""
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1:allocator_release_to_os_interval_ms=-1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    return env


def exit_problems(rc, err, prefix=""):
    """The problem of a program that ended with status `rc` and error output `err`, if it did not end
    cleanly."""
    if rc != 0 or PROBLEMS.search(err):
        return [f"{prefix}exit status {rc}: {err[-2000:]}"]
    return []


class Session:
    """storyapp in command mode, one command at a time."""

    def __init__(self, storyapp, home, base):
        # The error output goes to a file: a pipe nobody reads while the session runs could fill up.
        # The app's log may quote bytes that are not UTF-8 (the names of a damaged store): read them escaped.
        self.errors = tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="backslashreplace")
        self.app = subprocess.Popen([storyapp, "--home", home, "--server", base], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=self.errors, text=True, env=environment())

    def send(self, command):
        self.app.stdin.write(command + "\n")
        self.app.stdin.flush()

    def reply(self):
        """The output lines of the command sent last and its reply ("ok", "failed: ...", "" at the end)."""
        lines = []
        for line in self.app.stdout:
            line = line.rstrip("\n")
            if line == "ok" or line.startswith("failed"):
                return lines, line
            lines.append(line)
        return lines, ""

    def ask(self, command):
        self.send(command)
        return self.reply()

    def library(self):
        """{id: state} of the downloading list and the set of local ids."""
        downloading, local = {}, set()
        for line in self.ask("library")[0]:
            if line.startswith("downloading:"):
                downloading = {int(i): s for i, s in STATE.findall(line)}
            elif line.startswith("local:"):
                local = {int(w) for w in line[len("local:"):].split() if w.isdigit()}
        return downloading, local

    def kill(self):
        self.app.send_signal(signal.SIGKILL)
        self.app.wait()

    def quit(self):
        """Quits; answers (the exit status, the error output)."""
        self.app.communicate("quit\n", timeout=120)
        self.errors.seek(0)
        return self.app.returncode, self.errors.read()
