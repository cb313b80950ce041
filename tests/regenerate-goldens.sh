#!/bin/sh
# Rewrites every golden file of tests/data from the built program, run as the
# tests run it, so that a deliberate change of output is one command and a
# `git diff` to review. CI never runs this; it compares.
#
#   tests/regenerate-goldens.sh [BUILD_FOLDER]     (default: build)
#
# What each golden holds, as tests/cli_test.cpp and tests/grade_test.cpp
# compare it (an input NAME.txt is tests/data's, else examples/'s; a name
# beginning with mvd_ is read with --mvd, as the tests and json_check.py do):
#   NAME.report   the report of `lossless [--mvd] in.txt report.txt`
#   NAME.explain  standard output of `lossless [--mvd] --explain in.txt ...`
#   NAME.json     standard output of `lossless [--mvd] --json in.txt ...`
#   grading/expected.jsonl, grading/expected.csv  standard output of --grade,
#                 and of --grade --csv --rubric rubric.txt, over the answers
#                 in byte order and one absent answer; expected.sheet.csv
#                 and expected.feedback.jsonl the same with --format sheet
#                 --rubric rubric.txt and with --feedback html
#   grading/expected.gradescope.json, expected.prairielearn.json  the
#                 results.json of answers/lossy.txt under --rubric rubric.txt
#                 (Gradescope's with --feedback markdown)
# doc/json.md's example is compared by meaning, not bytes: edit it by hand.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
program=$(cd "$build" && pwd)/lossless
data=$root/tests/data
[ -x "$program" ] || {
  echo "no program at $program: build it first" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run NAME OPTION...: the program on NAME's input, in a folder of its own,
# as in.txt and report.txt; its standard output goes to $scratch/out.
run() {
  name=$1
  shift
  input=$data/$name.txt
  [ -f "$input" ] || input=$root/examples/$name.txt
  case $name in mvd_*) set -- --mvd "$@" ;; esac
  rm -rf "$scratch/run" && mkdir "$scratch/run"
  cp "$input" "$scratch/run/in.txt"
  (cd "$scratch/run" && "$program" "$@" in.txt report.txt >"$scratch/out" \
    2>/dev/null) || {
    echo "$name: lossless $* failed" >&2
    exit 1
  }
}

for golden in "$data"/*.report "$data"/*.explain "$data"/*.json; do
  file=${golden##*/}
  name=${file%.*}
  case $file in
    *.report) run "$name" && cp "$scratch/run/report.txt" "$golden" ;;
    *.explain) run "$name" --explain && cp "$scratch/out" "$golden" ;;
    *.json) run "$name" --json && cp "$scratch/out" "$golden" ;;
  esac
done

# Grading exits 2 when an answer fails a check; that is expected here.
cp -R "$data/grading" "$scratch/grading"
answers=$(cd "$scratch/grading" && find answers -type f | LC_ALL=C sort)
grade() {
  # shellcheck disable=SC2086 # the answers' names hold no blanks
  (cd "$scratch/grading" && "$program" --grade "$@" $answers \
    answers/absent.txt 2>/dev/null) || [ $? -eq 2 ]
}
grade assignment.txt >"$data/grading/expected.jsonl"
grade --csv --rubric rubric.txt assignment.txt >"$data/grading/expected.csv"
grade --format sheet --rubric rubric.txt assignment.txt \
  >"$data/grading/expected.sheet.csv"
grade --feedback html assignment.txt >"$data/grading/expected.feedback.jsonl"
# results.json: the one answer lossy.txt, which fails lossless and
# preservation both, into a folder given.
results() {
  rm -rf "$scratch/results"
  (cd "$scratch/grading" && "$program" --grade "$@" --rubric rubric.txt \
    --out "$scratch/results" assignment.txt answers/lossy.txt \
    >/dev/null 2>&1) || [ $? -eq 2 ]
}
results --format gradescope --feedback markdown
cp "$scratch/results/results.json" "$data/grading/expected.gradescope.json"
results --format prairielearn
cp "$scratch/results/results.json" "$data/grading/expected.prairielearn.json"

echo "goldens rewritten from $program; review them with git diff"
