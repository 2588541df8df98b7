#!/usr/bin/env bash
# Cold start of a generated launcher as a whole process, from its start until it has ended on
# its first event-loop turn with its skin shown (KELP_LOGIN_EXIT_AFTER_SKIN), against a minimal
# Qt program that likewise ends on its first turn with an empty window shown; alternating in one
# run, offscreen and then under Xvfb; prints the ratio of the medians for each (goal: at most
# 2.0). The same window with one line of text is timed beside them: the share of the start that
# any window showing text pays; and that window again, loading the libraries the launcher links:
# where the launcher's start begins.
# Usage: login_start_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
export LC_ALL=C # a decimal point in EPOCHREALTIME

# The timing loop, run in the display it was given: login_start_bench.sh --measure BUILD WORK
# RUNS LABEL
if [[ ${1:-} == --measure ]]; then
  build=$2 work=$3 runs=$4 label=$5
  milliseconds() { # command...: wall time of the whole process, start to exit
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || { echo "login_start_bench: $* failed" >&2; exit 1; }
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'
  }
  median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
  for name in login empty text floor; do : >"$work/$label.$name.ms"; done
  for _ in $(seq 1 "$runs"); do
    (cd "$work/game" && milliseconds ./登录器) >>"$work/$label.login.ms"
    milliseconds "$build/bench/empty_window" >>"$work/$label.empty.ms"
    milliseconds "$build/bench/text_window" >>"$work/$label.text.ms"
    milliseconds "$build/bench/text_window_launcher_libraries" >>"$work/$label.floor.ms"
  done
  login=$(median <"$work/$label.login.ms")
  empty=$(median <"$work/$label.empty.ms")
  text=$(median <"$work/$label.text.ms")
  floor=$(median <"$work/$label.floor.ms")
  echo "[$label] launcher process, skin shown: median ${login} ms over $runs runs"
  echo "[$label] empty Qt window process:      median ${empty} ms over $runs runs"
  awk -v a="$text" -v b="$empty" -v l="$label" 'BEGIN { printf "[%s] window with one line of text: median %s ms, %.2f times the empty window\n", l, a, a / b }'
  awk -v a="$floor" -v b="$empty" -v l="$label" 'BEGIN { printf "[%s] the same with the launcher'"'"'s libraries: median %s ms, %.2f times the empty window\n", l, a, a / b }'
  awk -v a="$login" -v b="$empty" -v l="$label" 'BEGIN { printf "[%s] whole-process start ratio launcher / empty window: %.2f (goal <= 2.0)\n", l, a / b }'
  exit 0
fi

build=$(realpath "${1:-build/default}")
runs=${2:-15}
command -v xvfb-run >/dev/null || { echo "login_start_bench: xvfb-run is missing (package xvfb)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELP_LOGIN_EXIT_AFTER_SKIN=1 XDG_RUNTIME_DIR=$work
export KELP_MODULE_DIR=$build/src/skin/webview
mkdir -p "$work/game/Data" "$work/game/Map" "$work/game/Wav"
: >"$work/game/Data/Prguse.wzl"
"$build/src/tools/kelp" generate --template "$build/src/launcher/login" \
  --skin "$build/samples/demo.skin" --out "$work/game/登录器" --list local >/dev/null

self=$(realpath "$0")
QT_QPA_PLATFORM=offscreen "$self" --measure "$build" "$work" "$runs" offscreen
# one X server for the whole loop: its own start is no part of either program's
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$self" --measure "$build" "$work" "$runs" xvfb
