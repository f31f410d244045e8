#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs both installed names
# and the judge (when it is built); checks the manual pages; builds the
# packages and lists their files; runs lintian on the Debian package.
#   install_test.sh BUILD_DIR [install|man|package [glibc]|lintian]
# With glibc, the packages' binaries must run on glibc 2.28
# (glibc_versions.sh).
set -euo pipefail
build=$1
what=${2:-install}
glibc=${3:-}
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
judge=false
[ -x "$build/judge/tamrilo8-hw12k-judge" ] && judge=true

# The installed judge, from a directory of no importance, judges the
# installed reference: everything agrees (its corpus is built in). The
# address-space limit leaves room for a sanitizer's shadow memory.
check_judge() {
  (cd / && "$1/bin/tamrilo8-hw12k-judge" --count 20 --seed 1 --memory-limit 1073741824 \
    "$1/bin/tamrilo8-hw12k-genref" > "$tmp/judge.out")
  grep -q ' agreed$' "$tmp/judge.out"
  grep -q 'corpus cases, 20 random instances (seed 1)' "$tmp/judge.out"
}

case $what in
install)
  cmake --install "$build" --prefix "$tmp/usr" >/dev/null
  test -x "$tmp/usr/bin/tamrilo8-hw12k-genref"
  test "$(readlink "$tmp/usr/bin/tamrilo8-hw12k-generate")" = tamrilo8-hw12k-genref
  test -f "$tmp/usr/share/man/man1/tamrilo8-hw12k-genref.1.gz"
  # man tamrilo8-hw12k-generate opens the program's page.
  test "$(readlink "$tmp/usr/share/man/man1/tamrilo8-hw12k-generate.1.gz")" = tamrilo8-hw12k-genref.1.gz
  if command -v man >/dev/null; then
    MANPATH="$tmp/usr/share/man" man -P cat tamrilo8-hw12k-generate 2>/dev/null | grep -q '^NAME'
  fi
  # The README and the docs its links point to, side by side.
  test -f "$tmp/usr/share/doc/tamrilo8-hw12k-genref/README.md"
  test -f "$tmp/usr/share/doc/tamrilo8-hw12k-genref/docs/sandbox.md"
  out=$(printf 'A=[1 2; 3 4]\nB=[5 6; 7 8]\n\nA*B - A\n' | "$tmp/usr/bin/tamrilo8-hw12k-genref")
  test "$out" = "[18 20; 40 46]"
  "$tmp/usr/bin/tamrilo8-hw12k-generate" > "$tmp/instance" 2> "$tmp/banner"
  test "$(cat "$tmp/banner")" = "Generate a random instance for HW12k"
  grep -q '^[A-Y]=\[' "$tmp/instance"
  status=0
  "$tmp/usr/bin/tamrilo8-hw12k-genref" < "$tmp/instance" > /dev/null 2>&1 || status=$?
  test "$status" = 0 -o "$status" = 100
  if $judge; then
    test -f "$tmp/usr/share/man/man1/tamrilo8-hw12k-judge.1.gz"
    check_judge "$tmp/usr"
  fi
  echo "installed tree:"; (cd "$tmp/usr" && find . -mindepth 1 | sort)
  ;;
man)
  for page in "$src"/man/*.1; do
    if command -v mandoc >/dev/null; then
      mandoc -T lint -W warning "$page"
    fi
    warnings=$(groff -ww -z -man "$page" 2>&1)
    test -z "$warnings" || { echo "$page: $warnings"; exit 1; }
  done
  ;;
package)
  (cd "$build" && cpack -B "$tmp/pkg" >/dev/null)
  deb=$(ls "$tmp"/pkg/*.deb)
  tgz=$(ls "$tmp"/pkg/*.tar.gz)
  files=$(dpkg-deb -c "$deb" | awk '{ print ($7 == "->") ? $6 " -> " $8 : $6 }')
  echo "$(basename "$deb"):"; echo "$files"
  grep -q '^\./usr/bin/tamrilo8-hw12k-genref$' <<<"$files"
  grep -q '^\./usr/bin/tamrilo8-hw12k-generate -> tamrilo8-hw12k-genref$' <<<"$files"
  grep -q '^\./usr/share/man/man1/tamrilo8-hw12k-genref\.1\.gz$' <<<"$files"
  grep -q '^\./usr/share/man/man1/tamrilo8-hw12k-generate\.1\.gz -> tamrilo8-hw12k-genref\.1\.gz$' <<<"$files"
  grep -q '^\./usr/share/doc/tamrilo8-hw12k-genref/copyright$' <<<"$files"
  grep -q '^\./usr/share/doc/tamrilo8-hw12k-genref/changelog\.gz$' <<<"$files"
  # Unpacked into a fresh root, the package's program works.
  dpkg-deb -x "$deb" "$tmp/root"
  out=$(printf 'A=[2]\n\nA*A\n' | "$tmp/root/usr/bin/tamrilo8-hw12k-genref")
  test "$out" = "[4]"
  if $judge; then
    grep -q '^\./usr/bin/tamrilo8-hw12k-judge$' <<<"$files"
    grep -q '^\./usr/share/man/man1/tamrilo8-hw12k-judge\.1\.gz$' <<<"$files"
    check_judge "$tmp/root/usr"
  fi
  files=$(tar tzf "$tgz" | sort)
  echo "$(basename "$tgz"):"; echo "$files"
  grep -q 'bin/tamrilo8-hw12k-generate$' <<<"$files"
  if [ "$glibc" = glibc ]; then
    mkdir "$tmp/tar" && tar xzf "$tgz" -C "$tmp/tar"
    bins=()
    for root in "$tmp/root/usr" "$tmp"/tar/*; do
      bins+=("$root/bin/tamrilo8-hw12k-genref")
      if $judge; then bins+=("$root/bin/tamrilo8-hw12k-judge"); fi
    done
    bash "$src/tests/glibc_versions.sh" versions "${bins[@]}"
  fi
  ;;
lintian)
  # No error (an override says why the judge is linked statically).
  (cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
  # Its own temporary files in the test's folder (it leaves one behind).
  report=$(TMPDIR=$tmp lintian "$tmp"/pkg/*.deb 2>&1 | grep -v 'running with root privileges' || true)
  echo "$report"
  ! grep -q '^E: ' <<<"$report"
  ;;
esac
echo "$what: ok"
