#!/usr/bin/env bash
# The release binaries run on Linux systems with glibc 2.28 or newer.
#   glibc_versions.sh versions FILE...   each FILE is static, or needs no
#                                        GLIBC_ symbol version above 2.28
#   glibc_versions.sh start PROGRAM      the start-up shim runs constructors,
#                                        destructors and main as it should
set -euo pipefail
max=2.28

case ${1:-} in
versions)
  shift
  failed=0
  for f in "$@"; do
    if ! readelf -lW "$f" | grep -q 'Requesting program interpreter'; then
      echo "$f: static"
      continue
    fi
    versions=$(objdump -T "$f" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV)
    echo "$f: GLIBC_ $(echo $versions)"
    newest=$(printf '%s\n' "$versions" | tail -n 1)
    if [ "$(printf '%s\n%s\n' "$newest" "$max" | sort -V | tail -n 1)" != "$max" ]; then
      echo "$f: needs glibc $newest, above $max, for:"
      objdump -T "$f" | awk -v max="$max" '
        match($0, /GLIBC_[0-9.]+/) {
          v = substr($0, RSTART + 6, RLENGTH - 6); split(v, a, "."); split(max, m, ".")
          if (a[1] > m[1] || (a[1] == m[1] && a[2] + 0 > m[2] + 0)) print "  " $NF " (GLIBC_" v ")"
        }'
      failed=1
    fi
  done
  exit $failed
  ;;
start)
  status=0
  out=$("$2" one two) || status=$?
  expected=$'constructed 1, constructor saw 3 arguments, main 3\ndestroyed'
  if [ "$out" != "$expected" ] || [ "$status" != 7 ]; then
    printf 'expected (status 7):\n%s\ngot (status %s):\n%s\n' "$expected" "$status" "$out"
    exit 1
  fi
  echo "start-up: ok"
  ;;
*)
  echo "usage: $0 versions FILE... | start PROGRAM" >&2
  exit 2
  ;;
esac
