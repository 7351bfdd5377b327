#!/usr/bin/env bash
# Times the program against the tools a user would otherwise reach for, in one
# run on one machine, over TLS on loopback, so that client costs dominate.
#
# Usage: bench/compare.sh [-n RUNS] [-N BIG_RUNS] [-w WARMUPS] [--source DIR] [--build DIR]
#                         [--baseline DIR]
#   -n RUNS       timed runs of each command with the 27-currency answer (default 30)
#   -N BIG_RUNS   timed runs of each command with the 100,000-record answer (default 10)
#   -w WARMUPS    untimed runs of each command before timing (default 3)
#   --source DIR  source tree to build the program from (default: this checkout);
#                 e.g. an unpacked older revision, to compare before and after a change
#   --build DIR   build directory of the variant (default: DIR/build-compare)
#   --baseline DIR  also build the variant from the source tree DIR (e.g. an older
#                 revision: git archive REV | tar -x -C DIR) and time it in the same
#                 interleaved runs, as A0 and D0 (before) next to A and D (after)
#
# What it does:
#   - builds, in Release, a variant of the program baked to
#     https://127.0.0.1:PORT/exchanges/ns/getLatest whose bundle is the shipped
#     bundle plus a test root (as many roots to parse as in production);
#   - serves the answer from nginx over TLS on 127.0.0.1 only (a non-daemon child
#     with its own prefix, stopped at exit), pre-gzipped (gzip_static), POST allowed;
#   - times whole processes, interleaved (A B C D A B C D ...), after warm-ups:
#       A  tessaline                    start-up, root pool, TLS, request, decode, table
#       B  curl --cacert <same bundle>  the bare fetch, no decode, no table
#       C  curl ... | jq ... | column   what a user would script instead
#       D  tessaline -author            start-up alone (root pool included, no network)
#     then, with a 100,000-record answer, A against C, and the peak memory, page
#     faults and CPU time (/usr/bin/time -v) of A and D;
#   - prints medians, ratios and the targets (A <= 0.6 B, A <= 0.5 C, A <= 0.2 C with
#     100,000 records (aim 0.15), peak(A) <= 2 x body + peak(D), minor faults of A
#     with 100,000 records <= 8,000 where the kernel gives huge pages).
#
# Needs nginx-light, curl, jq, bsdextrautils (column), time (/usr/bin/time) and the
# build dependencies; missing ones are installed (scripts/install-deps, apt-get).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source_dir=$here
build_dir=""
baseline_dir=""
runs=30
big_runs=10
warmups=3
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -N) big_runs=$2; shift 2 ;;
    -w) warmups=$2; shift 2 ;;
    --source) source_dir=$(cd "$2" && pwd); shift 2 ;;
    --build) build_dir=$2; shift 2 ;;
    --baseline) baseline_dir=$(cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
build_dir=${build_dir:-$source_dir/build-compare}

# --- tools -----------------------------------------------------------------
need_apt=""
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || need_apt="$need_apt nginx-light"
[ -x /usr/bin/time ] || need_apt="$need_apt time"
command -v column >/dev/null 2>&1 || need_apt="$need_apt bsdextrautils"
command -v jq >/dev/null 2>&1 || need_apt="$need_apt jq"
command -v curl >/dev/null 2>&1 || need_apt="$need_apt curl"
"$here/scripts/install-deps"
if [ -n "$need_apt" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need_apt >/dev/null
fi
nginx_bin=$(command -v nginx 2>/dev/null || echo /usr/sbin/nginx)

# --- scratch directory, stopped at exit ------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-compare.XXXXXX")
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
url="https://127.0.0.1:$port/exchanges/ns/getLatest"

# --- the variant -------------------------------------------------------------
# Certificates and bundle live in the build directory so that a second run
# rebuilds only the settings object (the port may change).
mkdir -p "$build_dir"
certs="$build_dir/compare-certs"
[ -f "$certs/main.pem" ] || python3 "$source_dir/tests/loopback_service.py" --make-certs --cert-dir "$certs" >/dev/null
bundle="$build_dir/compare-bundle.pem"
cat "$source_dir/quote/certs/cacert.pem" "$certs/root.pem" > "$bundle.new"
if cmp -s "$bundle.new" "$bundle"; then rm "$bundle.new"; else mv "$bundle.new" "$bundle"; fi
build_variant() {  # build_variant SOURCE BUILD
  echo "== building the variant of $1 in $2 (Release, endpoint $url)" >&2
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DTESSALINE_BUILD_BENCH=OFF \
    -DTESSALINE_QUOTE_ENDPOINT="$url" -DTESSALINE_ROOT_BUNDLE="$bundle" >/dev/null
  cmake --build "$2" -j 2 --target tessaline >/dev/null
}
build_variant "$source_dir" "$build_dir"
program="$build_dir/tessaline"
baseline=""
if [ -n "$baseline_dir" ]; then
  build_variant "$baseline_dir" "$baseline_dir/build-compare"
  baseline="$baseline_dir/build-compare/tessaline"
fi

# --- answers -----------------------------------------------------------------
docroot="$work/www"
mkdir -p "$docroot/exchanges/ns" "$work/answers"
cp "$source_dir/tests/data/quotes27.json" "$work/answers/small.json"
python3 - "$work/answers/big.json" <<'EOF'
import json, sys
# 100,000 records shaped like the service's: ten text fields each.
codes = ["USD", "EUR", "JPY", "HKD", "GBP", "AUD", "CAD", "CHF", "SGD", "NZD"]
names = ["美元", "欧元", "日元", "港币", "英镑", "澳大利亚元", "加拿大元", "瑞士法郎", "新加坡元", "新西兰元"]
data = []
for i in range(100000):
    base = 100 + (i * 7919) % 90000 / 100
    data.append({
        "currencyType": str(i + 1), "currencyCHName": names[i % 10],
        "currencyENName": codes[i % 10], "reference": "%.2f" % base,
        "foreignBuy": "%.2f" % (base + 1), "foreignSell": "%.2f" % (base + 3),
        "cashBuy": "%.2f" % (base - 2), "cashSell": "%.2f" % (base + 4),
        "publishDate": "2025-11-04", "publishTime": "%02d:%02d:%02d" % (i // 3600 % 24, i // 60 % 60, i % 60),
    })
with open(sys.argv[1], "w", encoding="utf-8") as out:
    json.dump({"code": 0, "message": "success", "data": data}, out, ensure_ascii=False, indent=2)
EOF
serve() {  # serve ANSWER: the file and its .gz at the endpoint's path
  cp "$work/answers/$1.json" "$docroot/exchanges/ns/getLatest.new"
  gzip -9 -n -c "$docroot/exchanges/ns/getLatest.new" > "$docroot/exchanges/ns/getLatest.gz.new"
  mv "$docroot/exchanges/ns/getLatest.new" "$docroot/exchanges/ns/getLatest"
  mv "$docroot/exchanges/ns/getLatest.gz.new" "$docroot/exchanges/ns/getLatest.gz"
}
serve small

# --- nginx -------------------------------------------------------------------
mkdir -p "$work/nginx/logs" "$work/nginx/temp"
cat > "$work/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/temp/body;
  proxy_temp_path $work/nginx/temp/proxy;
  fastcgi_temp_path $work/nginx/temp/fastcgi;
  uwsgi_temp_path $work/nginx/temp/uwsgi;
  scgi_temp_path $work/nginx/temp/scgi;
  default_type application/json;
  sendfile on;
  keepalive_timeout 5;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $certs/main.pem;
    ssl_certificate_key $certs/main.key;
    root $docroot;
    gzip_static on;
    # The static handler refuses POST (405); serve the file as for GET.
    error_page 405 =200 \$uri;
  }
}
EOF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
nginx_pid=$!
for _ in $(seq 100); do
  if curl -s -o /dev/null --cacert "$bundle" "https://127.0.0.1:$port/" 2>/dev/null; then break; fi
  sleep 0.05
done

# --- sanity: every command works before anything is timed ---------------------
curl_cmd=(curl -sS --http1.1 --compressed -X POST "$url" -o /dev/null --cacert "$bundle")
jq_filter='.data[] | [.currencyCHName, .currencyENName, .foreignBuy, .cashBuy, .foreignSell, .cashSell, .publishDate + " " + .publishTime] | @tsv'
script_cmd="curl -sS --http1.1 --compressed -X POST '$url' --cacert '$bundle' | jq -r '$jq_filter' | column -t -s \$'\\t'"
encoding=$(curl -sS --http1.1 --compressed -X POST "$url" --cacert "$bundle" -o /dev/null -w '%{http_code} %{size_download}' -H 'Accept-Encoding: gzip')
for variant in "$program" $baseline; do
  rows=$("$variant" | grep -c '2025-11-04' || true)
  if [ "$rows" != 27 ] || ! "$variant" -author >/dev/null; then
    echo "compare.sh: $variant did not print the 27 quotations (rows: $rows):" >&2
    "$variant" >&2 || true
    exit 1
  fi
done
echo "== served: HTTP status and gzip bytes $encoding; the program printed $rows rows" >&2

# --- timing ------------------------------------------------------------------
export TIME_RUNS=$runs TIME_BIG_RUNS=$big_runs TIME_WARMUPS=$warmups
python3 - "$program" "$baseline" "$script_cmd" "$work" "${curl_cmd[@]}" <<'EOF' &
import os, statistics, subprocess, sys, time
program, baseline, script_cmd, work = sys.argv[1:5]
curl_cmd = sys.argv[5:]
runs, big_runs, warmups = (int(os.environ[k]) for k in ("TIME_RUNS", "TIME_BIG_RUNS", "TIME_WARMUPS"))
env = {k: v for k, v in os.environ.items()
       if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")
       and k not in ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE")}
env.setdefault("TERM", "xterm-256color")

def run(cmd):
    """Wall time of one whole process (or pipeline), output discarded."""
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    elapsed = time.perf_counter() - start
    if done.returncode != 0 or done.stderr:
        sys.exit("failed: %r: %s" % (cmd, done.stderr.decode(errors="replace")))
    return elapsed

def interleaved(commands, n):
    times = {name: [] for name, _ in commands}
    for i in range(warmups + n):
        for name, cmd in commands:
            t = run(cmd)
            if i >= warmups:
                times[name].append(t)
    return {name: statistics.median(ts) * 1000 for name, ts in times.items()}, times

def show(medians, times):
    for name, m in medians.items():
        ts = sorted(t * 1000 for t in times[name])
        q1, q3 = ts[len(ts) // 4], ts[(3 * len(ts)) // 4]
        print("  %-34s median %8.1f ms   (IQR %.1f-%.1f, min %.1f, n=%d)" % (name, m, q1, q3, ts[0], len(ts)))

def ratio(medians, a, b, target):
    r = medians[a] / medians[b]
    print("  %-8s / %-8s = %.3f   target <= %.2f  %s" % (a, b, r, target, "MET" if r <= target else "NOT MET"))

script = ["bash", "-o", "pipefail", "-c", script_cmd]
sys.stdout.write("load average before timing: %s" % open("/proc/loadavg").read())
print("\n27-currency answer, %d runs each, interleaved after %d warm-ups:" % (runs, warmups))
commands = [("A tessaline", [program]), ("B curl", curl_cmd), ("C curl|jq|column", script),
            ("D tessaline -author", [program, "-author"])]
if baseline:
    commands += [("A0 tessaline (baseline)", [baseline]), ("D0 tessaline -author (baseline)", [baseline, "-author"])]
m, t = interleaved(commands, runs)
show(m, t)
m = {k.split()[0]: v for k, v in m.items()}
ratio(m, "A", "B", 0.6)
ratio(m, "A", "C", 0.5)
print("  D / A = %.3f (start-up share of the full run)" % (m["D"] / m["A"]))
if baseline:
    print("  baseline: A0 / B = %.3f, A0 / C = %.3f; after / before: A / A0 = %.3f, D / D0 = %.3f"
          % (m["A0"] / m["B"], m["A0"] / m["C"], m["A"] / m["A0"], m["D"] / m["D0"]))
sys.stdout.flush()

# The shell switches the served file between the two parts.
open(os.path.join(work, "phase-small-done"), "w").close()
while not os.path.exists(os.path.join(work, "phase-big-ready")):
    time.sleep(0.05)

body = os.path.getsize(os.path.join(work, "answers", "big.json"))
gz = os.path.getsize(os.path.join(work, "www", "exchanges", "ns", "getLatest.gz"))
print("\n100,000-record answer (%d bytes, %d gzipped), %d runs each, interleaved after %d warm-ups:"
      % (body, gz, big_runs, warmups))
big = [("A tessaline", [program]), ("C curl|jq|column", script)]
if baseline:
    big.append(("A0 tessaline (baseline)", [baseline]))
m, t = interleaved(big, big_runs)
show(m, t)
m = {k.split()[0]: v for k, v in m.items()}
ratio(m, "A", "C", 0.2)
print("  (aim: A / C <= 0.15)")
if baseline:
    print("  baseline: A0 / C = %.3f; after / before: A / A0 = %.3f" % (m["A0"] / m["C"], m["A"] / m["A0"]))

def usage(cmd):
    """Peak memory (KiB), minor page faults and CPU seconds of one whole run."""
    done = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env, text=True)
    found = {}
    for line in done.stderr.splitlines():
        key, _, value = line.strip().rpartition(": ")
        found[key] = value
    try:
        return (int(found["Maximum resident set size (kbytes)"]),
                int(found["Minor (reclaiming a frame) page faults"]),
                float(found["User time (seconds)"]) + float(found["System time (seconds)"]))
    except (KeyError, ValueError):
        sys.exit("no figures from /usr/bin/time: " + done.stderr)

def median_usage(cmd, n=5):
    runs = [usage(cmd) for _ in range(n)]
    return tuple(statistics.median(r[k] for r in runs) for k in range(3))

pa, fa, ca = median_usage([program])
pd, fd, cd = median_usage([program, "-author"])
limit = 2 * body / 1024 + pd
print("\nPeak memory, minor page faults and CPU time (median of 5, /usr/bin/time -v):")
print("  A tessaline, 100,000 records   %8d KiB %8d faults %7.3f s" % (pa, fa, ca))
print("  D tessaline -author            %8d KiB %8d faults %7.3f s" % (pd, fd, cd))
print("  body size                      %8d KiB" % (body // 1024))
print("  A <= 2 x body + D = %d KiB    %s (A is %.2f x body + D)"
      % (limit, "MET" if pa <= limit else "NOT MET", (pa - pd) * 1024 / body))
print("  faults of A <= 8000           %s (where the kernel gives huge pages: %s)"
      % ("MET" if fa <= 8000 else "NOT MET",
         open("/sys/kernel/mm/transparent_hugepage/enabled").read().strip()
         if os.path.exists("/sys/kernel/mm/transparent_hugepage/enabled") else "unknown"))
if baseline:
    pb, fb, cb = median_usage([baseline])
    pdb, fdb, cdb = median_usage([baseline, "-author"])
    print("  A0 baseline, 100,000 records   %8d KiB %8d faults %7.3f s" % (pb, fb, cb))
    print("  D0 baseline -author            %8d KiB %8d faults %7.3f s" % (pdb, fdb, cdb))
sys.stdout.write("load average after timing: %s" % open("/proc/loadavg").read())
EOF
timer_pid=$!
while [ ! -e "$work/phase-small-done" ]; do
  if ! kill -0 "$timer_pid" 2>/dev/null; then wait "$timer_pid"; exit $?; fi
  sleep 0.05
done
serve big
touch "$work/phase-big-ready"
wait "$timer_pid"
