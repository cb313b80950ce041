#!/bin/sh
# Time and peak memory of the fast chase's shapes, each run in a process of
# its own, beside its two baselines, in REPS interleaved rounds (3 by
# default; doc/benchmark.md says why). Take the medians.
#
#   bench/peaks.sh build/lossless_bench [REPS] [SHAPE:SIZE ...]
#
# HOWS picks the runs of each round ("fast plain loop" by default); `program`
# among them runs the whole program (PROGRAM, build/lossless by default) on
# the shape's file, timed and measured by /usr/bin/time, for the reader's
# comparison with the loop. PIN=CPU pins every run to that CPU.
set -eu
bench=$1
reps=${2:-3}
shift $(($# < 2 ? $# : 2))
hows=${HOWS:-fast plain loop}
program=${PROGRAM:-build/lossless}
pin=${PIN:+taskset -c $PIN}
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
  file=${TMPDIR:-/tmp}/lossless-bench-$shape$size.txt
  i=0
  while [ "$i" -lt "$reps" ]; do
    for how in $hows; do
      if [ "$how" = program ]; then
        # CPU seconds (user + system) and the peak in KiB, as the others.
        $pin /usr/bin/time -f "%U %S %M" -o "$file.time" \
          "$program" "$file" "$file.report" >/dev/null 2>&1 || true
        read -r user sys kib <"$file.time"
        awk -v s="$shape" -v n="$size" -v u="$user" -v y="$sys" -v k="$kib" \
          'BEGIN { printf "%s %s program %.1f ms %.1f MiB\n", s, n,
                   (u + y) * 1000, k / 1024 }'
      else
        $pin "$bench" --shape "$shape" "$size" "$how"
      fi
    done
    i=$((i + 1))
  done
done
