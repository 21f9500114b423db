#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The docs check's own runner (doc_commands.py's run_block), held to what it promises: a line whose job
in the background ended before the line did fails; what a block started, its grandchildren among them,
is ended with it; and a check ended by a signal ends the block under way too.
    test_doc_commands.py PROJECT"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

PROJECT = os.path.abspath(sys.argv[1])
OPTIONS = sys.argv[:1] + sys.argv[2:]
sys.path.insert(0, os.path.join(PROJECT, "tests", "docs"))
sys.dont_write_bytecode = True  # a test run leaves the project as it was
import doc_commands  # noqa: E402  (reads the project from sys.argv, as when run)


def left_running(marker):
    return subprocess.run(["pgrep", "-f", marker], capture_output=True, text=True).stdout.split()


# The sleeps' lengths, this run's own: another run of these tests at the same time (another checkout's)
# has others, and neither takes the other's processes for its own.
SLEEP = 40000 + 4 * (os.getpid() % 10000)


class RunBlock(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.work.cleanup()

    def run_lines(self, *lines):
        return doc_commands.run_block(self.work.name, f"{self.work.name}/out",
                                      [[line, None, 1] for line in lines], dict(os.environ))

    def test_a_job_in_the_background_must_outlive_its_line(self):
        alive, ended, none, substituted = self.run_lines(
            "sleep 30 & sleep 0.5", "sh -c 'exit 3' & sleep 0.5", "true",
            "while read -r word; do :; done < <(echo a process substitution, which is no job)")
        self.assertEqual((0, False), (alive[0], alive[2]))
        self.assertEqual((0, True), (ended[0], ended[2]), "the ended job went unnoticed")
        self.assertEqual((0, False), (none[0], none[2]))
        self.assertEqual((0, False), (substituted[0], substituted[2]), "a process substitution taken for a job")

    def test_what_the_block_started_ends_with_it(self):
        # A grandchild in a process group of its own (a shell's job control gives each job one), its
        # parent gone, is ended all the same: it is still of the block's session.
        self.run_lines(f"bash -c 'set -m; sleep {SLEEP + 1} &'")
        time.sleep(0.2)
        self.assertEqual([], left_running(f"sleep {SLEEP + 1}"))

    def test_a_check_ended_by_a_signal_ends_its_block(self):
        script = "\n".join([
            f"import sys; sys.argv = ['doc_commands.py', {PROJECT!r}]",
            f"sys.path.insert(0, {os.path.join(PROJECT, 'tests', 'docs')!r})",
            "import signal, doc_commands",
            "signal.signal(signal.SIGTERM, doc_commands.ended_from_outside)",
            f"doc_commands.run_block({self.work.name!r}, {self.work.name + '/out'!r},",
            # (The sleeps' lengths made as it runs: its own command line holds neither.)
            f"                        [['(sleep ' + str({SLEEP} + 2) + ' &); sleep ' + str({SLEEP} + 3), None, 1]], {{}})"])
        checker = subprocess.Popen([sys.executable, "-c", script])
        for _ in range(50):
            if left_running(f"sleep {SLEEP + 3}"):
                break
            time.sleep(0.1)
        self.assertNotEqual([], left_running(f"sleep {SLEEP + 3}"), "the block never started")
        checker.terminate()
        self.assertEqual(128 + 15, checker.wait(timeout=20))
        time.sleep(0.2)
        self.assertEqual([], left_running(f"sleep ({SLEEP + 2}|{SLEEP + 3})"))


if __name__ == "__main__":
    unittest.main(argv=OPTIONS)
