#!/usr/bin/env bash
# Components copied in one designer process are pasted in another, through the X clipboard.
set -u
peer=$1
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  peer=$1 work=$2
  "$peer" copy >"$work/copy.out" 2>"$work/copy.err" &
  owner=$!
  for _ in $(seq 600); do grep -q copied "$work/copy.out" && break; sleep 0.1; done
  grep -q copied "$work/copy.out" || { kill "$owner"; echo "the copying peer never copied" >"$work/wait.err"; exit 1; }
  "$peer" paste >"$work/paste.out" 2>"$work/paste.err"
  status=$?
  kill "$owner"; wait "$owner" 2>/dev/null
  exit $status
' _ "$peer" "$work" || { echo "FAIL: the peers ran: $(cat "$work"/*.err | head -5)"; exit 1; }
expected=$'Site TuURLButton http://example.com/\nHello TuLable 你好'
if [ "$(cat "$work/paste.out")" != "$expected" ]; then
  echo "FAIL: pasted:"; cat "$work/paste.out"; cat "$work"/*.err | head -5
  exit 1
fi
echo "components crossed between two processes"
