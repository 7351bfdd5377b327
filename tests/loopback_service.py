#!/usr/bin/env python3
"""Loopback HTTPS stand-in for the quotation service, for Tessaline's tests.

Python standard library only; certificates are made with the `openssl` command.

Listeners (all on 127.0.0.1, each on its own port):
  main        HTTPS, certificate for localhost and 127.0.0.1, issued by the test root
  other-root  HTTPS, certificate for localhost and 127.0.0.1, issued by a second root
              that a client's bundle does not hold
  wrong-host  HTTPS, certificate for wrong.example only, issued by the test root
  expired     HTTPS, expired certificate for localhost and 127.0.0.1, test root
  weak-key    HTTPS, certificate for localhost and 127.0.0.1 with an RSA-1024 key, test root
  sha1        HTTPS, certificate for localhost and 127.0.0.1 signed with SHA-1, test root
  cn-only     HTTPS, certificate without subjectAltName whose subject holds the Common
              Names localhost and 127.0.0.1, test root
  localhost-only  HTTPS, certificate for localhost only, test root
  address-only    HTTPS, certificate for 127.0.0.1 only, test root
  trap        plain TCP; counts connections, reads what the client sends first and
              closes (a proxy that must never be contacted, read the count with the
              trap-hits scenario; and a server that hangs up in the TLS handshake)

Every HTTPS listener serves the same scenarios. The first path segment picks the
scenario; what follows it (e.g. /exchanges/ns/getLatest) is ignored unless the
scenario takes arguments from the next segments. A path whose first segment names
no scenario (such as a program's baked-in /exchanges/ns/getLatest) gets the one
given with --scenario, arguments included (e.g. --scenario slow-body/3).
Servers offer ALPN "h2" before "http/1.1" but speak only HTTP/1.1, so a client that
offers HTTP/2 gets "h2" agreed and then fails; probe by hand with curl --http1.1.

Scenarios:
  /ok/...                200, JSON with two records (code 0), Content-Length
  /empty/...             200, {"code":0,"data":[]}
  /ok-gzip/...           as /ok, gzip-compressed when the request accepts gzip
  /html-404/...          404 with an HTML body
  /json-500/...          500 with the /ok JSON body
  /code-error/...        200, code 1, a body spanning several lines (CR LF and LF)
  /code-error-gzip/...   as /code-error, gzip-compressed
  /echo/...              200, text/plain: the request's exact bytes as received (request
                         line, header lines, empty line and any body)
  /alpn/...              200, text/plain: the ALPN protocol agreed in the handshake ("" when
                         none)
  /redirect/<status>/<n>/...  answers <status> with Location /redirect/<status>/<n-1>/...
                         and a Set-Cookie field while n > 0; at n = 0 answers as /echo
                         (so a cookie sent back would show)
  /redirect-loop/<i>/... answers 302 with Location /redirect-loop/<i+1>/..., forever
  /redirect-to/<name>/...  answers 302 with Location /<name>/exchanges/ns/getLatest
  /redirect-to/<name>/<s>/...  the same with Location /<name>/<s>/exchanges/ns/getLatest
                         when <s> is a number (e.g. redirect-to/slow-headers/20)
  /slow-headers/<s>/...  reads the request and sends nothing for <s> seconds (default 8)
  /slow-body/<s>/...     headers and half the body at once, the rest never; holds the
                         connection open <s> seconds (default 8)
  /truncated-body/...    Content-Length 100, 20 bytes of body, then close
  /chunked-cut/...       chunked body cut off inside a chunk
  /corrupt-gzip/...      Content-Encoding gzip with bytes that are not gzip
  /http10-no-length/...  HTTP/1.0 answer without Content-Length, body ends at close
  /reset/...             reads the request, then resets the connection (RST)
  /big/<mib>/...         200, valid JSON of about <mib> MiB (default 16)
  /trap-hits/...         200, JSON code 0 with one record whose reference is the number
                         of connections the trap listener has seen
  /file/...              200, the file given with --body, gzip-compressed when the
                         request accepts gzip
  /truncated-gzip/...    200, gzip-compressed /ok body cut in half (Content-Length
                         matches the bytes sent)
  /not-http/...          a line that is not HTTP, then close
  /redirect-http/...     302 to plain http:// on the trap listener
  /redirect-port/...     302 to https:// on a port where nothing listens
  /redirect-scheme/<s>/...  302 to <s>://127.0.0.1/ok/exchanges/ns/getLatest (e.g. file, FTP)
  /redirect-control/...  302 to /reset/ESC[31m\x01<U+009B><byte FF>/exchanges/ns/getLatest:
                         a Location holding control bytes and a byte that is not UTF-8
  /redirect-idn/...      302 to https://例.localhost:<main port>/ok/exchanges/ns/getLatest: a
                         host name that is not ASCII (its conversion loads the C library's
                         character-set converters)
  /redirect-stall/<s>/...  307 to /ok/..., whose own body (Content-Length 100) stops
                         after 10 bytes; holds the connection open <s> seconds (default 8)
  /stall-in-turn/<s>/... the first, third, ... request of this scenario as
                         /slow-headers/<s>, the second, fourth, ... as /slow-body/<s>: two
                         clients at once meet one stall each
  /code/<n>/...          200, {"code": <n>, "data": null} (n may be negative)
  /code-kept-open/<n>/...  as /code/<n>, but the connection is kept open (no Connection:
                         close) and every byte the client sends after the request is
                         counted (bytes that are no TLS record count as one), until the
                         client closes it
  /sent-after-answer/... 200, JSON code 0 with one record whose reference is the number of
                         bytes clients sent after a /code-kept-open answer; it waits (10 s
                         at most) until every such connection has been closed
  /sized/<bytes>/...     200, {"code":0,"data":[]} padded with blanks to exactly <bytes>
                         bytes, streamed
  /gzip-sized/<bytes>/...  as /sized, gzip-compressed (Content-Encoding gzip): inflates to
                         exactly <bytes> bytes
  /gzip-bomb/<mib>/...   200, Content-Encoding gzip: one gzip member that inflates to <mib>
                         MiB of zeros (default 8192), streamed, about 1 KB per MiB
  /zstd-bomb/<mib>/...   200, Content-Encoding zstd: a zstd frame that inflates to <mib> MiB
                         of zeros (default 8192), about 32 bytes per MiB
  /encoded/<coding>/...  200, the /ok body as it is, labelled Content-Encoding <coding>
  /encoded-twice/<first>/<second>/...  200, two Content-Encoding fields, <first> then
                         <second>; the /ok body gzip-compressed when <first> is gzip, as it
                         is otherwise
  /empty-location/<status>/...  answers <status> (default 302) with an empty Location
                         field and the /ok JSON body
  /located/<status>/...  answers <status> (default 200) with a Location to /ok/... and the
                         /ok JSON body
  /redirect-host/<host>/<listener>/<scenario>/...  302 to
                         https://<host>:<port>/<scenario>/exchanges/ns/getLatest, <port> that
                         of <listener> (e.g. redirect-host/localhost/localhost-only/ok)
  /raw/<name>/...        the bytes of RAW_ANSWERS[<name>] as they are, then close: answers
                         whose status line or header fields are written in ways HTTP
                         libraries differ on (see RAW_ANSWERS)
  /gzip-fault/<kind>/... 200, Content-Encoding gzip, the /ok body gzip-compressed with a
                         fault of <kind>: members (split into two gzip members, no fault),
                         trailing (junk after the member), checksum (wrong CRC-32),
                         length (wrong length), data (damaged compressed data)

Command line:
  --port N          port of the main listener (default 0: a free port)
  --cert-dir DIR    where the certificates live; missing ones are made there
                    (default: a fresh temporary directory, removed at exit)
  --make-certs      make the certificates in --cert-dir and exit (for builds that
                    bake root.pem into a program variant)
  --scenario NAME   scenario for paths that name none (default: answer 404)
  --main-cert NAME  certificate of the main listener: main (default),
                    other-root-server, wrong-host, expired, weak-key, sha1, cn-only,
                    localhost-only or address-only
  --tls-alert       the main listener answers every TLS ClientHello with a fatal
                    handshake_failure alert instead of a handshake
  --body FILE       the answer of the file scenario, read at start-up

Files in the certificate directory: root.pem (test root), other-root.pem (second
root), and the servers' main.pem, other-root-server.pem, wrong-host.pem,
expired.pem, weak-key.pem, sha1.pem, cn-only.pem, localhost-only.pem and
address-only.pem, each with its .key.

Output on standard output, one line each, flushed:
  <main port>
  <listener> <port>      for other-root, wrong-host, expired, weak-key, sha1, cn-only,
                         localhost-only, address-only, trap
  certs <cert dir>
  ready
The service runs until it is killed (SIGTERM or SIGKILL).
"""

import argparse
import gzip
import json
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HOST = "127.0.0.1"
MAX_REQUEST_HEAD = 64 * 1024

RECORDS = [
    {
        "currencyType": "1", "currencyCHName": "美元", "currencyENName": "USD",
        "reference": "710.52", "foreignBuy": "709.10", "foreignSell": "712.09",
        "cashBuy": "709.10", "cashSell": "712.09",
        "publishDate": "2025-11-04", "publishTime": "10:30:00",
    },
    {
        "currencyType": "13", "currencyCHName": "日元", "currencyENName": "JPY",
        "reference": "4.6214", "foreignBuy": "4.6010", "foreignSell": "4.6380",
        "cashBuy": "4.4580", "cashSell": "4.6380",
        "publishDate": "2025-11-04", "publishTime": "10:30:00",
    },
]
OK_BODY = json.dumps({"code": 0, "message": "success", "data": RECORDS},
                     ensure_ascii=False).encode()
CODE_ERROR_BODY = ('{"code": 1,\r\n "message": "系统繁忙，请稍后再试",\n'
                   ' "data": null}\n').encode()
HTML_BODY = b"<html>\n<head><title>404 Not Found</title></head>\n<body>404</body>\n</html>\n"

trap_hits = 0
trap_lock = threading.Lock()
# Bytes sent after a /code-kept-open answer, and its connections still open.
sent_after_answer = 0
kept_open = 0
kept_open_done = threading.Condition()
# Requests of the stall-in-turn scenario so far.
stall_turns = 0
stall_turns_lock = threading.Lock()
# The answer of the file scenario: the --body file as it is and gzip-compressed,
# both made at start-up, so that answering costs no more than sending.
FILE_BODY = FILE_BODY_GZIP = None
PORTS = {}          # port of each HTTPS listener by name, once they listen
TRAP_PORT = 0       # port of the trap listener, once it listens
MAIN_PORT = 0       # port of the main listener, once it listens
CLOSED_PORT = 0     # a port where nothing listens


# --- certificates -----------------------------------------------------------

def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_root(name, common_name, cwd):
    if os.path.exists(os.path.join(cwd, name + ".pem")):
        return
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "3650",
            "-subj", "/CN=" + common_name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=cwd)


EC_KEY = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1")
WEAK_RSA_KEY = ("-newkey", "rsa:1024")


def make_leaf(name, root, alt_names, days, cwd, key=EC_KEY, digest="sha256", subject=None):
    """A server certificate issued by `root`; no subjectAltName when
    `alt_names` is None."""
    if os.path.exists(os.path.join(cwd, name + ".pem")):
        return
    ext = os.path.join(cwd, name + ".ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n")
        if alt_names is not None:
            f.write("subjectAltName=" + alt_names + "\n")
    openssl("req", "-new", *key, "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
            "-subj", subject or "/CN=" + name, cwd=cwd)
    # A negative number of days gives a certificate that has already expired.
    openssl("x509", "-req", "-in", name + ".csr", "-CA", root + ".pem",
            "-CAkey", root + ".key", "-CAcreateserial", "-out", name + ".pem",
            "-days", str(days), "-" + digest, "-extfile", ext, cwd=cwd)


def make_certs(cert_dir):
    os.makedirs(cert_dir, exist_ok=True)
    make_root("root", "Tessaline Test Root", cert_dir)
    make_root("other-root", "Tessaline Other Root", cert_dir)
    local = "DNS:localhost,IP:127.0.0.1"
    make_leaf("main", "root", local, 825, cert_dir)
    make_leaf("other-root-server", "other-root", local, 825, cert_dir)
    make_leaf("wrong-host", "root", "DNS:wrong.example", 825, cert_dir)
    make_leaf("expired", "root", local, -1, cert_dir)
    # Certificates that only a lowered security level would accept.
    make_leaf("weak-key", "root", local, 825, cert_dir, key=WEAK_RSA_KEY)
    make_leaf("sha1", "root", local, 825, cert_dir, digest="sha1")
    # Names only in the subject: the last Common Name is the one a fallback
    # to the subject would compare.
    make_leaf("cn-only", "root", None, 825, cert_dir, subject="/CN=localhost/CN=" + HOST)
    # One name each, for redirects from one name to the other.
    make_leaf("localhost-only", "root", "DNS:localhost", 825, cert_dir)
    make_leaf("address-only", "root", "IP:" + HOST, 825, cert_dir)


# --- HTTP plumbing ----------------------------------------------------------

class Request:
    def __init__(self, raw, method, path, headers):
        self.raw = raw
        self.method = method
        self.path = path
        self.headers = headers  # lower-case name -> value
        self.segments = [s for s in path.split("?")[0].split("/") if s]
        self.alpn = ""

    def arg(self, index, default):
        try:
            return int(self.segments[index])
        except (IndexError, ValueError):
            return default

    def word(self, index, default):
        return (self.segments + [default] * (index + 1))[index]


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > MAX_REQUEST_HEAD:
            return None
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, path, _ = (lines[0].split(" ") + ["", "", ""])[:3]
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0") or 0)
    while len(rest) < length:
        chunk = conn.recv(4096)
        if not chunk:
            break
        rest += chunk
    return Request(head + b"\r\n\r\n" + rest, method, path, headers)


def respond(conn, status, body, headers=(), reason="Status"):
    head = "HTTP/1.1 %d %s\r\n" % (status, reason)
    head += "Content-Length: %d\r\nConnection: close\r\n" % len(body)
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    conn.sendall(head.encode() + b"\r\n" + body)


def respond_streamed(conn, length, pieces, headers):
    """A 200 answer of `length` bytes sent piece by piece as `pieces` yields
    them; stops early when the client goes away."""
    head = "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n" % length
    head += "".join("%s: %s\r\n" % (name, value) for name, value in headers)
    conn.sendall(head.encode() + b"\r\n")
    for piece in pieces:
        conn.sendall(piece)


def json_response(conn, body, status=200):
    respond(conn, status, body, [("Content-Type", "application/json;charset=UTF-8")])


def maybe_gzip(conn, request, body, packed=None):
    """`body`, gzip-compressed (`packed` when given) if the request accepts gzip."""
    if "gzip" in request.headers.get("accept-encoding", ""):
        respond(conn, 200, gzip.compress(body) if packed is None else packed,
                [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])
    else:
        json_response(conn, body)


def record_body(**fields):
    return json.dumps({"code": 0, "data": [fields]}, ensure_ascii=False).encode()


def hold(conn, seconds):
    """Keeps the connection open, sending nothing, until time is up or the
    client goes away."""
    conn.settimeout(0.2)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if conn.recv(1) == b"":
                return
        except (socket.timeout, ssl.SSLWantReadError):
            continue
        except OSError:
            return


# --- scenarios --------------------------------------------------------------

def echo(conn, request):
    respond(conn, 200, request.raw, [("Content-Type", "text/plain")], reason="OK")


def alpn(conn, request):
    respond(conn, 200, request.alpn.encode(), [("Content-Type", "text/plain")], reason="OK")


def redirect(conn, request):
    status = request.arg(1, 302)
    remaining = request.arg(2, 0)
    if remaining <= 0:
        echo(conn, request)
        return
    location = "/redirect/%d/%d/exchanges/ns/getLatest" % (status, remaining - 1)
    respond(conn, status, b"", [("Location", location), ("Set-Cookie", "session=1; Path=/")],
            reason="Redirect")


def redirect_loop(conn, request):
    location = "/redirect-loop/%d/exchanges/ns/getLatest" % (request.arg(1, 0) + 1)
    respond(conn, 302, b"moved\n", [("Location", location)], reason="Found")


def redirect_to(conn, request):
    target = (request.segments + ["ok"])[1]
    if request.arg(2, None) is not None:
        target += "/%d" % request.arg(2, None)
    respond(conn, 302, b"", [("Location", "/%s/exchanges/ns/getLatest" % target)],
            reason="Found")


def slow_body(conn, request):
    body = OK_BODY
    head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
    conn.sendall((head % len(body)).encode() + body[: len(body) // 2])
    hold(conn, request.arg(1, 8))


def truncated_body(conn, request):
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + OK_BODY[:20])


def chunked_cut(conn, request):
    conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                 b"40\r\n" + OK_BODY[:10])


def http10_no_length(conn, request):
    conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + OK_BODY)


def reset(conn, request):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


MIB = 1 << 20
ZERO_MIB = bytes(MIB)
BIG_RECORD = ('{"currencyCHName":"%s"}' % ("x" * 1024)).encode()


def big(conn, request):
    mib = max(request.arg(1, 16), 1)
    head, tail = b'{"code":0,"data":[', b"]}"
    batch = b",".join([BIG_RECORD] * 1024)  # 1024 records, about 1 MiB
    length = len(head) + mib * (len(batch) + 1) - 1 + len(tail)
    pieces = [head, batch] + [b"," + batch] * (mib - 1) + [tail]
    respond_streamed(conn, length, pieces, [("Content-Type", "application/json")])


def sized(conn, request):
    body = b'{"code":0,"data":[]}'
    length = max(request.arg(1, 0), len(body))
    blanks = length - len(body)
    pieces = [body] + [b" " * MIB] * (blanks // MIB) + [b" " * (blanks % MIB)]
    respond_streamed(conn, length, pieces, [("Content-Type", "application/json")])


def gzip_sized(conn, request):
    body = b'{"code":0,"data":[]}'
    body += b" " * max(request.arg(1, 0) - len(body), 0)
    respond(conn, 200, gzip.compress(body),
            [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])


def code(conn, request):
    json_response(conn, b'{"code": %d, "data": null}' % request.arg(1, 1))


def code_kept_open(conn, request):
    global sent_after_answer, kept_open
    body = b'{"code": %d, "data": null}' % request.arg(1, 1)
    with kept_open_done:
        kept_open += 1
    try:
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\n\r\n" % len(body) + body)
        conn.settimeout(30)
        while True:
            received = conn.recv(65536)
            if not received:
                break
            with kept_open_done:
                sent_after_answer += len(received)
    except ssl.SSLError:
        # Bytes that are no TLS record: something written in clear.
        with kept_open_done:
            sent_after_answer += 1
    except OSError:
        pass
    finally:
        with kept_open_done:
            kept_open -= 1
            kept_open_done.notify_all()


def count_sent_after_answer(conn, request):
    with kept_open_done:
        kept_open_done.wait_for(lambda: kept_open == 0, timeout=10)
        sent = sent_after_answer
    json_response(conn, record_body(reference=str(sent)))


# One MiB of zeros deflated, then flushed so that the compressor starts afresh:
# the same bytes stand for every further MiB of the same stream.
_deflate = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
DEFLATED_ZERO_MIB = _deflate.compress(ZERO_MIB) + _deflate.flush(zlib.Z_FULL_FLUSH)
DEFLATE_END = _deflate.flush(zlib.Z_FINISH)
GZIP_HEADER = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"


def gzip_bomb(conn, request):
    mib = request.arg(1, 8192)

    def pieces():
        yield GZIP_HEADER
        for _ in range(mib):
            yield DEFLATED_ZERO_MIB
        # The checksum is worked out only when the trailer is due: a client
        # that stops at its ceiling has gone by then, and the service took
        # no CPU from it while it inflated.
        crc = 0
        for _ in range(mib):
            crc = zlib.crc32(ZERO_MIB, crc)
        yield DEFLATE_END + struct.pack("<II", crc, (mib * MIB) & 0xFFFFFFFF)

    length = len(GZIP_HEADER) + mib * len(DEFLATED_ZERO_MIB) + len(DEFLATE_END) + 8
    respond_streamed(conn, length, pieces(),
                     [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])


# A zstd frame (RFC 8878) without checksum or content size, 128 KiB window, made
# of RLE blocks of 128 KiB of zeros: four bytes each.
ZSTD_FRAME_HEAD = struct.pack("<I", 0xFD2FB528) + bytes([0x00, 7 << 3])
ZSTD_ZERO_BLOCK = ((128 * 1024) << 3 | 1 << 1).to_bytes(3, "little") + b"\x00"
ZSTD_LAST_ZERO_BLOCK = ((128 * 1024) << 3 | 1 << 1 | 1).to_bytes(3, "little") + b"\x00"


def zstd_bomb(conn, request):
    blocks = max(request.arg(1, 8192), 1) * 8
    body = ZSTD_FRAME_HEAD + ZSTD_ZERO_BLOCK * (blocks - 1) + ZSTD_LAST_ZERO_BLOCK
    respond(conn, 200, body,
            [("Content-Type", "application/json"), ("Content-Encoding", "zstd")])


def encoded(conn, request):
    respond(conn, 200, OK_BODY, [("Content-Type", "application/json"),
                                 ("Content-Encoding", request.word(1, "identity"))])


def encoded_twice(conn, request):
    first, second = request.word(1, "gzip"), request.word(2, "identity")
    body = gzip.compress(OK_BODY) if first == "gzip" else OK_BODY
    respond(conn, 200, body, [("Content-Type", "application/json"),
                              ("Content-Encoding", first), ("Content-Encoding", second)])


def empty_location(conn, request):
    respond(conn, request.arg(1, 302), OK_BODY,
            [("Content-Type", "application/json"), ("Location", "")], reason="Redirect")


def located(conn, request):
    respond(conn, request.arg(1, 200), OK_BODY,
            [("Content-Type", "application/json"), ("Location", "/ok/exchanges/ns/getLatest")],
            reason="Located")


def redirect_host(conn, request):
    host, listener = request.word(1, HOST), request.word(2, "main")
    scenario = request.word(3, "ok")
    location = "https://%s:%d/%s/exchanges/ns/getLatest" % (host, PORTS[listener], scenario)
    respond(conn, 302, b"", [("Location", location)], reason="Found")


def _answer(head, body):
    return head.replace(b"LENGTH", b"%d" % len(body)) + body


# Answers sent byte for byte by the raw scenario. HTTP libraries differ on what
# they accept; a client must take these as libcurl reads them.
RAW_ANSWERS = {
    # Accepted by libcurl: status lines with two blanks, in lower case, with
    # the reason run on; a Location of blanks only (a form feed), which names
    # nothing; an interim answer before the final one; a Content-Encoding in
    # odd case between tabs.
    "two-blanks": _answer(b"HTTP/1.1  200 OK\r\nContent-Length: LENGTH\r\n"
                          b"Connection: close\r\n\r\n", OK_BODY),
    "lower-case": _answer(b"http/1.1 200 OK\r\nContent-Length: LENGTH\r\n"
                          b"Connection: close\r\n\r\n", OK_BODY),
    "no-reason-blank": _answer(b"HTTP/1.1 200OK\r\nContent-Length: LENGTH\r\n"
                               b"Connection: close\r\n\r\n", OK_BODY),
    "form-feed-location": _answer(b"HTTP/1.1 302 Found\r\nLocation: \x0c\r\n"
                                  b"Content-Length: LENGTH\r\nConnection: close\r\n\r\n",
                                  OK_BODY),
    # A Location folded over two lines, which libcurl shows as a field yet
    # does not follow.
    "folded-location": _answer(b"HTTP/1.1 302 Found\r\nLocation:\r\n /ok/exchanges/ns/getLatest"
                               b"\r\nContent-Length: LENGTH\r\nConnection: close\r\n\r\n",
                               OK_BODY),
    "interim": _answer(b"HTTP/1.1 103 Early Hints\r\nLocation: /reset/\r\n\r\n"
                       b"HTTP/1.1 200 OK\r\nContent-Length: LENGTH\r\n"
                       b"Connection: close\r\n\r\n", OK_BODY),
    "gzip-between-tabs": _answer(b"HTTP/1.1 200 OK\r\nContent-Encoding:\t GZip\t\r\n"
                                 b"Content-Length: LENGTH\r\nConnection: close\r\n\r\n",
                                 gzip.compress(OK_BODY)),
    # Refused by libcurl: a status of four digits, a status line without a
    # status, a tab for the blank, and a body without any head.
    "status-2000": _answer(b"HTTP/1.1 2000 OK\r\nContent-Length: LENGTH\r\n"
                           b"Connection: close\r\n\r\n", OK_BODY),
    "no-status": _answer(b"HTTP/1.1\r\nContent-Length: LENGTH\r\n"
                         b"Connection: close\r\n\r\n", OK_BODY),
    "tab": _answer(b"HTTP/1.1\t200 OK\r\nContent-Length: LENGTH\r\n"
                   b"Connection: close\r\n\r\n", OK_BODY),
    "no-head": OK_BODY,
}


def raw(conn, request):
    conn.sendall(RAW_ANSWERS[request.word(1, "two-blanks")])


def gzip_fault(conn, request):
    kind = request.word(1, "")
    packed = gzip.compress(OK_BODY)
    if kind == "members":
        middle = len(OK_BODY) // 2
        packed = gzip.compress(OK_BODY[:middle]) + gzip.compress(OK_BODY[middle:])
    elif kind == "trailing":
        packed += b"\n"
    elif kind == "checksum":
        packed = packed[:-8] + bytes([packed[-8] ^ 1]) + packed[-7:]
    elif kind == "length":
        packed = packed[:-4] + bytes([packed[-4] ^ 1]) + packed[-3:]
    elif kind == "data":
        # A block header whose type is the reserved value 3.
        packed = GZIP_HEADER + b"\x07" + packed[11:]
    respond(conn, 200, packed,
            [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])


def trap_count(conn, request):
    with trap_lock:
        hits = trap_hits
    json_response(conn, record_body(reference=str(hits)))


def serve_file(conn, request):
    maybe_gzip(conn, request, FILE_BODY, FILE_BODY_GZIP)


def truncated_gzip(conn, request):
    packed = gzip.compress(OK_BODY)
    respond(conn, 200, packed[: len(packed) // 2],
            [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])


def not_http(conn, request):
    conn.sendall(b"SSH-2.0-OpenSSH_9.2p1\r\n")


def redirect_http(conn, request):
    location = "http://%s:%d/ok/exchanges/ns/getLatest" % (HOST, TRAP_PORT)
    respond(conn, 302, b"", [("Location", location)], reason="Found")


def redirect_port(conn, request):
    location = "https://%s:%d/ok/exchanges/ns/getLatest" % (HOST, CLOSED_PORT)
    respond(conn, 302, b"", [("Location", location)], reason="Found")


def redirect_scheme(conn, request):
    location = "%s://%s/ok/exchanges/ns/getLatest" % (request.word(1, "file"), HOST)
    respond(conn, 302, b"", [("Location", location)], reason="Found")


def redirect_control(conn, request):
    # ESC, \x01, the C1 control U+009B (UTF-8) and a byte that is not UTF-8.
    location = b"/reset/\x1b[31m\x01\xc2\x9b\xff/exchanges/ns/getLatest"
    conn.sendall(b"HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\n"
                 b"Location: " + location + b"\r\n\r\n")


def redirect_idn(conn, request):
    location = "https://例.localhost:%d/ok/exchanges/ns/getLatest" % MAIN_PORT
    conn.sendall(b"HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\n"
                 b"Location: " + location.encode() + b"\r\n\r\n")


def redirect_stall(conn, request):
    conn.sendall(b"HTTP/1.1 307 Temporary Redirect\r\n"
                 b"Location: /ok/exchanges/ns/getLatest\r\n"
                 b"Content-Length: 100\r\n\r\n" + b"x" * 10)
    hold(conn, request.arg(1, 8))


def stall_in_turn(conn, request):
    global stall_turns
    with stall_turns_lock:
        turn = stall_turns
        stall_turns += 1
    if turn % 2 == 0:
        hold(conn, request.arg(1, 8))
    else:
        slow_body(conn, request)


SCENARIOS = {
    "ok": lambda c, r: json_response(c, OK_BODY),
    "empty": lambda c, r: json_response(c, b'{"code":0,"data":[]}'),
    "ok-gzip": lambda c, r: maybe_gzip(c, r, OK_BODY),
    "html-404": lambda c, r: respond(c, 404, HTML_BODY, [("Content-Type", "text/html")],
                                     reason="Not Found"),
    "json-500": lambda c, r: json_response(c, OK_BODY, status=500),
    "code-error": lambda c, r: json_response(c, CODE_ERROR_BODY),
    "code-error-gzip": lambda c, r: maybe_gzip(c, r, CODE_ERROR_BODY),
    "echo": echo,
    "alpn": alpn,
    "redirect": redirect,
    "redirect-loop": redirect_loop,
    "redirect-to": redirect_to,
    "slow-headers": lambda c, r: hold(c, r.arg(1, 8)),
    "slow-body": slow_body,
    "truncated-body": truncated_body,
    "chunked-cut": chunked_cut,
    "corrupt-gzip": lambda c, r: respond(c, 200, b"this is not gzip at all",
                                         [("Content-Encoding", "gzip")]),
    "http10-no-length": http10_no_length,
    "reset": reset,
    "big": big,
    "trap-hits": trap_count,
    "file": serve_file,
    "truncated-gzip": truncated_gzip,
    "not-http": not_http,
    "redirect-http": redirect_http,
    "redirect-port": redirect_port,
    "redirect-scheme": redirect_scheme,
    "redirect-control": redirect_control,
    "redirect-idn": redirect_idn,
    "redirect-stall": redirect_stall,
    "stall-in-turn": stall_in_turn,
    "code": code,
    "code-kept-open": code_kept_open,
    "sent-after-answer": count_sent_after_answer,
    "sized": sized,
    "gzip-sized": gzip_sized,
    "gzip-bomb": gzip_bomb,
    "zstd-bomb": zstd_bomb,
    "encoded": encoded,
    "encoded-twice": encoded_twice,
    "empty-location": empty_location,
    "gzip-fault": gzip_fault,
    "located": located,
    "redirect-host": redirect_host,
    "raw": raw,
}


def handle(raw_conn, context, default_scenario):
    try:
        conn = context.wrap_socket(raw_conn, server_side=True)
    except (ssl.SSLError, OSError):
        raw_conn.close()  # the client refused our certificate, or went away
        return
    try:
        request = read_request(conn)
        if request is None:
            return
        request.alpn = conn.selected_alpn_protocol() or ""
        if not request.segments or request.segments[0] not in SCENARIOS:
            request.segments = default_scenario.split("/") + request.segments
        scenario = SCENARIOS.get(request.segments[0])
        if scenario is None:
            respond(conn, 404, b"unknown scenario\n", reason="Not Found")
        else:
            scenario(conn, request)
    except (ssl.SSLError, OSError):
        pass
    finally:
        conn.close()


def serve_tls(listener, context, default_scenario):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handle, args=(conn, context, default_scenario),
                         daemon=True).start()


def hang_up(conn):
    # Reading the client's first flight before closing makes the close a clean
    # FIN rather than a reset, so the client's error is always the same. The
    # wait ends as soon as the flight comes; it is long for a client slowed
    # by a loaded machine or an emulator.
    try:
        conn.settimeout(10)
        conn.recv(65536)
    except OSError:
        pass
    conn.close()


def serve_trap(listener):
    global trap_hits
    while True:
        conn, _ = listener.accept()
        with trap_lock:
            trap_hits += 1
        threading.Thread(target=hang_up, args=(conn,), daemon=True).start()


# A fatal handshake_failure alert record (TLS 1.2 record layer).
HANDSHAKE_FAILURE_ALERT = bytes([0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28])


def send_alert(conn):
    try:
        conn.settimeout(2)
        conn.recv(65536)  # the ClientHello
        conn.sendall(HANDSHAKE_FAILURE_ALERT)
    except OSError:
        pass
    conn.close()


def serve_alerts(listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=send_alert, args=(conn,), daemon=True).start()


def free_closed_port():
    probe = listen()
    port = probe.getsockname()[1]
    probe.close()
    return port


def listen(port=0):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((HOST, port))
    listener.listen(64)
    return listener


# Certificates that the host's own OpenSSL configuration may refuse to serve.
WEAK_CERTS = ("weak-key", "sha1")


def tls_context(cert_dir, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if name in WEAK_CERTS:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    context.load_cert_chain(os.path.join(cert_dir, name + ".pem"),
                            os.path.join(cert_dir, name + ".key"))
    context.set_alpn_protocols(["h2", "http/1.1"])
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert-dir")
    parser.add_argument("--make-certs", action="store_true")
    parser.add_argument("--scenario", default="")
    parser.add_argument("--main-cert", default="main",
                        choices=["main", "other-root-server", "wrong-host", "expired",
                                 "weak-key", "sha1", "cn-only", "localhost-only",
                                 "address-only"])
    parser.add_argument("--tls-alert", action="store_true")
    parser.add_argument("--body")
    args = parser.parse_args()
    global FILE_BODY, FILE_BODY_GZIP, TRAP_PORT, CLOSED_PORT, MAIN_PORT
    if args.body:
        with open(args.body, "rb") as f:
            FILE_BODY = f.read()
        FILE_BODY_GZIP = gzip.compress(FILE_BODY)

    cert_dir = args.cert_dir or tempfile.mkdtemp(prefix="tessaline-loopback-")
    make_certs(cert_dir)
    if args.make_certs:
        return

    listeners = [("main", listen(args.port), args.main_cert)]
    for name, cert in (("other-root", "other-root-server"), ("wrong-host", "wrong-host"),
                       ("expired", "expired"), ("weak-key", "weak-key"), ("sha1", "sha1"),
                       ("cn-only", "cn-only"), ("localhost-only", "localhost-only"),
                       ("address-only", "address-only")):
        listeners.append((name, listen(), cert))
    PORTS.update((name, listener.getsockname()[1]) for name, listener, _ in listeners)
    MAIN_PORT = listeners[0][1].getsockname()[1]
    trap = listen()
    TRAP_PORT = trap.getsockname()[1]
    CLOSED_PORT = free_closed_port()

    for name, listener, cert in listeners:
        if name == "main" and args.tls_alert:
            threading.Thread(target=serve_alerts, args=(listener,), daemon=True).start()
            continue
        context = tls_context(cert_dir, cert)
        threading.Thread(target=serve_tls, args=(listener, context, args.scenario),
                         daemon=True).start()
    threading.Thread(target=serve_trap, args=(trap,), daemon=True).start()

    out = [str(listeners[0][1].getsockname()[1])]
    out += ["%s %d" % (name, l.getsockname()[1]) for name, l, _ in listeners[1:]]
    out += ["trap %d" % trap.getsockname()[1], "certs " + cert_dir, "ready"]
    sys.stdout.write("\n".join(out) + "\n")
    sys.stdout.flush()

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            time.sleep(3600)
    finally:
        if not args.cert_dir:
            shutil.rmtree(cert_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
