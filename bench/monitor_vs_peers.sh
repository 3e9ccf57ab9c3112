#!/usr/bin/env bash
# The monitoring beside its peers, in the same run:
#   - what recording adds to an inclusion run of 1,000 domains against the fake search service,
#     with the recording and with --no-record in turns (SQLite, and PostgreSQL in a throw-away
#     cluster started here unless TESSALY_TEST_PG_URL names one);
#   - the monitoring window on 1,000 domains x 365 daily inclusion runs (seeded with
#     store_tools --seed): open to rows shown, a domain's chart, the window thread's longest
#     stall, beside a textbook SQL query into a plain table and into a bare chart.
#   RUNS=7 bash bench/monitor_vs_peers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
RUNS="${RUNS:-7}"
DOMAINS="${DOMAINS:-1000}"
DAYS="${DAYS:-365}"
BUILD_DIR="$BUILD_DIR" bash scripts/build.sh --target store_tools gui_bench_monitor net_bench_recording >/dev/null
bench="$(realpath "$BUILD_DIR/bench")"

. bench/pg_cluster.sh
psql -q "$pg" -c "SET client_min_messages = warning; DROP SCHEMA IF EXISTS bench_recording CASCADE; CREATE SCHEMA bench_recording"

echo "== recording beside --no-record"
"$bench/net_bench_recording" "$DOMAINS" "$RUNS" "$work/recording.db"
"$bench/net_bench_recording" "$DOMAINS" "$RUNS" "$pg&options=-c%20search_path%3Dbench_recording"

echo
echo "== the monitoring window"
"$bench/store_tools" --seed "$work/seeded.db" "$DOMAINS" "$DAYS"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench/gui_bench_monitor" "$work/seeded.db" "$RUNS"
