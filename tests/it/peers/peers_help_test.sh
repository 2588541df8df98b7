#!/usr/bin/env bash
# The peer programs docs/microclient.md offers operators answer --help and -h with their usage on
# standard output and exit 0, like kelp itself; a wrong option still is a usage error (2).
set -u
failures=0
for program in "$@"; do
  name=$(basename "$program")
  for flag in --help -h; do
    out=$("$program" $flag 2>/dev/null)
    code=$?
    if [ "$code" != 0 ] || [ "${out%%:*}" != usage ] || ! grep -q -- "$name" <<<"$out"; then
      echo "FAIL: $name $flag: exit $code, output [${out:0:80}]"
      failures=$((failures + 1))
    fi
  done
  "$program" --bogus >/dev/null 2>&1
  code=$?
  if [ "$code" != 2 ]; then
    echo "FAIL: $name --bogus: exit $code, expected 2"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
