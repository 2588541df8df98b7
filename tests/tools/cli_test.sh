#!/usr/bin/env bash
# Runs the kelp binary as operators' scripts do and checks outputs and exit codes.
set -u
kelp=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() { # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
status() { "$@" >/dev/null 2>&1; echo $?; }

# help, version, usage errors (2) and other errors (1)
check "help" 0 "$(status "$kelp" --help)"
"$kelp" --help | grep -q 'kelp crypt encrypt' || { echo "FAIL: help lists crypt"; failures=$((failures + 1)); }
check "version" "kelp" "$("$kelp" --version | cut -d' ' -f1)"
check "no command" 2 "$(status "$kelp")"
check "unknown command" 2 "$(status "$kelp" frobnicate)"
check "unknown option" 2 "$(status "$kelp" crypt encrypt --password x --bogus)"
check "missing password" 2 "$(status "$kelp" crypt encrypt)"
check "missing value" 2 "$(status "$kelp" crypt encrypt --password)"
check "missing text" 2 "$(status "$kelp" crypt encrypt-text --password x)"
check "empty password" 1 "$(status "$kelp" crypt encrypt-text --password '' abc)"
check "missing input file" 1 "$(status "$kelp" crypt encrypt --password x --in "$work/none")"
msg=$("$kelp" crypt encrypt --password x --in "$work/none" 2>&1 >/dev/null)
check "one-line error" 1 "$(printf '%s\n' "$msg" | wc -l)"

# --help and -h after a command or subcommand: its usage on standard output, nothing on standard
# error (XDG_RUNTIME_DIR unset, as in a plain shell), exit 0
for command in crypt "crypt encrypt" "crypt decrypt" "crypt encrypt-text" "crypt decrypt-text" \
  "crypt literal" "crypt unliteral" "crypt buffer-text" skin "skin dump" "skin pack" generate \
  inspect extract codec "codec encode" "codec decode" serverlist "serverlist encode" \
  "serverlist decode" "serverlist template" minipack "minipack build" "minipack strip" \
  "minipack inspect" imagelib "imagelib inspect" "imagelib merge" startrecord "startrecord decode" \
  album "album make" "album read"; do
  for flag in --help -h; do
    # shellcheck disable=SC2086 # the command's words
    env -u XDG_RUNTIME_DIR "$kelp" $command $flag >"$work/help.out" 2>"$work/help.err"
    check "$command $flag exit" 0 $?
    check "$command $flag stderr" "" "$(cat "$work/help.err")"
    check "$command $flag first line" "Usage:" "$(head -n 1 "$work/help.out")"
    check "$command $flag names it" 1 "$(grep -c -m 1 "^  kelp $command\( \|$\)" "$work/help.out")"
  done
done
check "subcommand help is its own entry" "2" "$("$kelp" crypt encrypt --help | grep -c '^  kelp')"
check "help for another command" "  kelp imagelib inspect LIB" "$("$kelp" imagelib inspect -h | grep '^  kelp')"
check "help among options" 0 "$(status "$kelp" codec encode --key 1 --help)"
check "--help as an option's value" abc "$("$kelp" crypt decrypt-text --password --help "$("$kelp" crypt encrypt-text --password --help abc)")"
check "--help after --" "--help" "$("$kelp" crypt unliteral "$("$kelp" crypt literal -- --help)")"
check "help of an unknown command" 2 "$(status "$kelp" frobnicate --help)"
env -u XDG_RUNTIME_DIR "$kelp" --help >/dev/null 2>"$work/help.err"
check "kelp --help stderr" "" "$(cat "$work/help.err")"

# raw envelopes through pipes and files
check "envelope size" 11 "$(printf abc | "$kelp" crypt encrypt --password x | wc -c)"
check "empty input" 0 "$(printf '' | "$kelp" crypt encrypt --password x | wc -c)"
head -c 5000 /dev/urandom >"$work/plain"
"$kelp" crypt encrypt --password 口令 --in "$work/plain" --out "$work/sealed"
check "file envelope size" 5008 "$(wc -c <"$work/sealed")"
"$kelp" crypt decrypt --password 口令 <"$work/sealed" >"$work/opened"
cmp -s "$work/plain" "$work/opened" || { echo "FAIL: file round trip"; failures=$((failures + 1)); }

# Base64 form
"$kelp" crypt encrypt --base64 --password p --in "$work/plain" --out "$work/sealed.txt"
"$kelp" crypt decrypt --base64 --password p --in "$work/sealed.txt" --out "$work/opened2"
cmp -s "$work/plain" "$work/opened2" || { echo "FAIL: Base64 round trip"; failures=$((failures + 1)); }
printf 'not base64!' >"$work/bad.txt"
check "bad Base64" 1 "$(status "$kelp" crypt decrypt --base64 --password p --in "$work/bad.txt" --out "$work/never")"
check "no partial output" "absent" "$([ -e "$work/never" ] && echo present || echo absent)"

# texts
sealed=$("$kelp" crypt encrypt-text --password 密码 你好)
check "text round trip" "你好" "$("$kelp" crypt decrypt-text --password 密码 "$sealed")"
check "text starting with a dash" "-x" "$("$kelp" crypt decrypt-text --password k "$("$kelp" crypt encrypt-text --password k -- -x)")"
check "literal round trip" "服务器列表" "$("$kelp" crypt unliteral "$("$kelp" crypt literal 服务器列表)")"
check "wrong password is not the text" 1 "$([ "$("$kelp" crypt decrypt-text --password other "$sealed")" = 你好 ] && echo 0 || echo 1)"

# buffer text opens with the buffer text key
buffer_key=B61F0A7C-29D7-4E85-A3C2-7F90D15E6B48-C83E72A1-5F06-4B9D-8E24-A17B3C9F0D65
"$kelp" crypt buffer-text --in "$work/plain" >"$work/buffer.txt"
"$kelp" crypt decrypt --base64 --password "$buffer_key" --in "$work/buffer.txt" >"$work/opened3"
cmp -s "$work/plain" "$work/opened3" || { echo "FAIL: buffer text"; failures=$((failures + 1)); }

# skin documents: JSON in, document out, and back to the same JSON
cat >"$work/skin.json" <<'JSON'
{"class": "TuForm", "name": "LoginForm", "properties": [
  {"name": "Caption", "type": "vaWString", "value": "登录器"},
  {"name": "ClientWidth", "type": "vaInt16", "value": 600},
  {"name": "EmbeddedFiles", "type": "vaCollection", "items": [
    {"properties": [{"name": "Path", "type": "vaString", "value": "Data"}, {"name": "ZLib", "type": "vaTrue"}]}]}],
 "children": [{"class": "TuLable", "name": "L1", "properties": [
  {"name": "Picture.Data", "type": "vaBinary", "base64": "AAEC"}]}]}
JSON
"$kelp" skin pack "$work/skin.json" "$work/a.skin"
"$kelp" skin dump "$work/a.skin" >"$work/a.json"
"$kelp" skin pack "$work/a.json" "$work/b.skin"
"$kelp" skin dump "$work/b.skin" >"$work/b.json"
cmp -s "$work/a.json" "$work/b.json" || { echo "FAIL: skin JSON round trip"; failures=$((failures + 1)); }
grep -q '"value":"登录器"' "$work/a.json" || { echo "FAIL: skin dump shows the caption"; failures=$((failures + 1)); }
cmp -s "$work/a.skin" "$work/b.skin" && { echo "FAIL: two documents should differ"; failures=$((failures + 1)); }
"$kelp" skin pack --raw "$work/skin.json" "$work/raw.stream"
check "raw stream signature" "TPF0" "$(head -c 4 "$work/raw.stream")"
check "raw dump" "$(cat "$work/a.json")" "$("$kelp" skin dump --raw "$work/raw.stream")"
check "damaged skin" 1 "$(status "$kelp" skin dump "$work/plain")"
printf '{"class": "X", "properties": [{"name": "a", "type": "vaBogus"}]}' >"$work/bad.json"
check "bad skin JSON" 1 "$(status "$kelp" skin pack "$work/bad.json" "$work/bad.skin")"
check "no skin from bad JSON" "absent" "$([ -e "$work/bad.skin" ] && echo present || echo absent)"

# launchers: generate from a skin with embedded files, inspect, extract
printf 'readme' >"$work/readme.txt"
printf 'red' >"$work/"$'\e'"[31mred.txt"
head -c 3000 /dev/urandom >"$work/template.bin"
embedded() { # Path, FileName, ZLib and Replace (vaTrue or vaFalse): one embedded-file item
  printf '{"properties": [{"name": "Path", "type": "vaString", "value": "%s"}, ' "$1"
  printf '{"name": "FileName", "type": "vaString", "value": "%s"}, ' "$2"
  printf '{"name": "ZLib", "type": "%s"}, {"name": "Replace", "type": "%s"}]}' "$3" "$4"
}
launcher_skin() { # SKIN ITEM...: a skin that can make a launcher, carrying the items
  local skin=$1 IFS=,
  shift
  printf '{"class": "TuForm", "name": "LoginForm", "properties": [%s], "children": [%s, %s]}\n' \
    "{\"name\": \"EmbeddedFiles\", \"type\": \"vaCollection\", \"items\": [$*]}" \
    '{"class": "TuTreeView", "name": "T", "properties": []}' \
    '{"class": "TuStartBtton", "name": "S", "properties": []}' >"$skin.json"
  "$kelp" skin pack "$skin.json" "$skin"
}
launcher_skin "$work/launcher.skin" "$(embedded '$Data' "$work/readme.txt" vaTrue vaFalse)" \
  "$(embedded ../../evil "$work/readme.txt" vaFalse vaTrue)" \
  "$(embedded Data "$work/"'\u001b[31mred.txt' vaFalse vaTrue)"
"$kelp" generate --template "$work/template.bin" --skin "$work/launcher.skin" --out "$work/登录器.exe" \
  --list http://127.0.0.1/a.txt --list http://127.0.0.1/b.txt >"$work/generate.out"
grep -q 'embedded: 3 written, 0 skipped' "$work/generate.out" || { echo "FAIL: generate summary"; cat "$work/generate.out"; failures=$((failures + 1)); }
"$kelp" inspect "$work/登录器.exe" >"$work/inspect.json"
grep -q '"name": "登录器"' "$work/inspect.json" || { echo "FAIL: inspect name"; failures=$((failures + 1)); }
grep -q '"templateSize": 3000' "$work/inspect.json" || { echo "FAIL: inspect template size"; failures=$((failures + 1)); }
mkdir "$work/game"
"$kelp" extract "$work/登录器.exe" --game-dir "$work/game" >"$work/extract.out" 2>"$work/extract.err"
check "extract with refused entries fails" 1 "$?"
check "extracted resource file" "readme" "$(cat "$work/game/Resource/Data/readme.txt")"
grep -q '^refused readme.txt' "$work/extract.out" || { echo "FAIL: hostile entry refused"; failures=$((failures + 1)); }
check "nothing outside" "absent" "$([ -e "$work/evil" ] && echo present || echo absent)"
grep -qF 'refused \x1b[31mred.txt' "$work/extract.out" || { echo "FAIL: control character refused and escaped"; cat "$work/extract.out"; failures=$((failures + 1)); }
check "no escape character reaches the terminal" 0 "$(cat "$work/extract.out" "$work/extract.err" | grep -c $'\e')"
check "the failure is the last line" "kelp: 2 of 3 entries not written" "$(tail -n 1 "$work/extract.err")"
launcher_skin "$work/clean.skin" "$(embedded Data "$work/readme.txt" vaTrue vaTrue)"
"$kelp" generate --template "$work/template.bin" --skin "$work/clean.skin" --out "$work/clean.exe" >/dev/null
check "extract of good entries succeeds" 0 "$(status "$kelp" extract "$work/clean.exe" --game-dir "$work/game")"
# the entry's size made to run into the trailer: the chain ends before it
cp "$work/clean.exe" "$work/cut.exe"
"$kelp" inspect "$work/cut.exe" >"$work/cut.json"
header=$(( $(sed -n 's/.*"skinOffset": \([0-9]*\).*/\1/p' "$work/cut.json") + $(sed -n 's/.*"skinSize": \([0-9]*\).*/\1/p' "$work/cut.json") ))
printf '\177' | dd of="$work/cut.exe" bs=1 seek=$((header + 407)) conv=notrunc 2>/dev/null
msg=$("$kelp" extract "$work/cut.exe" --game-dir "$work/game" 2>&1 >/dev/null)
check "extract of a cut chain fails" 1 "$?"
case "$msg" in *"kelp: the entries end early: "*"runs into the trailer") ;; *) echo "FAIL: cut chain message: $msg"; failures=$((failures + 1)) ;; esac
check "generate without a start button" 1 "$(status "$kelp" generate --template "$work/template.bin" --skin "$work/a.skin" --out "$work/no.exe")"
check "inspect a plain file" 1 "$(status "$kelp" inspect "$work/template.bin")"
check "too many lists" 2 "$(status "$kelp" generate --template x --skin y --out z --list 1 --list 2 --list 3 --list 4)"
# a traded skin naming the operator's own files: refused unless allowed, and nothing written
mkdir -p "$work/traded" "$work/home/.ssh"
printf 'secret' >"$work/home/.ssh/id_rsa"
printf 'map!' >"$work/traded/0.map"
ln -s "$work/home/.ssh/id_rsa" "$work/traded/key.wzl"
launcher_skin "$work/traded/traded.skin" "$(embedded Data "$work/traded/0.map" vaFalse vaFalse)" \
  "$(embedded Data "$work/traded/key.wzl" vaFalse vaFalse)" \
  "$(embedded Data "$work/traded/../home/.ssh/id_rsa" vaFalse vaFalse)"
traded() { "$kelp" generate --template "$work/template.bin" --skin "$work/traded/traded.skin" --out "$work/traded.exe" "$@"; }
check "outside sources refused" 1 "$(status traded)"
check "no launcher of refused sources" "absent" "$([ -e "$work/traded.exe" ] && echo present || echo absent)"
traded >"$work/traded.out" 2>&1
grep -qF "$work/traded/0.map (4 bytes)"$'\n' "$work/traded.out" || { echo "FAIL: inside source listed with its size"; cat "$work/traded.out"; failures=$((failures + 1)); }
grep -qF "key.wzl (6 bytes), outside the skin's folder, not a resource kind: refused" "$work/traded.out" || { echo "FAIL: a link out is refused"; cat "$work/traded.out"; failures=$((failures + 1)); }
check "another file allowed is not enough" 1 "$(status traded --allow-source "$work/traded/0.map")"
check "both ways to the key are one file" 0 "$(status traded --allow-source "$work/home/.ssh/id_rsa")"
check "both written" 3 "$("$kelp" inspect "$work/traded.exe" | grep -c '"fileName"')"
rm "$work/traded.exe"
check "all allowed" 0 "$(status traded --allow-all-sources)"
"$kelp" generate --help | grep -q -- '--allow-source PATH' || { echo "FAIL: help names --allow-source"; failures=$((failures + 1)); }
"$kelp" generate --help | grep -q -- '--allow-all-sources' || { echo "FAIL: help names --allow-all-sources"; failures=$((failures + 1)); }
# the login-server message codec
check "codec vector" '^Gu\Na]bhGedC]?fjGW\r\' "$("$kelp" codec encode --key 1234 --hex 00112233445566778899aabbccddeeff)"
check "codec decode" 00112233445566778899aabbccddeeff "$("$kelp" codec decode --key 1234 '^Gu\Na]bhGedC]?fjGW\r\')"
check "codec hex key" "$("$kelp" codec encode --key 1234 --hex 0a0b0c)" "$("$kelp" codec encode --key 0x4d2 --hex 0a0b0c)"
head -c 213 /dev/urandom >"$work/record"
"$kelp" codec encode --key 65535 --in "$work/record" >"$work/record.txt"
check "213 bytes give 284 characters" 284 "$(tr -d '\n' <"$work/record.txt" | wc -c)"
check "codec from stdin" "$(cat "$work/record.txt")" "$("$kelp" codec encode --key 65535 <"$work/record")"
check "codec file round trip" "$(od -An -tx1 -v "$work/record" | tr -d ' \n')" "$("$kelp" codec decode --key 65535 "$(cat "$work/record.txt")")"
check "codec text with a space" 1 "$(status "$kelp" codec decode --key 1 '<<< <')"
msg=$("$kelp" codec decode --key 1 '<<< <' 2>&1 >/dev/null)
case "$msg" in *alphabet*) ;; *) echo "FAIL: codec error names the alphabet: $msg"; failures=$((failures + 1)) ;; esac
check "codec bad hex" 1 "$(status "$kelp" codec encode --key 1 --hex 0g)"
check "codec odd hex" 1 "$(status "$kelp" codec encode --key 1 --hex abc)"
check "codec key too big" 2 "$(status "$kelp" codec encode --key 65536 --hex 00)"
check "codec key not a number" 2 "$(status "$kelp" codec encode --key 12ab --hex 00)"
check "codec without key" 2 "$(status "$kelp" codec decode '<<<<')"
check "codec hex and file" 2 "$(status "$kelp" codec encode --key 1 --hex 00 --in "$work/record")"
check "codec unknown subcommand" 2 "$(status "$kelp" codec transcode --key 1)"
# server lists: the template encodes, decodes bare or inside a page, and keeps every value
"$kelp" serverlist template >"$work/list.json"
grep -q '^ *//' "$work/list.json" || { echo "FAIL: template has comments"; failures=$((failures + 1)); }
"$kelp" serverlist encode "$work/list.json" --out "$work/list.txt"
check "bare document is one line" 1 "$(wc -l <"$work/list.txt")"
"$kelp" serverlist encode "$work/list.json" --out "$work/list.html" --html
check "page holds the markers on one line" 1 "$(grep -c '#ServerInfo#[A-Za-z0-9+/=]*#ServerInfo#' "$work/list.html")"
"$kelp" serverlist decode "$work/list.txt" >"$work/decoded.json"
"$kelp" serverlist decode "$work/list.html" >"$work/decoded2.json"
cmp -s "$work/decoded.json" "$work/decoded2.json" || { echo "FAIL: page and bare document differ"; failures=$((failures + 1)); }
grep -q '"DisplayName": "网通一区 - 比奇"' "$work/decoded.json" || { echo "FAIL: decoded names"; failures=$((failures + 1)); }
check "three servers" 3 "$(grep -c '"Host"' "$work/decoded.json")"
check "each timing" "dtBackground dtDownIfNeed dtSystem" "$(grep -o '"dt[A-Za-z]*"' "$work/decoded.json" | tr -d '"' | sort -u | grep -v 360 | xargs)"
"$kelp" serverlist encode "$work/decoded.json" --out "$work/again.txt"
check "decoded JSON encodes to the same list" "$(cat "$work/decoded.json")" "$("$kelp" serverlist decode "$work/again.txt")"
printf '<TServerInfo><ServerList>(TServerList)<TServerItem><Host>h</Host><Port>1</Port></TServerItem></ServerList></TServerInfo>' >"$work/list.xml"
"$kelp" serverlist encode "$work/list.xml" --out "$work/fromxml.txt" --password 口令
check "XML input and another password" 1 "$("$kelp" serverlist decode "$work/fromxml.txt" --password 口令 | grep -c '"Host": "h"')"
check "wrong password" 1 "$(status "$kelp" serverlist decode "$work/fromxml.txt")"
msg=$("$kelp" serverlist decode "$work/fromxml.txt" 2>&1 >/dev/null)
case "$msg" in *"wrong password"*) ;; *) echo "FAIL: wrong password message: $msg"; failures=$((failures + 1)) ;; esac
printf '<p>news</p>\n' >"$work/nolist.html"
check "page without a list" 1 "$(status "$kelp" serverlist decode "$work/nolist.html")"
printf '{"ServerList": [{"Port": "7000"}]}' >"$work/bad-list.json"
msg=$("$kelp" serverlist encode "$work/bad-list.json" --out "$work/bad-list.txt" 2>&1)
check "bad list JSON" "kelp: $work/bad-list.json: ServerList[0].Port: expected a whole number" "$msg"
check "no document from bad JSON" "absent" "$([ -e "$work/bad-list.txt" ] && echo present || echo absent)"
printf '{"ServerList": [{"Key": "12a"}]}' >"$work/bad-key.json"
check "key that Login cannot use" 1 "$(status "$kelp" serverlist encode "$work/bad-key.json" --out "$work/bad-key.txt")"
printf '{"Hosts": []}' >"$work/typo.json"
check "unknown key" 1 "$(status "$kelp" serverlist encode "$work/typo.json" --out "$work/typo.txt")"
printf '<TServerInfo><MaxClient>many</MaxClient></TServerInfo>' >"$work/bad.xml"
check "bad list XML" 1 "$(status "$kelp" serverlist encode "$work/bad.xml" --out "$work/bad.txt")"
check "encode needs --out" 2 "$(status "$kelp" serverlist encode "$work/list.json")"
check "decode needs a file" 2 "$(status "$kelp" serverlist decode)"
check "unknown serverlist subcommand" 2 "$(status "$kelp" serverlist frob)"
"$kelp" --help | grep -q 'kelp serverlist encode' || { echo "FAIL: help lists serverlist"; failures=$((failures + 1)); }

# micro-client resources: libraries made whole by merging one part into a new file, a site
# built from them, stripped copies that take the site's parts back
part() { # a part file of the given records; '' is an empty slot
  printf '\335\356\377\314'
  for record in "$@"; do
    n=${#record}
    printf "$(printf '\\%03o\\%03o\\000\\000' $((n & 255)) $((n >> 8 & 255)))"
    printf '%s' "$record"
  done
}
part aaaa bbbbbb '' ccc >"$work/p0"
part xyz '' 12345 >"$work/p1"
full=$work/full
check "merge a new .wzl" "merged: images 0..3 of $full/Data/Prguse.wzl" \
  "$("$kelp" imagelib merge "$full/Data/Prguse.wzl" --part "$work/p0" --range 0:3 --count 4 --format wzl)"
check "merge again" "already present: images 0..3 of $full/Data/Prguse.wzl" \
  "$("$kelp" imagelib merge "$full/Data/Prguse.wzl" --part "$work/p0" --range 0:3 --count 4 --format wzl)"
{ printf '\003Hum'; head -c 40 /dev/zero; printf '\003\000\000\000'; head -c 24 /dev/zero; } >"$work/plain-header"
"$kelp" crypt encrypt --password 5C83E0D2-6A4B-4E1F-8D3C-0B26F5A4E8D1 --in "$work/plain-header" --out "$work/header"
check "merge a new .data" 0 "$(status "$kelp" imagelib merge "$full/Data/Hum.data" --part "$work/p1" --range 0:2 --count 3 --format data --header "$work/header")"
"$kelp" imagelib inspect "$full/Data/Hum.data" >"$work/hum.json"
grep -q '"indexOffSet": 88' "$work/hum.json" || { echo "FAIL: .data index after the records"; cat "$work/hum.json"; failures=$((failures + 1)); }
grep -q '"present": 2' "$work/hum.json" && grep -q '"empty": 1' "$work/hum.json" || { echo "FAIL: .data counts"; failures=$((failures + 1)); }
printf 'XXXX' >"$work/bad-part"
msg=$("$kelp" imagelib merge "$work/new/a.wzl" --part "$work/bad-part" --range 0:0 --count 1 --format wzl 2>&1)
check "bad part magic" "kelp: 校验失败 Part !" "$msg"
check "no file for a bad part" "absent" "$([ -e "$work/new" ] && echo present || echo absent)"
check "merge: bad format" 2 "$(status "$kelp" imagelib merge "$work/a.wzl" --part "$work/p0" --range 0:3 --count 4 --format wil)"
check "merge: bad range" 2 "$(status "$kelp" imagelib merge "$work/a.wzl" --part "$work/p0" --range 3 --count 4 --format wzl)"
check "merge: range outside" 1 "$(status "$kelp" imagelib merge "$work/a.wzl" --part "$work/p0" --range 0:4 --count 4 --format wzl)"

mkdir -p "$full/Map" "$full/Wav"
printf 'map data' >"$full/Map/0.map"
printf 'RIFF sound' >"$full/Wav/Hit.WAV"
"$kelp" minipack build --password 密码 --out "$work/site" --root "$full" --images-per-part 3 \
  "$full/Data/Prguse.wzl" "$full/Data/Prguse.wzx" "$full/Data/Hum.data" "$full/Map/0.map" "$full/Wav/Hit.WAV" >"$work/build.out"
grep -q '^library Data\\Prguse.wzl: wzl, 4 images in 2 parts' "$work/build.out" || { echo "FAIL: build summary"; cat "$work/build.out"; failures=$((failures + 1)); }
for f in MiniVer.db Resources/Ping Data/Prguse/Prguse.wzl0 Data/Prguse/Prguse.wzl1 Data/Hum/Hum.data0 Map/0.map.z Wav/Hit.wav.z; do
  [ -f "$work/site/$f" ] || { echo "FAIL: site lacks $f"; failures=$((failures + 1)); }
done
check "no part beyond the last" "absent" "$([ -e "$work/site/Data/Prguse/Prguse.wzl2" ] && echo present || echo absent)"
"$kelp" minipack inspect "$work/site/MiniVer.db" --password 密码 >"$work/package.json"
grep -q '"passwordAccepted": true' "$work/package.json" || { echo "FAIL: password accepted"; failures=$((failures + 1)); }
grep -q '"name": "WAV\\\\HIT.WAV"' "$work/package.json" || { echo "FAIL: package files"; cat "$work/package.json"; failures=$((failures + 1)); }
grep -q '"passwordAccepted": false' <("$kelp" minipack inspect "$work/site/MiniVer.db" --password other) || { echo "FAIL: wrong password refused"; failures=$((failures + 1)); }
check "inspect a damaged package" 1 "$(status "$kelp" minipack inspect "$work/p0")"
check "build outside --root" 2 "$(status "$kelp" minipack build --password x --out "$work/site2" --root "$full" "$work/p0")"
check "build without --out" 2 "$(status "$kelp" minipack build --password x "$full/Map/0.map")"
check "build with bad part size" 2 "$(status "$kelp" minipack build --password x --out "$work/site2" --images-per-part 0 "$full/Map/0.map")"

"$kelp" minipack strip --root "$full" "$full/Data/Prguse.wzl" "$full/Data/Prguse.wzx" "$full/Data/Hum.data" --out "$work/game" >/dev/null
grep -q '"missing": 3' <("$kelp" imagelib inspect "$work/game/Data/Hum.data") || { echo "FAIL: stripped .data"; failures=$((failures + 1)); }
"$kelp" imagelib merge "$work/game/Data/Prguse.wzl" --part "$work/site/Data/Prguse/Prguse.wzl0" --range 0:2 --count 4 --format wzl >/dev/null
"$kelp" imagelib merge "$work/game/Data/Prguse.wzl" --part "$work/site/Data/Prguse/Prguse.wzl1" --range 3:3 --count 4 --format wzl >/dev/null
cmp -s "$full/Data/Prguse.wzl" "$work/game/Data/Prguse.wzl" && cmp -s "$full/Data/Prguse.wzx" "$work/game/Data/Prguse.wzx" \
  || { echo "FAIL: stripped library merged back"; failures=$((failures + 1)); }
"$kelp" imagelib merge "$work/game/Data/Hum.data" --part "$work/site/Data/Hum/Hum.data0" --range 0:2 --count 3 --format data >/dev/null
grep -q '"present": 2' <("$kelp" imagelib inspect "$work/game/Data/Hum.data") || { echo "FAIL: stripped .data merged back"; failures=$((failures + 1)); }
check "strip a plain file" 1 "$(status "$kelp" minipack strip --root "$full" "$full/Map/0.map" --out "$work/game")"

# album pictures: a file as bitmaps for an album update item, and back in name order
head -c 10000 /dev/urandom >"$work/patch.rar"
check "album pictures" "001.bmp 002.bmp 003.bmp 004.bmp" \
  "$("$kelp" album make "$work/patch.rar" --out "$work/album" --width 20 --per-picture 3000 | tr '\n' ' ' | sed 's/ $//')"
check "album picture is a bitmap" "BM" "$(head -c 2 "$work/album/001.bmp")"
"$kelp" album read "$work"/album/*.bmp --out "$work/joined"
cmp -s "$work/patch.rar" "$work/joined" || { echo "FAIL: album pictures joined back"; failures=$((failures + 1)); }
check "album width too small" 2 "$(status "$kelp" album make "$work/patch.rar" --out "$work/a2" --width 1)"
check "album without --out" 2 "$(status "$kelp" album make "$work/patch.rar")"
check "album read of a non-picture" 1 "$(status "$kelp" album read "$work/patch.rar")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all kelp CLI checks passed"
