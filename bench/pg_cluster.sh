# Sourced by the store benchmarks: a scratch folder in $work, and a PostgreSQL server in $pg:
# the one TESSALY_TEST_PG_URL names, else a throw-away cluster with the server's default
# durability (fsync on), stopped with the scratch folder at exit.
work="$(mktemp -d)"
pg_dir=""
cleanup() {
  [ -z "$pg_dir" ] || bash scripts/pg-test-cluster.sh stop "$pg_dir"
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${TESSALY_TEST_PG_URL:-}" ]; then
  eval "$(PG_TEST_DURABLE=1 bash scripts/pg-test-cluster.sh start)"
  pg_dir="$TESSALY_TEST_PG_DIR"
fi
pg="$TESSALY_TEST_PG_URL"
