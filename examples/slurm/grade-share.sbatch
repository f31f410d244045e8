#!/usr/bin/env bash
# One task of the array job that grades a class on a Slurm cluster: task K
# of the array's N grades the K-th of N shares of the class (--shard K/N)
# into OUT/share-K. Every task reads the same seed file (HW12K_SEED_FILE,
# which submit.sh makes and exports), so that the shares merge into what
# one machine would give. submit.sh submits it with the job that merges.
#
# A student takes at most its build (60 s), its runs (--cap, 300 s here)
# and its shrinking and diagnosis (--budget, a class's 60 s): the task's
# two hours hold a share of 17 students that all reach their bounds. For
# larger shares raise --time, or N.
#   sbatch --array=1-N grade-share.sbatch SUBMISSIONS OUT [JUDGE OPTIONS...]
#SBATCH --job-name=hw12k-grade
#SBATCH --cpus-per-task=2
#SBATCH --time=02:00:00
#SBATCH --output=hw12k-grade-%A_%a.out
set -euo pipefail
submissions=$1 out=$2
shift 2
k=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
n=$SLURM_ARRAY_TASK_COUNT
mkdir -p "$out"
exec tamrilo8-hw12k-judge --seed-file "${HW12K_SEED_FILE:?the seed file of the course (submit.sh sets it)}" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --cap 300 "$@" \
  --shard "$k/$n" --class "$submissions" --out "$out/share-$k"
