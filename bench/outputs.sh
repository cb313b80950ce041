#!/bin/sh
# The bytes `--explain` and `--json` print on the worst shapes of
# doc/benchmark.md ("Output and sections bounded by the input"), as a
# multiple of the input's bytes, with the CPU time and peak of each run: one
# row of a Markdown table per shape and size. Each output is checked against
# the bound the documents state (doc/explain.md, doc/json.md): --explain at
# most 20 bytes per byte of input and 2 MiB more, --json at most 200 bytes
# per byte and 16 MiB more (the room the budgets give the chase shown and
# the keys). A row past its bound says "over", and the script ends with
# status 1.
#
#   bench/outputs.sh [PROGRAM [BENCH]] [SHAPE:N ...]
#
# PROGRAM is build/lossless and BENCH build/lossless_bench by default (BENCH
# writes the generated shapes: fixpoint, many_keys); the inputs go under
# $TMPDIR or /tmp.
set -eu
program=${1:-build/lossless}
bench=${2:-build/lossless_bench}
shift $(($# < 2 ? $# : 2))
if [ $# -eq 0 ]; then
  set -- forward:500 forward:2000 pairs:500 pairs:2000 \
    outside:1000 outside:4000 long_names:500 long_names:2000 \
    many_keys:250 many_keys:1000 fixpoint:500 fixpoint:2000 \
    twos:250000 twos:1000000 star:500 star:2000 keys:10 keys:11 \
    mvd_star:800 mvd_star:3200 mvd_wide:5000 mvd_wide:20000
fi
dir=${TMPDIR:-/tmp}
# The input of SHAPE at N, written to $file.
make_input() {
  file=$dir/lossless-outputs-$1$2.txt
  case $1 in
    forward | fixpoint | many_keys)
      "$bench" --shape "$1" "$2" write >/dev/null
      cp "$dir/lossless-bench-$1$2.txt" "$file" ;;
    pairs)  # Ai,Bi with Ai->Bi
      awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "A%d,B%d\n", i, i
        for (i = 0; i < n; i++) printf "A%d->B%d\n", i, i }' >"$file" ;;
    outside)  # one component A, a chain between names no component holds
      awk -v n="$2" 'BEGIN { print "A"
        for (i = 0; i < n; i++) printf "X%d->X%d\n", i, i + 1 }' >"$file" ;;
    long_names)  # two names of 100 bytes a line, and a dependency a line
      awk -v n="$2" 'BEGIN { p = sprintf("%090d", 0)
        for (i = 0; i < n; i++) printf "L%s%d,R%s%d\n", p, i, p, i
        for (i = 0; i < n; i++) printf "L%s%d->R%s%d\n", p, i, p, (i + 1) % n }' \
        >"$file" ;;
    twos)  # Ai,Bi, no dependency
      awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "A%d,B%d\n", i, i }' \
        >"$file" ;;
    star)  # K,Ai then K->Ai
      awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "K,A%d\n", i
        for (i = 0; i < n; i++) printf "K->A%d\n", i }' >"$file" ;;
    keys)  # gen::pairs(N): one component, Ai<->Bi, 2^N keys
      awk -v n="$2" 'BEGIN { printf "C"
        for (i = 0; i < n; i++) printf ",A%d,B%d", i, i
        printf "\n"
        for (i = 0; i < n; i++) printf "A%d->B%d\nB%d->A%d\n", i, i, i, i }' \
        >"$file" ;;
    mvd_star)  # with --mvd: K,Ai then K->>Ai, a step per dependency
      awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "K,A%d\n", i
        for (i = 0; i < n; i++) printf "K->>A%d\n", i }' >"$file" ;;
    mvd_wide)  # with --mvd: K with 100 names, K with N more, K->>Ai for the 100
      awk -v n="$2" 'BEGIN { printf "K"; for (i = 0; i < 100; i++) printf ",A%d", i
        printf "\nK"; for (i = 0; i < n; i++) printf ",B%d", i
        printf "\n"; for (i = 0; i < 100; i++) printf "K->>A%d\n", i }' >"$file" ;;
    *) echo "unknown shape $1" >&2; exit 2 ;;
  esac
}
echo "| shape | n | input | --explain | x input | --json | x input | time, peak (--explain / --json) | bound |"
echo "|---|---|---|---|---|---|---|---|---|"
over=0
for shape_size in "$@"; do
  shape=${shape_size%%:*}
  size=${shape_size##*:}
  make_input "$shape" "$size"
  in=$(wc -c <"$file")
  row="| $shape | $size | $in"
  runs=""
  within=within
  case $shape in
    mvd_*) with=--mvd ;;
    *) with= ;;
  esac
  for how in --explain --json; do
    /usr/bin/time -f "%U %S %M" -o "$file.time" "$program" $with "$how" "$file" \
      2>/dev/null | wc -c >"$file.bytes" || true
    out=$(cat "$file.bytes")
    read -r user sys kib <"$file.time"
    case $how in
      --explain) per=20 more=2097152 ;;
      *) per=200 more=16777216 ;;
    esac
    if [ "$out" -gt $((per * in + more)) ]; then
      within=over
      over=1
    fi
    row="$row | $out | $(awk -v o="$out" -v i="$in" 'BEGIN { printf "%.1f", o / i }')"
    runs="$runs$(awk -v u="$user" -v y="$sys" -v k="$kib" \
      'BEGIN { printf "%.2f s, %.0f MiB", u + y, k / 1024 }') / "
  done
  echo "$row | ${runs% / } | $within |"
done
exit $over
