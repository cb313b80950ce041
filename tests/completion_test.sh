#!/bin/bash
# The bash completion, as bash calls it: sourced, then _lossless with the
# words of a command line typed so far. Its options must be the program's own,
# as --help lists them, and paths must complete to file names.
#
#   completion_test.sh <packaging/lossless.bash-completion> <lossless>

set -u
export LC_ALL=C
script=$1
program=$2
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$script" || { echo "FAIL: cannot source $script" >&2; exit 1; }
[[ $(complete -p lossless 2>/dev/null) == *"-F _lossless"* ]] ||
    fail "no completion registered for lossless"

# COMPREPLY for the words given, the last one the word being completed,
# sorted, one a line.
completed() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _lossless
    if ((${#COMPREPLY[@]})); then
        printf '%s\n' "${COMPREPLY[@]}" | sort
    fi
}

expect() {
    local want=$1
    shift
    local got
    got=$(completed "$@")
    [[ $got == "$want" ]] ||
        fail "completing [$*]: want [${want//$'\n'/ }], got [${got//$'\n'/ }]"
}

# Every option --help lists, by name and alias: its lines that begin with two
# blanks and a dash ("  -h, --help", "  --rubric FILE").
mapfile -t listed < <("$program" --help | sed -n 's/^  \(-[^ ,]*\)\(, \(-[^ ]*\)\)\{0,1\}.*/\1 \3/p' |
    tr ' ' '\n' | sed '/^$/d' | sort)
((${#listed[@]} >= 10)) || fail "--help lists only ${#listed[@]} options"
every=$(printf '%s\n' "${listed[@]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch -- in.txt rubric.txt -x.txt
mkdir folder

# The options, every one of them and no other.
expect "$every" lossless -
expect "$every" lossless --explain -
expect "--explain" lossless --ex
expect "--csv" lossless --grade --rubric rubric.txt --c
expect "--csv" lossless --grade --rubric = rubric.txt --c
# Paths: file and folder names; no options once a path or "--" was given.
expect "-x.txt
folder
in.txt
rubric.txt" lossless --explain ""
expect "in.txt" lossless --status i
expect "" lossless in.txt --ex
expect "-x.txt" lossless -- -
# Under --grade options come anywhere before "--".
expect "--csv" lossless --grade in.txt --c
expect "" lossless --grade in.txt -- --c
expect "" lossless in.txt --c
# --rubric's FILE, given apart or after "=" (bash splits the word there).
expect "rubric.txt" lossless --grade --rubric r
expect "-x.txt
folder
in.txt
rubric.txt" lossless --grade --rubric =
expect "rubric.txt" lossless --grade --rubric = r
# The names --format and --feedback take, apart or after "=".
expect "gradescope" lossless --grade --format g
expect "gradescope" lossless --grade --format = g
expect "csv" lossless --grade --format c
expect "html" lossless --grade --feedback h
expect "markdown" lossless --grade --feedback = m
# --files-from's FILE and --out's DIR are paths, and options follow them.
expect "in.txt" lossless --grade --files-from i
expect "folder" lossless --grade --out f
expect "--format" lossless --grade --out folder --fo
expect "--files-from" lossless --grade --files-from = in.txt --fi
# --max-input's SIZE: nothing to offer, then options again after it.
expect "" lossless --max-input ""
expect "" lossless --max-input = ""
expect "--explain" lossless --max-input 1M --ex
expect "--explain" lossless --max-input = 1M --ex

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "bash completion: every check passed"
