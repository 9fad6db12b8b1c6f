#!/usr/bin/env bash
# Times the 10,000-design suppressor sweep of a given commit of this project
# against the working tree's, in one run, alternating, on one core: the
# machines are shared and noisy, so the ratio of medians from one run is the
# figure, not two absolute times taken apart.
#
#   bench/compare_sweep.sh COMMIT [ROUNDS] [extra sweep options...]
#
# Each program sweeps its own commit's examples/suppressor.toml. The
# commit's build goes to a temporary folder, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:?usage: bench/compare_sweep.sh COMMIT [ROUNDS] [sweep options...]}
rounds=${2:-5}
shift $(( $# >= 2 ? 2 : 1 ))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

git -C "$here" archive "$commit" | tar -x -C "$scratch" --one-top-level=old
cmake -S "$scratch/old" -B "$scratch/old-build" -DBOREFLEX_TESTS=OFF >/dev/null
cmake --build "$scratch/old-build" -j >/dev/null
cmake -S "$here" -B "$scratch/new-build" -DBOREFLEX_TESTS=OFF >/dev/null
cmake --build "$scratch/new-build" -j >/dev/null

sweep=(sweep examples/suppressor.toml --vary 'attachment[0].mass=0:0.9999:0.0001' "$@")
seconds() {  # program, folder
  local start end
  start=$(date +%s.%N)
  (cd "$2" && OMP_NUM_THREADS=1 "$1" "${sweep[@]}" >/dev/null 2>&1) || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
old=() new=()
for ((round = 0; round < rounds; ++round)); do
  old+=("$(seconds "$scratch/old-build/boreflex" "$scratch/old")")
  new+=("$(seconds "$scratch/new-build/boreflex" "$here")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
old_median=$(median "${old[@]}") new_median=$(median "${new[@]}")
awk -v commit="$commit" -v old="$old_median" -v new="$new_median" -v rounds="$rounds" 'BEGIN {
  printf "commit %s: %.3f s; this tree: %.3f s; %.1f times the designs a second, on one core (%s rounds)\n",
         commit, old, new, old / new, rounds }'
