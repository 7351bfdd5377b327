#!/usr/bin/env python3
"""Runs the real program for the command-line paths that make no network request.

Usage: cli_test.py PATH_TO_TESSALINE
"""
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
# A run that has not ended after this long hangs; no verdict depends on it
# otherwise.
HANG = 120

USAGE = "Usage of {}:\n  -author\n    \t\n"
ABOUT_LINES = [
    "welcome to our website https://tessaline.example/\n",
    "----------------------------------------\n",
    "软件名称：Tessaline\n",
    "腾讯扣扣：800000000\n",
    "电子邮箱：hello@tessaline.example\n",
    "----------------------------------------\n",
]

# Proxies that would swallow any request: the paths below must make none.
NO_NETWORK_ENV = dict(os.environ, https_proxy="http://127.0.0.1:9", HTTPS_PROXY="http://127.0.0.1:9")


def run(*args, argv0=None, env=None):
    """Runs the program with `argv0` as argument 0 (the program's path by default)."""
    return subprocess.run([argv0 or PROGRAM, *args], executable=PROGRAM, capture_output=True,
                          timeout=HANG, env=dict(NO_NETWORK_ENV, **(env or {})))


class AboutScreen(unittest.TestCase):
    def test_flag_spellings_select_the_about_screen(self):
        for args in (["-author"], ["--author"], ["-author=true"], ["--author=1"],
                     ["-author", "more", "words"], ["-author=false", "-author"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.decode(), "".join(ABOUT_LINES))
                self.assertEqual(result.stderr, b"")


    def test_reads_no_tls_configuration_and_writes_no_key_log(self):
        with tempfile.TemporaryDirectory() as directory:
            # Opening a FIFO that nobody writes blocks until the time-out.
            fifo = os.path.join(directory, "openssl.cnf")
            os.mkfifo(fifo)
            key_log = os.path.join(directory, "keys")
            result = run("-author", env={"OPENSSL_CONF": fifo, "SSLKEYLOGFILE": key_log})
            self.assertEqual(result.returncode, 0)
            self.assertEqual(result.stdout.decode(), "".join(ABOUT_LINES))
            self.assertEqual(result.stderr, b"")
            self.assertFalse(os.path.exists(key_log))


class CommandLineErrors(unittest.TestCase):
    def check(self, args, message, status):
        result = run(*args, argv0="some/typed/name")
        self.assertEqual(result.returncode, status, args)
        self.assertEqual(result.stdout, b"", args)
        self.assertEqual(result.stderr.decode(), message + USAGE.format("some/typed/name"), args)

    def test_help_requests_write_only_the_usage(self):
        for args in (["-h"], ["--help"], ["-help=0"], ["-author", "-h"]):
            with self.subTest(args=args):
                self.check(args, "", 0)

    def test_errors_write_the_message_and_the_usage(self):
        cases = [
            (["-author="], 'invalid boolean value "" for -author: parse error\n'),
            (["-author=yes"], 'invalid boolean value "yes" for -author: parse error\n'),
            (["-author", "-x"], "flag provided but not defined: -x\n"),
            (["--x=1"], "flag provided but not defined: -x\n"),
            (["---author"], "bad flag syntax: ---author\n"),
            (["-Author"], "flag provided but not defined: -Author\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.check(args, message, 2)


class Output(unittest.TestCase):
    def test_closed_and_full_standard_output_end_normally(self):
        closed = subprocess.run(f'exec "{PROGRAM}" -author >&-', shell=True, capture_output=True,
                                timeout=HANG)
        self.assertEqual(closed.returncode, 0)
        self.assertEqual(closed.stderr, b"")
        every = subprocess.run(f'exec "{PROGRAM}" -author <&- >&- 2>&-', shell=True, timeout=HANG)
        self.assertEqual(every.returncode, 0)
        if os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                result = subprocess.run([PROGRAM, "-author"], stdout=full, stderr=subprocess.PIPE,
                                        timeout=HANG)
            self.assertEqual(result.returncode, 0)
            self.assertEqual(result.stderr, b"")


    def test_a_reader_that_goes_away_ends_nothing_by_a_signal(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = subprocess.run([PROGRAM, "-author"], stdout=write_end,
                                    stderr=subprocess.PIPE, timeout=HANG)
        finally:
            os.close(write_end)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
