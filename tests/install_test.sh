#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs both installed names;
# checks the manual page; builds the packages and lists their files.
#   install_test.sh BUILD_DIR [install|man|package]
set -euo pipefail
build=$1
what=${2:-install}
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $what in
install)
  cmake --install "$build" --prefix "$tmp/usr" >/dev/null
  test -x "$tmp/usr/bin/tamrilo8-hw12k-genref"
  test "$(readlink "$tmp/usr/bin/tamrilo8-hw12k-generate")" = tamrilo8-hw12k-genref
  test -f "$tmp/usr/share/man/man1/tamrilo8-hw12k-genref.1"
  out=$(printf 'A=[1 2; 3 4]\nB=[5 6; 7 8]\n\nA*B - A\n' | "$tmp/usr/bin/tamrilo8-hw12k-genref")
  test "$out" = "[18 20; 40 46]"
  "$tmp/usr/bin/tamrilo8-hw12k-generate" > "$tmp/instance" 2> "$tmp/banner"
  test "$(cat "$tmp/banner")" = "Generate a random instance for HW12k"
  grep -q '^[A-Y]=\[' "$tmp/instance"
  status=0
  "$tmp/usr/bin/tamrilo8-hw12k-genref" < "$tmp/instance" > /dev/null 2>&1 || status=$?
  test "$status" = 0 -o "$status" = 100
  echo "installed tree:"; (cd "$tmp/usr" && find . -mindepth 1 | sort)
  ;;
man)
  if command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$src/man/tamrilo8-hw12k-genref.1"
  fi
  warnings=$(groff -ww -z -man "$src/man/tamrilo8-hw12k-genref.1" 2>&1)
  test -z "$warnings" || { echo "$warnings"; exit 1; }
  ;;
package)
  (cd "$build" && cpack -B "$tmp/pkg" >/dev/null)
  deb=$(ls "$tmp"/pkg/*.deb)
  tgz=$(ls "$tmp"/pkg/*.tar.gz)
  files=$(dpkg-deb -c "$deb" | awk '{ print ($7 == "->") ? $6 " -> " $8 : $6 }')
  echo "$(basename "$deb"):"; echo "$files"
  grep -q '^\./usr/bin/tamrilo8-hw12k-genref$' <<<"$files"
  grep -q '^\./usr/bin/tamrilo8-hw12k-generate -> tamrilo8-hw12k-genref$' <<<"$files"
  grep -q '^\./usr/share/man/man1/tamrilo8-hw12k-genref\.1$' <<<"$files"
  # Unpacked into a fresh root, the package's program works.
  dpkg-deb -x "$deb" "$tmp/root"
  out=$(printf 'A=[2]\n\nA*A\n' | "$tmp/root/usr/bin/tamrilo8-hw12k-genref")
  test "$out" = "[4]"
  files=$(tar tzf "$tgz" | sort)
  echo "$(basename "$tgz"):"; echo "$files"
  grep -q 'bin/tamrilo8-hw12k-generate$' <<<"$files"
  ;;
esac
echo "$what: ok"
