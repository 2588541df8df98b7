#!/usr/bin/env bash
# Cold start of a generated launcher until its skin is shown (the launcher says so on
# standard output), against a minimal Qt program until its empty window is shown, alternating
# in one run; prints the ratio of the medians (goal: at most 1.5). The same window with one line
# of text is timed beside them: the share of the start that any window showing text pays; and
# that window again, loading the libraries the launcher links: where the launcher's start begins.
# Usage: login_start_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build/default}
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen KELP_LOGIN_EXIT_AFTER_SKIN=1 XDG_RUNTIME_DIR=$work
export KELP_MODULE_DIR=$build/src/skin/webview
mkdir -p "$work/game/Data" "$work/game/Map" "$work/game/Wav"
: >"$work/game/Data/Prguse.wzl"
"$build/src/tools/kelp" generate --template "$build/src/launcher/login" \
  --skin "$build/samples/demo.skin" --out "$work/game/登录器" --list local >/dev/null

milliseconds() { # pattern command...: wall time from the start until the line appears
  local pattern=$1 start line
  shift
  start=$(date +%s%N)
  "$@" 2>/dev/null | while IFS= read -r line; do
    if [[ $line == *"$pattern"* ]]; then
      # to the hundredth: whole milliseconds are a tenth of the empty window's time
      awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f\n", ns / 1e6 }'
      cat >/dev/null # let the program end on its own
      break
    fi
  done
}
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

: >"$work/login.ms"
: >"$work/empty.ms"
: >"$work/text.ms"
: >"$work/floor.ms"
for _ in $(seq 1 "$runs"); do
  (cd "$work/game" && KELP_LOGIN_REPORT_SKIN=1 milliseconds "skin applied" ./登录器) >>"$work/login.ms"
  milliseconds "window shown" "$build/bench/empty_window" >>"$work/empty.ms"
  milliseconds "window shown" "$build/bench/text_window" >>"$work/text.ms"
  milliseconds "window shown" "$build/bench/text_window_launcher_libraries" >>"$work/floor.ms"
done
login=$(median <"$work/login.ms")
empty=$(median <"$work/empty.ms")
text=$(median <"$work/text.ms")
floor=$(median <"$work/floor.ms")
echo "launcher to skin shown: median ${login} ms over $runs runs"
echo "empty Qt window:        median ${empty} ms over $runs runs"
awk -v a="$text" -v b="$empty" 'BEGIN { printf "window with one line of text: median %s ms, %.2f times the empty window\n", a, a / b }'
awk -v a="$floor" -v b="$empty" 'BEGIN { printf "the same with the launcher'"'"'s libraries: median %s ms, %.2f times the empty window\n", a, a / b }'
awk -v a="$login" -v b="$empty" 'BEGIN { printf "cold start ratio launcher / empty window: %.2f (goal <= 1.5)\n", a / b }'
