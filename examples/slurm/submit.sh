#!/usr/bin/env bash
# Grades a class on a Slurm cluster: an array job of N tasks, each grading
# one share of the class (grade-share.sbatch), and a job that merges the
# shares once all succeeded (merge.sbatch). The gradebook and the page end
# up in OUT/graded. Prints the two job ids. Further options go to the
# judge (e.g. --budget 30).
#
# The course's seed is the file HW12K_SEED_FILE (OUT/seed by default): a
# secret, readable by its owner alone, made here with 64 random bits when
# it is missing. Keep it for the term (every regrade judges the same
# instances with it) and out of the students' reach; docs/platforms.md says
# what a lost one costs.
#   submit.sh N SUBMISSIONS OUT [JUDGE OPTIONS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
n=$1 submissions=$(realpath "$2") out=$(realpath -m "$3")
shift 3
mkdir -p "$out"
seed=$(realpath -m "${HW12K_SEED_FILE:-$out/seed}")
if [ ! -s "$seed" ]; then
  (umask 077 && od -An -N8 -tu8 /dev/urandom | tr -d ' ' >"$seed")
fi
export HW12K_SEED_FILE=$seed
array=$(sbatch --parsable --array="1-$n" --chdir="$out" "$here/grade-share.sbatch" "$submissions" "$out" "$@")
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterok:$array" --chdir="$out" "$here/merge.sbatch" "$out")
merge=${merge%%;*}
echo "$array $merge"
