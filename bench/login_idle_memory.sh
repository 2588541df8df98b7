#!/usr/bin/env bash
# Peak resident memory of a generated launcher idling on its built-in list, against the empty Qt
# window's (goal: at most 1.8 times for a skin without a browser). Two launchers: the demo skin,
# whose browser has no page to show on the built-in list, and the same skin without its
# browser. Each launcher runs for 3 s and its peak (VmHWM) is read while it idles; the empty
# window's peak is that of its whole life. Offscreen and under Xvfb, median of RUNS each.
# Usage: login_idle_memory.sh BUILD_DIR [RUNS]
set -euo pipefail
export LC_ALL=C

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# The loop, in the display it was given: login_idle_memory.sh --measure BUILD WORK RUNS LABEL
if [[ ${1:-} == --measure ]]; then
  build=$2 work=$3 runs=$4 label=$5
  idle_peak() { # game folder: the launcher's peak after 3 s
    (cd "$1" && exec ./登录器 >/dev/null 2>&1) &
    local pid=$!
    sleep 3
    local peak
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$peak"
  }
  for _ in $(seq 1 "$runs"); do
    idle_peak "$work/browser" >>"$work/$label.browser.kib"
    idle_peak "$work/plain" >>"$work/$label.plain.kib"
    /usr/bin/time -f "%M" "$build/bench/empty_window" 2>&1 >/dev/null | tail -1 >>"$work/$label.empty.kib"
  done
  empty=$(median <"$work/$label.empty.kib")
  for skin in plain browser; do
    peak=$(median <"$work/$label.$skin.kib")
    awk -v p="$peak" -v e="$empty" -v l="$label" -v s="$skin" 'BEGIN {
      what = s == "plain" ? "skin without a browser" : "demo skin, browser without a page"
      printf "[%s] %s: %.1f MiB, %.2f times the empty window (%.1f MiB)%s\n", l, what, p / 1024,
        p / e, e / 1024, s == "plain" ? " (goal <= 1.8)" : "" }'
  done
  exit 0
fi

build=$(realpath "${1:-build/default}")
runs=${2:-5}
command -v xvfb-run >/dev/null || { echo "login_idle_memory: xvfb-run is missing (package xvfb)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "login_idle_memory: /usr/bin/time is missing (package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work KELP_MODULE_DIR=$build/src/skin/webview
kelp=$build/src/tools/kelp
"$kelp" skin dump "$build/samples/demo.skin" >"$work/demo.json"
# the same skin without the browser component: our dump puts each component in its own block
awk '/^    \{$/ { held = $0; next }
     held != "" { if ($0 ~ /"class": "TuWebBrowser"/) skip = 1; else if (!skip) print held; held = "" }
     skip { if ($0 ~ /^    \},?$/) skip = 0; next }
     { print }' "$work/demo.json" >"$work/plain.json"
if grep -q TuWebBrowser "$work/plain.json" || ! grep -q TuWebBrowser "$work/demo.json"; then
  echo "login_idle_memory: could not take the browser out of the demo skin" >&2
  exit 1
fi
"$kelp" skin pack "$work/plain.json" "$work/plain.skin"
for skin in browser plain; do
  mkdir -p "$work/$skin/Data" "$work/$skin/Map" "$work/$skin/Wav"
  : >"$work/$skin/Data/Prguse.wzl"
done
"$kelp" generate --template "$build/src/launcher/login" --skin "$build/samples/demo.skin" \
  --out "$work/browser/登录器" --list local >/dev/null
"$kelp" generate --template "$build/src/launcher/login" --skin "$work/plain.skin" \
  --out "$work/plain/登录器" --list local >/dev/null

self=$(realpath "$0")
QT_QPA_PLATFORM=offscreen "$self" --measure "$build" "$work" "$runs" offscreen
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$self" --measure "$build" "$work" "$runs" xvfb
