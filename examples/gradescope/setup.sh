#!/usr/bin/env bash
# Gradescope autograder setup for HW12k: runs once when the autograder
# image is built, as root, with the uploaded files in /autograder/source
# (this script, run_autograder, groups.txt, the project's Debian package
# or tarball from `cpack`, and, to keep the graded set across uploads, the
# course's seed file `seed`).
#
# Installs the compilers, Python and bubblewrap, then the judge (from the
# .deb when there is one, else from the .tar.gz into /usr/local); keeps the
# course's seed (a secret: whoever knows it can rebuild the graded set),
# or makes one; and finds what the judge's sandbox can do in this
# container:
# - bwrap starts: every build and run is sealed (docs/sandbox.md); it sees
#   neither /autograder nor any copy of the judge or the reference.
# - bwrap cannot start (a container that allows no namespaces): the judge
#   builds and runs each submission as a user of its own that owns nothing
#   (--sandbox user), never as root; the judge, the reference and
#   /autograder/source (the seed, the package) are closed to that user.
# The answer goes to /autograder/source/sandbox for run_autograder.
set -euo pipefail
source_dir=${AUTOGRADER_SOURCE:-/autograder/source}

need=()
for pkg in gcc g++ make python3 bubblewrap; do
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

# The course's seed: the one uploaded, else a new one for this image (a
# new upload without it makes another graded set: keep the file, see
# docs/platforms.md).
if [ ! -s "$source_dir/seed" ]; then
  od -An -N8 -tu8 /dev/urandom | tr -d ' ' >"$source_dir/seed"
  echo "setup.sh: made a new seed; to keep this graded set, upload the same seed file next time"
fi
chmod 0600 "$source_dir/seed"
chmod 0700 "$source_dir"

judge=$(command -v tamrilo8-hw12k-judge)
check=$(tamrilo8-hw12k-judge --check-sandbox || true)
echo "$check"
if grep -q '^sandbox: bwrap .*: works$' <<<"$check"; then
  echo bwrap >"$source_dir/sandbox"
else
  # The runs' user may read neither the judge nor the reference.
  bin=$(dirname "$judge")
  chmod 0700 "$bin"/tamrilo8-hw12k-judge "$bin"/tamrilo8-hw12k-genref
  echo user >"$source_dir/sandbox"
fi
echo "setup.sh: the judge's sandbox here: $(cat "$source_dir/sandbox")"
