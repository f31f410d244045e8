#!/usr/bin/env bash
# Gradescope autograder setup for HW12k: runs once when the autograder
# image is built, as root, with the uploaded files in /autograder/source
# (this script, run_autograder, run-submission, groups.txt and the
# project's Debian package or tarball from `cpack`).
#
# Installs the compilers, Python and bubblewrap, then the judge (from the
# .deb when there is one, else from the .tar.gz into /usr/local), and finds
# what the judge's sandbox can do in this container:
# - bwrap starts: every run is sealed (docs/sandbox.md); it sees neither
#   /autograder nor any copy of the judge or the reference.
# - bwrap cannot start (a container that allows no namespaces): the runs
#   would be root's; so the programs run as the user "student" instead
#   (run-submission), and the judge, the reference and /autograder/source
#   are made unreadable and unrunnable for that user.
# The answer goes to /autograder/source/sandbox for run_autograder.
set -euo pipefail
source_dir=${AUTOGRADER_SOURCE:-/autograder/source}

need=()
for pkg in gcc g++ make python3 bubblewrap util-linux; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

deb=$(find "$source_dir" -maxdepth 1 -name 'tamrilo8-hw12k-genref_*.deb' | head -n 1)
tgz=$(find "$source_dir" -maxdepth 1 -name 'tamrilo8-hw12k-genref-*.tar.gz' | head -n 1)
if [ -n "$deb" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
elif [ -n "$tgz" ]; then
  tar xzf "$tgz" -C /usr/local --strip-components=1 --no-same-owner
else
  echo "setup.sh: no tamrilo8-hw12k-genref .deb or .tar.gz in $source_dir" >&2
  exit 1
fi
judge=$(command -v tamrilo8-hw12k-judge)
check=$(tamrilo8-hw12k-judge --check-sandbox || true)
echo "$check"

if grep -q '^sandbox: bwrap .*: works$' <<<"$check"; then
  echo bwrap >"$source_dir/sandbox"
else
  echo none >"$source_dir/sandbox"
  id student >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin student
  bin=$(dirname "$judge")
  install -m 0700 "$source_dir/run-submission" /usr/local/bin/run-submission
  chmod 0700 "$bin"/tamrilo8-hw12k-judge "$bin"/tamrilo8-hw12k-genref
  chmod 0700 "$source_dir"
fi
echo "setup.sh: the judge's sandbox here: $(cat "$source_dir/sandbox")"
