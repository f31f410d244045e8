#!/usr/bin/env bash
# Grades a class on a Slurm cluster: an array job of N tasks, each grading
# one share of the class (grade-share.sbatch), and a job that merges the
# shares once all succeeded (merge.sbatch). The gradebook and the page end
# up in OUT/graded. Prints the two job ids. HW12K_SEED sets the seed (2026);
# further options go to the judge (e.g. --budget 30).
#   submit.sh N SUBMISSIONS OUT [JUDGE OPTIONS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
n=$1 submissions=$(realpath "$2") out=$(realpath -m "$3")
shift 3
mkdir -p "$out"
array=$(sbatch --parsable --array="1-$n" --chdir="$out" "$here/grade-share.sbatch" "$submissions" "$out" "$@")
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterok:$array" --chdir="$out" "$here/merge.sbatch" "$out")
merge=${merge%%;*}
echo "$array $merge"
