#!/usr/bin/env bash
# Two launchers of one title: the second start ends at once; another title runs beside them.
set -u
login=$1 kelp=$2 skin=$3
work=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen KELP_LOGIN_REPORT_SKIN=1 XDG_RUNTIME_DIR=$work/run
mkdir -p "$work/run" && chmod 700 "$work/run"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for title in 登录器 Other; do
  mkdir -p "$work/$title/Data" "$work/$title/Map" "$work/$title/Wav"
  : >"$work/$title/Data/Prguse.wzl"
  "$kelp" generate --template "$login" --skin "$skin" --out "$work/$title/$title" --list local >/dev/null
done

start() { # folder title log: starts a launcher and waits until its skin is shown
  (cd "$work/$1" && exec "./$2" >"$3" 2>&1) &
  pids+=($!)
  # generous for sanitizer builds on a loaded machine; it returns once the skin is up
  for _ in $(seq 1 600); do grep -q 'skin applied' "$3" && return 0; sleep 0.1; done
  return 1
}

start 登录器 登录器 "$work/first.log" || fail "first launcher did not show its skin"
before=$(date +%s%N)
(cd "$work/登录器" && timeout 60 ./登录器 >"$work/second.log" 2>&1)
status=$?
elapsed=$(( ($(date +%s%N) - before) / 1000000 ))
[ "$status" -eq 0 ] || fail "second start exit status $status"
grep -q 'already running' "$work/second.log" || fail "second start: $(cat "$work/second.log")"
grep -q 'skin applied' "$work/second.log" && fail "second start built a window"
echo "second start of 登录器 ended after ${elapsed} ms: $(grep 'already running' "$work/second.log")"
start Other Other "$work/other.log" || fail "a launcher of another title did not start beside it"
kill -0 "${pids[0]}" 2>/dev/null || fail "the first launcher ended"

[ "$failures" -eq 0 ] && echo "launcher instance checks passed"
exit $((failures != 0))
