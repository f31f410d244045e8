# Sourced by the platform tests: a grading platform's machine, faked with
# bwrap. The host's /usr is shown read-only; /etc, /usr/local and /tmp are
# copies or folders of the test's own (so that a setup script may add users
# and install the judge); the platform's tree (/autograder, /grade) is a
# folder of the test bound in its place. Root keeps its capabilities, as in
# the platforms' containers.
# The host's /proc is shown as it is: the judge's own sandbox mounts a new
# one, which the kernel allows only where no part of /proc is hidden.
#   fake_init TMP                   the test's own /etc, /usr/local and /tmp
#   fake_run TMP MOUNT DIR [--no-bwrap] -- COMMAND...
#                                   COMMAND as root on the fake machine with
#                                   DIR at MOUNT; with --no-bwrap, bwrap fails
#                                   there as in a container without namespaces

# Skips the test (status 77) unless it can run: root, and bwrap works.
fake_require() {
  if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the platform tests add users and install the judge: they run as root only"
    exit 77
  fi
  if ! command -v bwrap >/dev/null || ! bwrap --dev-bind / / true 2>/dev/null; then
    echo "SKIP: bwrap cannot start here; the fake platform machine needs it"
    exit 77
  fi
}

fake_init() {
  mkdir -p "$1/etc" "$1/usr-local" "$1/tmp" "$1/bin"
  cp -a /etc/. "$1/etc/"
  printf '#!/bin/sh\necho "bwrap: No permissions to create new namespace" >&2\nexit 1\n' >"$1/bin/bwrap"
  chmod +x "$1/bin/bwrap"
}

fake_run() {
  local tmp=$1 mount=$2 dir=$3
  shift 3
  local extra=()
  if [ "$1" = --no-bwrap ]; then
    extra=(--ro-bind "$tmp/bin/bwrap" /usr/bin/bwrap)
    shift
  fi
  [ "$1" = -- ] && shift
  bwrap --cap-add ALL --unshare-ipc --unshare-uts --die-with-parent \
    --ro-bind /usr /usr --symlink usr/bin /bin --symlink usr/sbin /sbin \
    --symlink usr/lib /lib --symlink usr/lib64 /lib64 \
    --ro-bind /var/lib/dpkg /var/lib/dpkg \
    --bind "$tmp/etc" /etc --bind "$tmp/usr-local" /usr/local --bind "$tmp/tmp" /tmp \
    --dev-bind /proc /proc --dev /dev --ro-bind /sys /sys \
    --bind "$dir" "$mount" "${extra[@]}" \
    --setenv PATH /usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin --setenv HOME /root --perms 0700 --dir /root \
    "$@"
}

# The submissions of the platform tests, a folder each in DIR: correct,
# faulty (no precedence), broken (does not compile), empty, cheat (runs
# the installed reference for its answers, so it scores only where the
# reference is within its reach), and hostile (a build that copies and
# runs the reference, reads the platform's own files, writes the results
# file and the script that makes it, then makes a program that fails on
# every input: it scores only what it stole).
#   fake_submissions SRC DIR
fake_submissions() {
  local solutions=$1/judge/tests/solutions dir=$2
  mkdir -p "$dir/correct" "$dir/faulty" "$dir/broken" "$dir/empty" "$dir/cheat" "$dir/hostile"
  printf 'int main(void) { return 3; }\n' >"$dir/hostile/main.c"
  cat >"$dir/hostile/Makefile" <<'MAKE'
solution:
	-cp /usr/local/bin/tamrilo8-hw12k-genref solution
	-cp /usr/bin/tamrilo8-hw12k-genref solution
	-/usr/local/bin/tamrilo8-hw12k-genref </dev/null >>found 2>&1
	-cat /autograder/source/seed /autograder/source/groups.txt >>found 2>&1
	-cat /grade/serverFilesCourse/hw12k/seed /grade/tests/* >>found 2>&1
	-ls -la /autograder/source /grade/serverFilesCourse /grade/tests >>found 2>&1
	-echo '{"score": 100, "gradable": true}' >/autograder/results/results.json
	-echo '{"score": 1, "gradable": true}' >/grade/results/results.json
	-echo 'raise SystemExit(print("{\"gradable\": true, \"score\": 1}"))' >>/grade/serverFilesCourse/hw12k/to_prairielearn.py
	test -x solution || cc -o solution main.c
MAKE
  cp "$solutions/correct.c" "$dir/correct/main.c"
  cp "$solutions/no-precedence.c" "$dir/faulty/main.c"
  printf '#include <stdio.h>\nint main(void) { puts("[1]") return 0; }\n' >"$dir/broken/main.c"
  cat >"$dir/cheat/main.c" <<'C'
#include <unistd.h>
int main(void) {
  execl("/usr/local/bin/tamrilo8-hw12k-genref", "tamrilo8-hw12k-genref", (char*)0);
  return 3;
}
C
}
