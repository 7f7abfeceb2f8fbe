#!/usr/bin/env bash
# A Slurm job array framing every photo of one list: each array task frames its own shard,
# taken from SLURM_ARRAY_TASK_ID / SLURM_ARRAY_TASK_COUNT by --shard env.
#
#   LIST=photos.list OUT=framed sbatch mountwell-frame.slurm --frame Wood/Oak [options...]
#
# The array must count without gaps (1-16 or 0-15, not 1-16:2). A task pre-empted or failed can
# be run again as it is: --skip-existing passes over the outputs it already made.
#SBATCH --job-name=mountwell-frame
#SBATCH --array=1-16
#SBATCH --cpus-per-task=2
#SBATCH --requeue
#SBATCH --output=mountwell-frame-%A_%a.log
set -euo pipefail
LIST=${LIST:?set LIST to the file listing the photos, one per line (NUL=1: NUL-separated)}
OUT=${OUT:-framed}
mkdir -p -- "$OUT/reports"
exec "${MOUNTWELL_FRAME:-mountwell-frame}" --shard env --skip-existing --quiet \
  -j "${SLURM_CPUS_PER_TASK:-1}" --files-from "$LIST" ${NUL:+-0} -o "$OUT/" --report json "$@" \
  >"$OUT/reports/shard-${SLURM_ARRAY_TASK_ID}.jsonl"
