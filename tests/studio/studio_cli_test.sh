#!/usr/bin/env bash
# skinstudio's command-line modes on the demo skin: render a picture, resave unchanged.
set -u
skinstudio=$1 kelp=$2 skin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# as from a plain shell: no XDG_RUNTIME_DIR, and Qt must not complain about it
env -u XDG_RUNTIME_DIR TMPDIR="$work" "$skinstudio" --render "$skin" "$work/demo.png" 2>"$work/render.log" || fail "render exits 0"
[ -s "$work/render.log" ] && fail "render writes to standard error: $(head -3 "$work/render.log")"
ls -d "$work"/skinstudio-* >/dev/null 2>&1 && fail "render leaves its runtime folder behind"
# a PNG of the window's size: 600 x 400
size=$(od -An -tu1 -j16 -N8 "$work/demo.png" | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 2 88 0 0 1 144" ] || fail "render size bytes: $size"
grep -q 'skipped' "$work/render.log" && fail "render skipped values: $(grep skipped "$work/render.log")"

"$skinstudio" --resave "$skin" "$work/again.skin" 2>/dev/null || fail "resave exits 0"
"$kelp" skin dump "$skin" >"$work/a.json"
"$kelp" skin dump "$work/again.skin" >"$work/b.json"
cmp -s "$work/a.json" "$work/b.json" || fail "resaved skin reads differently: $(diff "$work/a.json" "$work/b.json" | head -5)"
cmp -s "$skin" "$work/again.skin" && fail "resaved document should have a fresh envelope"

# the designer window with two components selected
"$skinstudio" --design-shot "$skin" "$work/design.png" --form-size 680x470 HomePageButton StartButton 2>"$work/shot.log" || fail "design shot exits 0: $(head -3 "$work/shot.log")"
[ "$(od -An -c -j1 -N3 "$work/design.png" 2>/dev/null | tr -d ' ')" = "PNG" ] || fail "design shot is a PNG"
[ -e "$work/config/kelp/SkinStudio.ini" ] && fail "a design shot wrote the operator's settings"

"$skinstudio" --files-shot "$skin" "$work/files.png" 2>"$work/files.log" || fail "files shot exits 0: $(head -3 "$work/files.log")"
[ "$(od -An -c -j1 -N3 "$work/files.png" 2>/dev/null | tr -d ' ')" = "PNG" ] || fail "files shot is a PNG"

# from the build tree it takes the login built with it; a named one only when it exists
[ -x "$("$skinstudio" --print-template)" ] || fail "no template found beside the build"
"$skinstudio" --print-template "$work/none" >/dev/null 2>&1 && fail "a missing template is found"

printf 'garbage' >"$work/bad.skin"
"$skinstudio" --render "$work/bad.skin" "$work/bad.png" 2>/dev/null && fail "damaged skin renders"
[ -e "$work/bad.png" ] && fail "picture written for a damaged skin"
"$skinstudio" --design-shot "$work/bad.skin" "$work/bad.png" 2>/dev/null && fail "damaged skin gives a design shot"
"$skinstudio" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "usage error exits 2"
for flag in --help -h; do
  env -u XDG_RUNTIME_DIR "$skinstudio" $flag >"$work/help.out" 2>"$work/help.err" || fail "$flag exits 0"
  grep -q -- '--render SKIN' "$work/help.out" || fail "$flag prints the usage"
  [ -s "$work/help.err" ] && fail "$flag writes to standard error: $(head -3 "$work/help.err")"
done

for flag in --version -v; do
  env -u XDG_RUNTIME_DIR "$skinstudio" $flag >"$work/version.out" 2>"$work/version.err" || fail "$flag exits 0"
  grep -Eq '^skinstudio [0-9]+\.[0-9]+\.[0-9]+$' "$work/version.out" || fail "$flag prints the version: $(head -3 "$work/version.out")"
  [ -s "$work/version.err" ] && fail "$flag writes to standard error: $(head -3 "$work/version.err")"
done
# options read by Qt's parser: a value after "=", a mode without its files, two modes at once
"$skinstudio" --render="$skin" "$work/eq.png" 2>/dev/null && [ -s "$work/eq.png" ] || fail "--render=SKIN renders"
"$skinstudio" --render "$skin" >/dev/null 2>&1
[ $? -eq 2 ] || fail "--render without its picture exits 2"
"$skinstudio" --render "$skin" "$work/two.png" --resave "$skin" >/dev/null 2>&1
[ $? -eq 2 ] || fail "two modes exit 2"
[ -e "$work/two.png" ] && fail "two modes still render"

[ "$failures" -eq 0 ] && echo "skinstudio command line checks passed"
exit $((failures != 0))
