#!/bin/sh
# Time and peak memory of `lossless --grade` over 10^4 and 10^5 answers, for
# two builds side by side in interleaved rounds (3 by default): the answers
# as arguments (short names, under the limit on arguments), from
# --files-from, and as a grade sheet with feedback. Take the medians.
#
#   bench/grading.sh NEW_LOSSLESS OLD_LOSSLESS [REPS] [COUNT ...]
set -eu
new=$1
old=$2
reps=${3:-3}
shift $(($# < 3 ? $# : 3))
[ $# -gt 0 ] || set -- 10000 100000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'A,B,C,D,E,F\nA->B\nB->C\nA,D->E\nE->F\ntarget: 3NF\n' >assignment.txt

# The answers of textbook size that bench.cpp's grading shape writes: two to
# four components of random names, now and then dependencies, a title line
# or a reason; the same files for a count every time.
most=0
for n in "$@"; do [ "$n" -gt "$most" ] && most=$n; done
mkdir a
awk -v n="$most" 'BEGIN {
  srand(10000)
  for (k = 0; k < n; k++) {
    f = sprintf("a/%d", k)
    if (rand() < 0.1) print "Exercise 3" > f
    comps = 2 + int(rand() * 3)
    for (c = 0; c < comps; c++) {
      line = ""
      for (i = 1; i <= 6; i++)
        if (rand() < 0.5) line = line (line == "" ? "" : ",") substr("ABCDEF", i, 1)
      print (line == "" ? "A" : line) > f
    }
    if (rand() < 0.25) print "A->B\nB->C\nA,D->E\nE->F" > f
    if (rand() < 0.25) print "keys: A,D" > f
    if (rand() < 0.25) print "cover: A->B; B->C; A,D->E; E->F" > f
    if (rand() < 0.25) print "nf: 1NF because A->B" > f
    close(f)
  }
}'

# measure LABEL COMMAND...: one line of seconds and peak kilobytes.
measure() {
  label=$1
  shift
  /usr/bin/time -f "$label %e s %M KB" "$@" >/dev/null 2>"$work/time" || true
  tail -n 1 "$work/time"
}

for n in "$@"; do
  seq 0 $((n - 1)) | sed 's|^|a/|' >list.txt
  i=0
  while [ "$i" -lt "$reps" ]; do
    # shellcheck disable=SC2046 # the answers' names hold no blanks
    measure "n=$n old args" "$old" --grade assignment.txt $(cat list.txt)
    # shellcheck disable=SC2046
    measure "n=$n new args" "$new" --grade assignment.txt $(cat list.txt)
    measure "n=$n new files-from" "$new" --grade --files-from list.txt \
      assignment.txt
    measure "n=$n new sheet" "$new" --grade --format sheet --files-from \
      list.txt assignment.txt
    i=$((i + 1))
  done
done
