#!/usr/bin/env bash
# The job that runs after every share of the array (submit.sh makes it
# depend on the array): merges OUT/share-* into OUT/graded, one gradebook
# and one page for the class.
#   sbatch --dependency=afterok:ARRAY_JOB merge.sbatch OUT
#SBATCH --job-name=hw12k-merge
#SBATCH --cpus-per-task=1
#SBATCH --time=00:20:00
#SBATCH --output=hw12k-merge-%j.out
set -euo pipefail
out=$1
exec tamrilo8-hw12k-judge --merge "$out"/share-* --out "$out/graded"
