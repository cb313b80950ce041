#!/bin/sh
# Time and peak memory of the fast chase's shapes, each run in a process of
# its own, beside its two baselines, in REPS interleaved rounds (3 by
# default; doc/benchmark.md says why). Take the medians.
#
#   bench/peaks.sh build/lossless_bench [REPS] [SHAPE:SIZE ...]
set -eu
bench=$1
reps=${2:-3}
shift $(($# < 2 ? $# : 2))
if [ $# -eq 0 ]; then
  set -- fixpoint:1000 fixpoint:4000 fixpoint_long:1000 fixpoint_long:4000 \
    long_left:8192 long_left:32768 staircase:2048 staircase:8192 \
    huge_rhs:16384 huge_rhs:65536 hub:1024 hub:4096 \
    hub_cold:1024 hub_cold:4096 many_keys:1024 many_keys:4096 \
    many_deps:500000 many_deps:2000000 \
    long_left_1k:32768 long_left_1k:131072 staircase_1k:32768 \
    huge_rhs:131100 blocks:8192 blocks:32768 blocks32:32768
fi
for shape_size in "$@"; do
  shape=${shape_size%%:*}
  size=${shape_size##*:}
  "$bench" --shape "$shape" "$size" write
  i=0
  while [ "$i" -lt "$reps" ]; do
    for how in fast plain loop; do
      "$bench" --shape "$shape" "$size" "$how"
    done
    i=$((i + 1))
  done
done
