#!/usr/bin/env bash
# examples/slurm end to end: a one-node Slurm cluster on this machine
# (munged, slurmctld and slurmd from Debian's packages, with a slurm.conf of
# the test's own and every file in a temporary folder) grades a small class
# with submit.sh: an array job of two shares and the dependent job that
# merges them. The merged gradebook must equal that of one run of the judge
# on one machine, in every column but the seconds (without shrinking, whose
# time bound could give another shrunk instance, and so another diagnosis,
# on a loaded machine). Skipped (77), with the
# reason, where Slurm is not installed or cannot start.
#   slurm_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
skip() {
  echo "SKIP: $*"
  exit 77
}
for d in munged mungekey slurmctld slurmd sbatch squeue sinfo; do
  command -v "$d" >/dev/null || skip "$d is not installed (apt-get install slurm-wlm munge)"
done
[ "$(id -u)" = 0 ] || skip "the test's slurmd must run as root"

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
chmod 0755 "$tmp"
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool" "$tmp/log"
chmod 0700 "$tmp/munge"

# munge, with its own key and socket.
mungekey --create --keyfile="$tmp/munge/munge.key" >/dev/null
socket=$tmp/munge/munge.socket
munged --foreground --force --key-file="$tmp/munge/munge.key" --socket="$socket" \
  --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/log/munged.log" --seed-file="$tmp/munge/seed" \
  >"$tmp/log/munged.out" 2>&1 &
pids+=($!)

# Free ports for the controller and the node.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
node=$(hostname -s)
export SLURM_CONF=$tmp/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=hw12k-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
for i in $(seq 50); do [ -S "$socket" ] && break; sleep 0.2; done
[ -S "$socket" ] || skip "munged does not start: $(tail -n 3 "$tmp/log/munged.log" 2>/dev/null)"
slurmctld -D -i -f "$SLURM_CONF" >"$tmp/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$node" >"$tmp/log/slurmd.out" 2>&1 &
pids+=($!)
up=false
for i in $(seq 120); do
  if sinfo -h -N -o '%T' 2>/dev/null | grep -qE '^(idle|mixed)'; then
    up=true
    break
  fi
  sleep 0.5
done
$up || skip "Slurm does not start here: $(tail -n 3 "$tmp/log/slurmctld.log" "$tmp/log/slurmd.log" 2>/dev/null | tr '\n' ' ')"

# A small class of single C files: a correct program, three faulty ones and
# one that does not compile.
class=$tmp/class
mkdir "$class"
for s in correct no-precedence wide-arithmetic fixed-10x10; do
  cp "$src/judge/tests/solutions/$s.c" "$class/$s.c"
done
printf 'int main(void) { return 0 }\n' >"$class/broken.c"
export PATH=$build/judge:$PATH

read -r array merge < <(bash "$src/examples/slurm/submit.sh" 2 "$class" "$tmp/out" --per-group 3 --no-shrink --budget 120)
echo "array job $array, merge job $merge"
for i in $(seq 1800); do
  [ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ] && break
  sleep 1
done
[ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ] || { echo "the jobs did not end"; exit 1; }
cat "$tmp"/out/hw12k-grade-*.out "$tmp"/out/hw12k-merge-*.out | grep -E 'seed|graded|merged|share' || true
test -f "$tmp/out/graded/gradebook.csv" || {
  echo "no merged gradebook"
  tail -n 20 "$tmp"/out/*.out "$tmp/log/slurmctld.log"
  exit 1
}
ls -d "$tmp"/out/share-* | wc -l | grep -qx 2

# The same class on one machine.
test "$(stat -c %a "$tmp/out/seed")" = 600
tamrilo8-hw12k-judge --seed-file "$tmp/out/seed" --cap 300 --per-group 3 --no-shrink --budget 120 --class "$class" --out "$tmp/single" >/dev/null
python3 - "$tmp/out/graded/gradebook.csv" "$tmp/single/gradebook.csv" <<'PY'
import csv, sys
def rows(path):
    with open(path, newline="") as f:
        return [{k: v for k, v in r.items() if k != "seconds"} for r in csv.DictReader(f)]
merged, single = rows(sys.argv[1]), rows(sys.argv[2])
for r in merged:
    print(" ".join(f"{k}={r[k]}" for k in ("student", "status", "score", "instances", "agreed")))
if merged != single:
    print("the merged gradebook differs from one machine's:")
    print(merged, single, sep="\n")
    sys.exit(1)
if len(merged) != 5:
    sys.exit(f"{len(merged)} students, not 5")
PY
echo "slurm: ok"
