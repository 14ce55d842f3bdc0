#!/usr/bin/env bash
# `scripts/db stop` ends the guardian `start` started and its server, found by the pid file the
# guardian's command line names, whatever that file holds; every other Firebird process stays.
# Stand-ins named fbguard and firebird run in a folder of this test (KORVENA_FB_RUN_DIR), so
# that the machine's server is never touched.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$(mktemp -d)
started=()
cleanup() {
  for p in "${started[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/bin" "$dir/run" "$dir/other"
ours=$dir/run/korvena-fbguard.pid

# A guardian: starts its "server" and, on TERM, ends it (KEEP_SERVER=1: leaves it running).
cat >"$dir/bin/fbguard" <<'EOF'
#!/bin/sh
"$(dirname "$0")/firebird" &
server=$!
echo "$server" >"$GUARD_SERVER_FILE"
trap '[ "${KEEP_SERVER:-0}" = 1 ] || kill $server; kill $nap; exit 0' TERM
while :; do sleep 30 & nap=$!; wait $nap; done
EOF
cat >"$dir/bin/firebird" <<'EOF'
#!/bin/sh
trap 'kill $nap; exit 0' TERM
while :; do sleep 30 & nap=$!; wait $nap; done
EOF
chmod +x "$dir/bin/fbguard" "$dir/bin/firebird"

failures=0
fail() { echo "FAIL ($case): $*" >&2; failures=$((failures + 1)); }
alive() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $s != Z* ]]; }
wait_for() { for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }
# Starts a guardian naming pid file $1 (KEEP_SERVER $2); sets $guard and $server.
guardian() {
  local file=$dir/server.$RANDOM
  KEEP_SERVER=${2:-0} GUARD_SERVER_FILE=$file "$dir/bin/fbguard" -daemon -forever -pidfile "$1" \
    </dev/null >/dev/null 2>&1 &
  guard=$!
  started+=("$guard")
  wait_for "$file" || fail "the stand-in guardian did not start"
  server=$(cat "$file")
  started+=("$server")
}

# case | what the pid file holds (dead: an ended process, foreign: the other guardian's
# server, none: no file) | KEEP_SERVER
cases=(
  "the pid file names a server that has ended|dead|0"
  "the pid file names another installation's server|foreign|0"
  "there is no pid file|none|0"
  "the server outlives its guardian|dead|1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case holds keep <<<"$row"
  guardian "$dir/other/korvena-fbguard.pid"
  other_guard=$guard other_server=$server
  guardian "$ours" "$keep"
  our_guard=$guard our_server=$server
  case $holds in
    dead) sleep 0 & wait $!; echo $! >"$ours" ;;
    foreign) echo "$other_server" >"$ours" ;;
    none) rm -f "$ours" ;;
  esac
  out=$(KORVENA_FB_RUN_DIR=$dir/run KORVENA_FB_PORT=1 "$here/scripts/db" stop 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc: $out"
  alive "$our_guard" && fail "our guardian still runs"
  alive "$our_server" && fail "our server still runs"
  alive "$other_guard" || fail "the other guardian was ended"
  alive "$other_server" || fail "the other server was ended"
  [ -e "$ours" ] && fail "the pid file is left"
  kill "$other_guard" "$other_server" "$our_guard" "$our_server" 2>/dev/null
  wait 2>/dev/null
done

# Nothing of ours runs: stop ends nothing.
case="nothing of ours runs"
guardian "$dir/other/korvena-fbguard.pid"
KORVENA_FB_RUN_DIR=$dir/run KORVENA_FB_PORT=1 "$here/scripts/db" stop || fail "exit code $?"
alive "$guard" && alive "$server" || fail "another installation's server was ended"

[ "$failures" -eq 0 ] && echo "scripts/db stop: all cases passed"
exit $((failures > 0))
