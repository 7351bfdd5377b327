#!/usr/bin/env python3
"""End-to-end tests of a program variant built against the loopback service.

The variant has the service's endpoint (https://127.0.0.1:PORT/...), a root
bundle (the shipped roots plus the test root) and, but for the variant of
TimeOut, an exchange time-out far longer than the program's baked in; each
test starts tests/loopback_service.py on that port with the scenario it needs.

Usage: loopback_e2e_test.py VARIANT SERVICE CERT_DIR PORT DATA_DIR [unittest args]

Exit status: 0 when every test passed, 1 when one failed, SKIPPED when none
failed but one was skipped (CTest shows the run as skipped, not passed).
"""
import concurrent.futures
import contextlib
import json
import os
import re
import resource
import select
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

VARIANT = SERVICE = CERT_DIR = DATA_DIR = None
PORT = 0

# Only TimeOut lets a run meet the exchange's time-out. It runs the variant
# with the program's own 5-second time-out: a run that met it took at least
# TIMED_OUT_AFTER (the time-out is not cut short) and at most
# TIMED_OUT_BEFORE. The upper bound only has to tell such a run from one that
# waited for a silent service (SILENCE): a loaded 2-core machine, qemu or a
# sanitizer build adds the program's start-up, seconds at most, to the 5 s.
TIMED_OUT_AFTER = 4.8
TIMED_OUT_BEFORE = 40.0
SILENCE = 60
# Every other test runs a variant whose time-out is far longer than any of
# its runs takes, however loaded the machine, valgrind included
# (TESSALINE_TEST_EXCHANGE_TIMEOUT in tests/CMakeLists.txt): the service
# answers at once, so a run that met that time-out is a stalled exchange, a
# failure, and never depends on the machine's speed.
# A run, or the service's start, that has not ended after this long hangs
# (and fails): longer than that time-out, so that a stalled exchange ends in
# its own failure line first. No verdict depends on it otherwise.
HANG = 300
# The causes of a failure line written when the time-out ended the exchange,
# while awaiting the headers (after the method and URL) or reading the body.
HEADERS_TIME_OUT = "context deadline exceeded (Client.Timeout exceeded while awaiting headers)"
BODY_TIME_OUT = ("context deadline exceeded (Client.Timeout or context cancellation while "
                 "reading body)")
# Exit status when tests were skipped and none failed: the SKIP_RETURN_CODE
# of these tests in tests/CMakeLists.txt.
SKIPPED = 77

# An OpenSSL configuration that would accept any key and signature.
SECLEVEL_ZERO_CONFIG = """openssl_conf = init
[init]
ssl_conf = ssl
[ssl]
system_default = tls
[tls]
CipherString = DEFAULT:@SECLEVEL=0
"""

FAILURE_LINE = re.compile(
    r"\A\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} 获取工商银行牌价错误：(?P<cause>.*)\r\n\Z", re.S)
# The same line as bytes, for standard error that is not decoded.
FAILURE_LINE_BYTES = re.compile(FAILURE_LINE.pattern.encode(), re.S)


@contextlib.contextmanager
def alarm(process):
    """Kills `process` unless the block ends within HANG seconds: a child
    that hangs ends, and so do its output and the wait for it."""
    timer = threading.Timer(HANG, process.kill)
    timer.start()
    try:
        yield
    finally:
        timer.cancel()


class Service:
    """tests/loopback_service.py on the variant's port, for one test."""

    def __init__(self, scenario="", *options):
        command = [sys.executable, SERVICE, "--port", str(PORT), "--cert-dir", CERT_DIR,
                   "--scenario", scenario, *options]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        self.ports = {}
        with alarm(self.process):
            for line in self.process.stdout:
                words = line.split()
                if words == ["ready"]:
                    break
                if len(words) == 2 and words[0] not in ("certs",):
                    self.ports[words[0]] = int(words[1])
            else:
                self.stop()
                raise RuntimeError("loopback service did not start")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()

    def trap_hits(self):
        return self.count("trap-hits")

    def sent_after_answer(self):
        return self.count("sent-after-answer")

    def count(self, scenario):
        context = ssl.create_default_context(cafile=os.path.join(CERT_DIR, "root.pem"))
        url = "https://127.0.0.1:%d/%s/" % (PORT, scenario)
        request = urllib.request.Request(url, method="POST", data=b"")
        with urllib.request.urlopen(request, context=context, timeout=30) as answer:
            return int(json.load(answer)["data"][0]["reference"])


def clean_env(**extra):
    """The environment of a run: no proxies, no certificate overrides, a
    fixed width decision, unless a test says otherwise."""
    env = {k: v for k, v in os.environ.items()
           if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")
           and k not in ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE")}
    env.update(TESSALINE_EAST_ASIAN="0", TERM="xterm-256color")
    env.update(extra)
    return env


def met_time_out(stderr):
    """Whether `stderr` (bytes) is the failure line of a run that the
    client's time-out ended. Only its end is compared, as bytes: the line of
    another failure may quote a body of many MiB."""
    endings = tuple((cause + "\r\n").encode() for cause in (HEADERS_TIME_OUT, BODY_TIME_OUT))
    return stderr.endswith(endings) and stderr.count(b"\n") == 1


def fail_if_timed_out(stderr):
    if met_time_out(stderr):
        raise AssertionError("the run met the client's time-out, but the service answers at "
                             "once: the exchange stalled. " + stderr.decode("utf-8", "replace"))


def run(env=None, stdout=subprocess.PIPE, shell_suffix=None, expect_time_out=False,
        preexec_fn=None):
    """Runs the variant once; returns its result and the time it took. Unless
    `expect_time_out`, a run ended by the client's time-out fails the test."""
    started = time.monotonic()
    if shell_suffix:
        # exec: the program takes the shell's place, so a time-out stops it.
        result = subprocess.run('exec "%s" %s' % (VARIANT, shell_suffix), shell=True,
                                capture_output=True, env=env or clean_env(), timeout=HANG)
    else:
        result = subprocess.run([VARIANT], stdout=stdout, stderr=subprocess.PIPE,
                                env=env or clean_env(), timeout=HANG, preexec_fn=preexec_fn)
    elapsed = time.monotonic() - started
    if not expect_time_out:
        fail_if_timed_out(result.stderr)
    return result, elapsed


def wait_until_full(write_end, process):
    """Returns once the pipe that `write_end` writes to has no room left, or
    `process` has ended."""
    while process.poll() is None and select.select([], [write_end], [], 0)[1]:
        time.sleep(0.01)


def read(name):
    with open(os.path.join(DATA_DIR, name), "rb") as f:
        return f.read()


def body_file(body):
    """A temporary file holding `body` (bytes), for the service's file scenario."""
    f = tempfile.NamedTemporaryFile(suffix=".json")
    f.write(body)
    f.flush()
    return f


RECORD = {"currencyType": "1", "currencyCHName": "美元", "currencyENName": "USD",
          "reference": "710.52", "foreignBuy": "709.10", "foreignSell": "712.09",
          "cashBuy": "709.10", "cashSell": "712.09", "publishDate": "2025-11-04",
          "publishTime": "10:30:00"}


def rows_body(count):
    """An answer of `count` records: its table is about 110 bytes a row."""
    return json.dumps({"code": 0, "data": [RECORD] * count}, ensure_ascii=False).encode()


class Success(unittest.TestCase):
    def test_realistic_gzip_answer_gives_the_expected_table(self):
        with Service("file", "--body", os.path.join(DATA_DIR, "quotes27.json")):
            result, _ = run()
        self.assertEqual(result.stderr.decode(), "")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode(), read("quotes27.expected").decode())

    def test_answers_that_succeed(self):
        for scenario in ("ok", "ok-gzip", "gzip-fault/members", "encoded/x-bogus", "json-500",
                         "http10-no-length", "empty"):
            with self.subTest(scenario=scenario), Service(scenario):
                result, _ = run()
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                self.assertTrue(result.stdout.startswith(b"+------+------+"), result.stdout)
                self.assertTrue(result.stdout.endswith("为准。\n".encode()))

    def test_a_fifty_megabyte_answer_is_taken_whole(self):
        with Service("big/50"):
            result, _ = run()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        # One line per record, plus four border and heading lines and three footnotes.
        self.assertEqual(result.stdout.count(b"\n"), 50 * 1024 + 4 + 3)


class FailureLines:
    """For the tests of runs that end in a failure line."""

    def failure_cause(self, result):
        """The cause in the failure line of a run that wrote nothing else."""
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")
        stderr = result.stderr.decode("utf-8", "replace")
        match = FAILURE_LINE.match(stderr)
        self.assertIsNotNone(match, repr(stderr))
        return match.group("cause")


class Failures(FailureLines, unittest.TestCase):
    def check_failure(self, cause_pattern, scenario="", options=(), env=None):
        """Runs the program once; returns the cause of its failure line."""
        with Service(scenario, *options):
            result, _ = run(env)
        cause = self.failure_cause(result)
        self.assertRegex(cause, cause_pattern)
        return cause

    def test_each_fault_ends_in_one_failure_line(self):
        url = re.escape('"https://127.0.0.1:%d/exchanges/ns/getLatest"' % PORT)
        cases = [
            ("html-404", (), r"\Ainvalid character '<' looking for beginning of value\Z"),
            ("reset", (), r"\APost " + url + ": .+"),
            ("truncated-body", (), r"\Aunexpected EOF\Z"),
            ("chunked-cut", (), r"\A.+\Z"),
            ("truncated-gzip", (), r"\Aunexpected EOF\Z"),
            ("corrupt-gzip", (), r"\Agzip: invalid header\Z"),
            ("gzip-fault/checksum", (), r"\Agzip: invalid checksum\Z"),
            ("gzip-bomb/8192", (), r"\Athe answer's body is larger than 64 MiB\Z"),
            ("big/65", (), r"\Athe answer's body is larger than 64 MiB\Z"),
            ("zstd-bomb/8192", (), r"\Ainvalid character '\(' looking for beginning of value\Z"),
            ("code/-1", (), r'\Aresp code is -1, body is \{"code": -1, "data": null\}\Z'),
            ("not-http", (), r"\APost " + url + ": .+"),
            ("ok", ("--tls-alert",), r"\APost " + url + ": .+"),
            ("ok", ("--main-cert", "expired"), r"\APost " + url + ": .*expired"),
            ("ok", ("--main-cert", "wrong-host"), r"\APost " + url + ": .*IP address mismatch\Z"),
            ("ok", ("--main-cert", "cn-only"), r"\APost " + url + ": .*IP address mismatch\Z"),
            ("redirect-loop", (), r"\APost \"https://127.0.0.1:%d/redirect-loop/10/exchanges/ns/"
                                  r"getLatest\": stopped after 10 redirects\Z" % PORT),
            ("redirect-scheme/file", (), r'\APost "file:///ok/exchanges/ns/getLatest": '
                                         r'unsupported protocol scheme "file"\Z'),
            ("redirect-port", (), r"\APost \"https://127.0.0.1:\d+/ok/exchanges/ns/getLatest\": .+"),
        ]
        for scenario, options, pattern in cases:
            with self.subTest(scenario=scenario, options=options):
                self.check_failure(pattern, scenario, options)

    def test_a_table_too_large_to_draw_is_one_failure_line(self):
        # A line of 200,000 columns times 6,000 lines: 1.2 GB of table from
        # 212 KB of answer, refused before any of it is written.
        record = {"currencyCHName": "x" * 200000, "foreignBuy": "1\n" * 6000}
        body = json.dumps({"code": 0, "data": [record]}).encode()
        with body_file(body) as f, Service("file", "--body", f.name):
            result, _ = run()
        self.assertEqual(self.failure_cause(result), "the table would be larger than 1 GiB")

    def test_a_failing_code_quotes_the_whole_body(self):
        cause = self.check_failure(r"\Aresp code is 1, body is ", "code-error-gzip")
        self.assertEqual(cause, 'resp code is 1, body is {"code": 1,\r\n'
                                ' "message": "系统繁忙，请稍后再试",\n "data": null}\n')

    def test_control_bytes_of_a_redirect_reach_no_terminal(self):
        cause = self.check_failure(r"\APost .*: failed to parse Location header ",
                                   "redirect-control")
        self.assertTrue(cause.endswith(r'"/reset/\x1b[31m\x01\u009b\xff/exchanges/ns/getLatest"'),
                        cause)
        self.assertFalse(re.search("[\x00-\x1f\x7f-\x9f\ufffd]", cause), repr(cause))

    def test_a_redirect_to_plain_http_is_refused(self):
        with Service("redirect-http") as service:
            result, _ = run()
            hits = service.trap_hits()
        self.assertEqual(result.stdout, b"")
        self.assertRegex(result.stderr.decode(), r"Post \"http://127.0.0.1:\d+/ok/")
        self.assertEqual(hits, 0)


class TimeOut(FailureLines, unittest.TestCase):
    """The variant with the program's own time-out."""

    def test_the_five_second_time_out_awaiting_headers_and_reading_the_body(self):
        # Two runs at once, so that both stalls cost one wait: the service
        # keeps one waiting for its headers and the other for the rest of
        # its body, far longer than the time-out.
        with Service("stall-in-turn/%d" % SILENCE), \
                concurrent.futures.ThreadPoolExecutor(2) as pool:
            runs = list(pool.map(lambda _: run(expect_time_out=True), range(2)))
        causes = [self.failure_cause(result) for result, _ in runs]
        url = "https://127.0.0.1:%d/exchanges/ns/getLatest" % PORT
        self.assertCountEqual(causes, ['Post "%s": %s' % (url, HEADERS_TIME_OUT), BODY_TIME_OUT])
        for _, elapsed in runs:
            self.assertGreaterEqual(elapsed, TIMED_OUT_AFTER)
            self.assertLess(elapsed, TIMED_OUT_BEFORE)


class Environment(unittest.TestCase):
    def test_no_openssl_configuration_is_read(self):
        url = re.escape('"https://127.0.0.1:%d/exchanges/ns/getLatest"' % PORT)
        with tempfile.TemporaryDirectory() as directory:
            config = os.path.join(directory, "seclevel0.cnf")
            with open(config, "w") as f:
                f.write(SECLEVEL_ZERO_CONFIG)
            fifo = os.path.join(directory, "fifo.cnf")
            os.mkfifo(fifo)
            # A configuration that lowers the security level changes nothing.
            for cert, cause in (("weak-key", "EE certificate key too weak"),
                                ("sha1", "CA signature digest algorithm too weak")):
                with self.subTest(cert=cert), Service("ok", "--main-cert", cert):
                    result, _ = run(clean_env(OPENSSL_CONF=config))
                self.assertEqual(result.stdout, b"")
                self.assertRegex(result.stderr.decode(), r"：Post " + url +
                                 ": SSL certificate problem: " + cause + "\r\n")
            # A FIFO that nobody writes would block a run that opened it.
            with Service("ok"):
                result, _ = run(clean_env(OPENSSL_CONF=fifo))
            self.assertEqual(result.stderr, b"")
            self.assertIn(b"USD", result.stdout)

    def test_no_tls_key_log_is_written(self):
        with tempfile.TemporaryDirectory() as directory:
            key_log = os.path.join(directory, "keys")
            with Service("ok"):
                result, _ = run(clean_env(SSLKEYLOGFILE=key_log))
            self.assertEqual(result.stderr, b"")
            self.assertIn(b"USD", result.stdout)
            self.assertFalse(os.path.exists(key_log))

    def test_proxy_variables_are_never_used(self):
        with Service("ok") as service:
            trap = "http://127.0.0.1:%d" % service.ports["trap"]
            env = clean_env(http_proxy=trap, https_proxy=trap, HTTP_PROXY=trap,
                            HTTPS_PROXY=trap, ALL_PROXY=trap, all_proxy=trap, NO_PROXY="")
            result, _ = run(env)
            hits = service.trap_hits()
        self.assertEqual(result.stderr, b"")
        self.assertIn(b"USD", result.stdout)
        self.assertEqual(hits, 0)

    def test_certificate_variables_change_nothing(self):
        other_root = os.path.join(CERT_DIR, "other-root.pem")
        hostile = clean_env(SSL_CERT_FILE=other_root, SSL_CERT_DIR=CERT_DIR,
                            CURL_CA_BUNDLE=other_root)
        # A server under a root the host trusts but the bundle lacks: refused.
        with Service("ok", "--main-cert", "other-root-server"):
            result, _ = run(hostile)
        self.assertEqual(result.stdout, b"")
        self.assertIn("获取工商银行牌价错误：".encode(), result.stderr)
        # The bundle's own root: still trusted.
        with Service("ok"):
            result, _ = run(clean_env(SSL_CERT_FILE="/nonexistent", SSL_CERT_DIR="/nonexistent",
                                      CURL_CA_BUNDLE="/nonexistent"))
        self.assertEqual(result.stderr, b"")
        self.assertIn(b"JPY", result.stdout)

    def test_closed_and_full_standard_output(self):
        # Far more than a socket buffer takes: a descriptor of the program's
        # own that took the place of standard output would block the run.
        with body_file(rows_body(20000)) as body, Service("file", "--body", body.name):
            closed, _ = run(shell_suffix=">&-")
            with open("/dev/full", "wb") as full:
                full_run, _ = run(stdout=full)
        for result in (closed, full_run):
            self.assertEqual(result.returncode, 0)
            self.assertEqual(result.stderr, b"")

    def test_drawing_stops_once_a_line_is_lost(self):
        # One cell of 200,000 lines: a table of 200,007 lines and three
        # footnotes, one write each. Once a write is lost for good, nothing
        # more is drawn or written. /dev/full loses the top border; a reader
        # that goes after 1,000 lines leaves the loss inside the body. The
        # kernel counts the program's write calls: the lines read, those a
        # pipe holds besides, and the exchange's own, against 200,010 when
        # drawing goes on.
        body = json.dumps({"code": 0, "data": [{"currencyCHName": "1\n" * 200000}]}).encode()
        with body_file(body) as f, Service("file", "--body", f.name):
            with open("/dev/full", "wb") as full:
                process = subprocess.Popen([VARIANT], stdout=full, stderr=subprocess.PIPE,
                                           env=clean_env())
                full_writes, full_stderr = self.writes_until_exit(process)
            read_end, write_end = os.pipe()
            process = subprocess.Popen([VARIANT], stdout=write_end, stderr=subprocess.PIPE,
                                       env=clean_env())
            os.close(write_end)
            with alarm(process), os.fdopen(read_end, "rb") as reader:
                lines_read = [reader.readline() for _ in range(1000)]
            gone_writes, gone_stderr = self.writes_until_exit(process)
        self.assertTrue(lines_read[0].startswith(b"+------+"), lines_read[0])
        self.assertEqual(lines_read[-1], lines_read[4], "the body's lines are alike")
        for writes, stderr in ((full_writes, full_stderr), (gone_writes, gone_stderr)):
            fail_if_timed_out(stderr)
            self.assertEqual(stderr, b"")
            self.assertLess(writes, 20000)

    @staticmethod
    def writes_until_exit(process):
        """The write calls `process` made, counted once it has ended but
        before it is reaped, and what it wrote to standard error. Its exit
        status must be 0."""
        with alarm(process), process.stderr:
            stderr = process.stderr.read()
            os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
            with open("/proc/%d/io" % process.pid) as io:
                fields = dict(line.split(": ") for line in io.read().splitlines())
            status = process.wait()
        if status != 0:
            raise AssertionError("exit status %d: %r" % (status, stderr[-200:]))
        return int(fields["syscw"]), stderr

    def test_a_non_blocking_pipe_read_late_gets_every_line_whole(self):
        # 2048 records of about 1 KiB: far more than a pipe holds. Reading
        # starts once the program has filled the pipe, so it meets a full
        # non-blocking pipe, and again whenever the reader falls behind.
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        with Service("big/2"), os.fdopen(read_end, "rb") as reader:
            process = subprocess.Popen([VARIANT], stdout=write_end, stderr=subprocess.PIPE,
                                       env=clean_env())
            with alarm(process), process.stderr:
                wait_until_full(write_end, process)
                os.close(write_end)
                output = reader.read()
                stderr = process.stderr.read()
                process.wait()
        fail_if_timed_out(stderr)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stderr, b"")
        lines = output.split(b"\n")
        self.assertEqual(lines.pop(), b"")
        self.assertEqual(len(lines), 2048 + 4 + 3)
        table = lines[:-3]
        self.assertEqual({len(line) for line in table[3:]}, {len(table[0])})


class Surroundings(unittest.TestCase):
    """What the process inherits (descriptors, limits, time zone, variables
    naming files of the C library) can neither block a run, nor end it by a
    signal, nor send its output elsewhere. A run that blocked would be stopped
    after HANG seconds, failing the test."""

    def test_no_output_reaches_a_descriptor_of_the_programs_own(self):
        # With 0, 1 and 2 closed, the connection would be descriptor 2; the
        # service counts what arrives on it after the answer.
        with Service("code-kept-open/7") as service:
            result, _ = run(shell_suffix="<&- >&- 2>&-")
            sent = service.sent_after_answer()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(sent, 0)

    def test_the_file_size_limit_ends_no_run(self):
        limit = 100 * 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        with body_file(rows_body(20000)) as body, Service("file", "--body", body.name):
            with tempfile.TemporaryFile() as out:
                result, _ = run(stdout=out, preexec_fn=limited)
                size = os.fstat(out.fileno()).st_size
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(size, limit)

    def test_time_zone_files_that_are_no_regular_files(self):
        with tempfile.TemporaryDirectory() as directory:
            zone = os.path.join(directory, "zone")
            os.mkfifo(zone)
            os.mkfifo(os.path.join(directory, "posixrules"))
            # The handshake converts a time, which reads the zone.
            for env in (clean_env(TZ=zone), clean_env(TZ="EST5EDT", TZDIR=directory),
                        clean_env(TZ="zone", TZDIR=directory)):
                with self.subTest(TZ=env["TZ"]), Service("ok"):
                    result, _ = run(env)
                    self.assertEqual(result.stderr, b"")
                    self.assertIn(b"USD", result.stdout)

    def test_a_host_name_that_is_not_ascii_loads_no_converters_of_the_environment(self):
        with tempfile.TemporaryDirectory() as directory:
            os.mkfifo(os.path.join(directory, "gconv-modules"))
            with Service("redirect-idn"):
                result, _ = run(clean_env(GCONV_PATH=directory))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"")
        match = FAILURE_LINE.match(result.stderr.decode("utf-8", "replace"))
        self.assertIsNotNone(match, result.stderr)
        self.assertTrue(match.group("cause").startswith(
            'Post "https://例.localhost:%d/ok/exchanges/ns/getLatest": ' % PORT), match.group(0))


class Memory(unittest.TestCase):
    """valgrind on one successful and one failed run: no errors, no definite
    leaks. valgrind slows the program many times over; the variant's time-out
    leaves room for that on a loaded machine, so a run that meets it stalled,
    and fails like any other."""

    def valgrind(self, scenario, *options):
        command = ["valgrind", "--error-exitcode=99", "--leak-check=full",
                   "--errors-for-leak-kinds=definite", "--quiet", VARIANT]
        with Service(scenario, *options):
            result = subprocess.run(command, capture_output=True, env=clean_env(), timeout=HANG)
        stderr = result.stderr.decode("utf-8", "replace")
        self.assertNotEqual(result.returncode, 99, stderr)
        self.assertEqual(result.returncode, 0, stderr)
        fail_if_timed_out(result.stderr)
        return result

    def test_successful_run(self):
        result = self.valgrind("file", "--body", os.path.join(DATA_DIR, "quotes27.json"))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout, read("quotes27.expected"))

    def test_failed_run(self):
        result = self.valgrind("code-error")
        self.assertEqual(result.stdout, b"")
        self.assertRegex(result.stderr.decode(), "获取工商银行牌价错误：resp code is 1")



class StartUnderMemoryLimit(unittest.TestCase):
    """Runs of the ordinary answer under every ceiling on address space
    (RLIMIT_AS) from the least at which the program loads up to 3 MiB above
    it, in 32 KiB steps: where memory is this short, the C++ runtime may have
    had none to set aside for its exceptions as the program loaded, and every
    start-up step meets a shortage somewhere. No run may end by a signal; each
    writes the whole table or one failure line. The ceilings are fixed by the
    program's own size, so the runs are the same on any machine."""

    STEP_KIB = 32
    SPAN_KIB = 3 * 1024
    # The dynamic loader's exit status when it cannot start the program; the
    # program's own are 0 and 2.
    NOT_LOADED = 127

    def setUp(self):
        with open(VARIANT, "rb") as variant:
            if b"AddressSanitizer" in variant.read():
                self.skipTest("a sanitizer reserves more address space than any ceiling allows")

    def run_limited(self, kib):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))
        result, _ = run(preexec_fn=limit if kib else None)
        self.assertGreaterEqual(result.returncode, 0, "limit %d KiB: ended by a signal: %r"
                                % (kib, result.stderr[-300:]))
        return result

    def check_table_or_failure_line(self, kib, result, table):
        where = "limit %d KiB: " % kib
        if result.returncode == self.NOT_LOADED:
            self.assertEqual(result.stdout, b"", where)
            return
        self.assertEqual(result.returncode, 0, where + repr(result.stderr))
        if result.stdout:
            self.assertEqual(result.stderr, b"", where)
            self.assertTrue(result.stdout == table, where + "part of the table")
            return
        # A library that cannot start for want of memory may complain as it
        # loads (GnuTLS, which libcurl's dependencies load, does), before the
        # program runs: the program's own part is the last line, its only one.
        *before, own, end = result.stderr.split(b"\n")
        self.assertEqual(end, b"", where + repr(result.stderr))
        self.assertNotIn("获取工商银行牌价错误".encode(), b"".join(before), where)
        self.assertIsNotNone(FAILURE_LINE.match((own + b"\n").decode("utf-8", "replace")),
                             where + repr(result.stderr))

    def test_no_run_ends_by_a_signal(self):
        with Service("file", "--body", os.path.join(DATA_DIR, "quotes27.json")):
            table = self.run_limited(0).stdout
            self.assertEqual(table, read("quotes27.expected"))
            # The least ceiling in KiB at which the program loads.
            low, high = 4 << 10, 256 << 10
            self.assertNotEqual(self.run_limited(high).returncode, self.NOT_LOADED)
            while high - low > 1:
                middle = (low + high) // 2
                if self.run_limited(middle).returncode == self.NOT_LOADED:
                    low = middle
                else:
                    high = middle
            for kib in range(high, high + self.SPAN_KIB + 1, self.STEP_KIB):
                self.check_table_or_failure_line(kib, self.run_limited(kib), table)


class TableUnderMemoryLimit(unittest.TestCase):
    """Runs under a ceiling on address space (RLIMIT_AS) with an answer whose
    table costs far more memory than the answer itself (one cell of a million
    tabs that expand to 32 blanks each: a line of 32 MB from 2 MB of JSON):
    whatever the ceiling, the table is written whole or not at all, a run that
    writes nothing writes one failure line, no run ends by a signal, and just
    below the lowest ceiling that prints the table the failure is the table's
    own."""

    TABLE_FAILURE = "out of memory while preparing the table"

    def setUp(self):
        with open(VARIANT, "rb") as variant:
            if b"AddressSanitizer" in variant.read():
                self.skipTest("a sanitizer reserves more address space than any ceiling allows")
        record = {"currencyCHName": "\t" * 1000000, "currencyENName": "USD", "foreignBuy": "711.52"}
        self.body = tempfile.NamedTemporaryFile(suffix=".json")
        self.body.write(json.dumps({"code": 0, "data": [record]}).encode())
        self.body.flush()

    def tearDown(self):
        self.body.close()

    def run_limited(self, mib):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
        result, _ = run(clean_env(TABWIDTH="32"), preexec_fn=limit if mib else None)
        return result

    def check_whole_or_nothing(self, mib, result, whole):
        where = "limit %d MiB" % mib
        self.assertGreaterEqual(result.returncode, 0, where + ": ended by a signal")
        if result.stdout:
            self.assertEqual(result.returncode, 0, where)
            self.assertEqual(result.stderr, b"", where)
            self.assertTrue(result.stdout == whole, where + ": part of the table")
            return None
        if result.returncode != 0:
            # Too little room to load the program's libraries: no run of ours.
            self.assertIn(b"error while loading shared libraries", result.stderr, where)
            return None
        match = FAILURE_LINE.match(result.stderr.decode("utf-8", "replace"))
        self.assertIsNotNone(match, where + ": " + repr(result.stderr))
        return match.group("cause")

    def test_whole_table_or_one_failure_line(self):
        with Service("file", "--body", self.body.name):
            unlimited = self.run_limited(0)
            self.assertEqual(unlimited.returncode, 0)
            self.assertEqual(unlimited.stderr, b"")
            whole = unlimited.stdout
            self.assertEqual(whole.count(b"\n"), 1 + 4 + 3)
            # The lowest ceiling in MiB that prints the table, to within one.
            low, high = 16, 1024
            self.assertIsNone(self.check_whole_or_nothing(high, self.run_limited(high), whole))
            highest_failure = None
            while high - low > 1:
                middle = (low + high) // 2
                result = self.run_limited(middle)
                cause = self.check_whole_or_nothing(middle, result, whole)
                if result.stdout:
                    high = middle
                else:
                    low = middle
                    highest_failure = cause
            self.assertEqual(highest_failure, self.TABLE_FAILURE)

class CodeErrorUnderMemoryLimit(unittest.TestCase):
    """Runs under a ceiling on address space (RLIMIT_AS) with a failing answer
    of 24 MiB whose code is 1, which the failure line quotes whole: whatever
    the ceiling, no run ends by a signal, and every run writes one whole
    failure line, the whole code error or a failure of memory."""

    def setUp(self):
        with open(VARIANT, "rb") as variant:
            if b"AddressSanitizer" in variant.read():
                self.skipTest("a sanitizer reserves more address space than any ceiling allows")
        line = "繁忙" + "x" * 1000 + "\r\n"
        message = line * (24 * 1024 * 1024 // len(line.encode()))
        self.body = json.dumps({"code": 1, "message": message, "data": None},
                               ensure_ascii=False).encode()
        self.file = body_file(self.body)

    def tearDown(self):
        self.file.close()

    def run_limited(self, mib):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
        result, _ = run(preexec_fn=limit)
        where = "limit %d MiB" % mib
        self.assertGreaterEqual(result.returncode, 0, where + ": ended by a signal")
        self.assertEqual(result.stdout, b"", where)
        if result.returncode != 0:
            # Too little room to load the program's libraries: no run of ours.
            self.assertIn(b"error while loading shared libraries", result.stderr, where)
            return None
        # Matched as bytes: decoding a line of 24 MiB, run after run, costs
        # more than the program's own run.
        match = FAILURE_LINE_BYTES.match(result.stderr)
        self.assertIsNotNone(match, where + ": " + repr(result.stderr[:200]))
        cause = match.group("cause")
        if cause.startswith(b"resp code is 1"):
            self.assertTrue(cause == b"resp code is 1, body is " + self.body, where)
            return True
        self.assertIn(b"out of memory", cause, where)
        return False

    def test_one_whole_failure_line_at_every_ceiling(self):
        with Service("file", "--body", self.file.name):
            # The lowest ceiling in MiB that quotes the whole body, to within one.
            low, high = 16, 1024
            self.assertTrue(self.run_limited(high))
            while high - low > 1:
                middle = (low + high) // 2
                if self.run_limited(middle):
                    high = middle
                else:
                    low = middle
            # Where the body is held while the line is built: just below and
            # above the lowest ceiling, every few MiB.
            for mib in range(max(16, high - 30), high + 30, 4):
                self.run_limited(mib)


if __name__ == "__main__":
    VARIANT, SERVICE, CERT_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
    PORT = int(sys.argv[4])
    DATA_DIR = os.path.abspath(sys.argv[5])
    del sys.argv[1:6]
    outcome = unittest.main(verbosity=2, exit=False).result
    if not outcome.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if outcome.skipped else 0)
