#!/usr/bin/env python3
"""The grading formats against the fields each platform documents: the
goldens of tests/data/grading and the program's own output for every answer
there (an absent one included) hold Gradescope's and PrairieLearn's
results.json fields with their types, and the grade sheet the columns a
Moodle or Canvas import maps. Then the teacher's loop: --files-from reads
the same answers as the arguments, and a run killed part-way leaves only
whole lines.

Usage: grading_formats_check.py LOSSLESS DATA_FOLDER
"""
import csv
import io
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time

FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)


def is_number(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool)


GRADESCOPE_FORMATS = {"text", "html", "simple_format", "md", "ansi"}
GRADESCOPE_VISIBILITY = {"hidden", "after_due_date", "after_published",
                         "visible"}


def gradescope(doc, where):
    """Gradescope's results.json: score, output, tests[] with name, score,
    max_score, status, output, output_format and visibility."""
    check(is_number(doc.get("score")), f"{where}: score is no number")
    check(isinstance(doc.get("output"), str), f"{where}: output is no text")
    check(doc.get("output_format") in GRADESCOPE_FORMATS,
          f"{where}: output_format {doc.get('output_format')!r}")
    check(doc.get("visibility") in GRADESCOPE_VISIBILITY,
          f"{where}: visibility {doc.get('visibility')!r}")
    tests = doc.get("tests")
    check(isinstance(tests, list) and tests, f"{where}: no tests")
    total = 0
    for t in tests or []:
        name = t.get("name")
        check(isinstance(name, str) and name, f"{where}: a test has no name")
        for key in ("score", "max_score"):
            check(is_number(t.get(key)), f"{where}: {name}: {key}")
        check(t.get("status") in {"passed", "failed"},
              f"{where}: {name}: status {t.get('status')!r}")
        check(isinstance(t.get("output"), str), f"{where}: {name}: output")
        check(t.get("output_format") in GRADESCOPE_FORMATS,
              f"{where}: {name}: output_format")
        check(t.get("visibility") in GRADESCOPE_VISIBILITY,
              f"{where}: {name}: visibility")
        if is_number(t.get("score")) and is_number(t.get("max_score")):
            check(0 <= t["score"] <= t["max_score"],
                  f"{where}: {name}: score out of range")
            check((t["status"] == "passed") == (t["score"] == t["max_score"])
                  or t["max_score"] == 0,
                  f"{where}: {name}: status and score disagree")
            total += t["score"]
    check(doc.get("score") == total,
          f"{where}: score {doc.get('score')} is not its tests' {total}")


def prairielearn(doc, where):
    """PrairieLearn's results.json: gradable, score in [0, 1], message,
    tests[] with name, points, max_points and message."""
    check(isinstance(doc.get("gradable"), bool), f"{where}: gradable")
    score = doc.get("score")
    check(is_number(score) and 0 <= score <= 1, f"{where}: score {score!r}")
    check(isinstance(doc.get("message"), str), f"{where}: message")
    tests = doc.get("tests")
    check(isinstance(tests, list), f"{where}: tests is no list")
    got = of = 0
    for t in tests or []:
        name = t.get("name")
        check(isinstance(name, str) and name, f"{where}: a test has no name")
        for key in ("points", "max_points"):
            check(is_number(t.get(key)), f"{where}: {name}: {key}")
        check(isinstance(t.get("message"), str), f"{where}: {name}: message")
        if is_number(t.get("points")) and is_number(t.get("max_points")):
            check(0 <= t["points"] <= t["max_points"],
                  f"{where}: {name}: points out of range")
            got += t["points"]
            of += t["max_points"]
    if doc.get("gradable"):
        check(of > 0 and abs(score - got / of) < 1e-12,
              f"{where}: score {score} is not {got}/{of}")
    else:
        check(score == 0 and not tests, f"{where}: not gradable, yet scored")


SHEET_HEADER = ["identifier", "grade", "maximum grade", "feedback", "file"]


def sheet(raw, where):
    """The grade sheet: a byte order mark, then the header and a row of five
    cells per answer: the identifier is the file's stem, the grade a whole
    number within the maximum."""
    check(raw.startswith(b"\xef\xbb\xbf"), f"{where}: no byte order mark")
    rows = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline="")))
    check(rows and rows[0] == SHEET_HEADER, f"{where}: header {rows[:1]}")
    for row in rows[1:]:
        check(len(row) == 5, f"{where}: row of {len(row)} cells: {row}")
        if len(row) != 5:
            continue
        ident, grade, most, feedback, file = row
        check(ident == pathlib.PurePosixPath(file).stem,
              f"{where}: identifier {ident!r} for {file!r}")
        check(grade.isdigit() and most.isdigit() and int(grade) <= int(most),
              f"{where}: grade {grade!r} of {most!r}")
        check(feedback.strip() != "", f"{where}: {file}: no feedback")
    return len(rows) - 1


def answers_of(folder):
    return sorted(str(p.relative_to(folder))
                  for p in (folder / "answers").iterdir()) + [
                      "answers/absent.txt"]


def run(program, args, cwd, **kw):
    return subprocess.run([program, *args], cwd=cwd, capture_output=True,
                          **kw)


def main():
    program, data = sys.argv[1], pathlib.Path(sys.argv[2]) / "grading"
    answers = answers_of(data)

    # The goldens hold their platforms' fields.
    gradescope(json.loads((data / "expected.gradescope.json").read_text()),
               "expected.gradescope.json")
    prairielearn(json.loads((data / "expected.prairielearn.json").read_text()),
                 "expected.prairielearn.json")
    check(sheet((data / "expected.sheet.csv").read_bytes(),
                "expected.sheet.csv") == len(answers),
          "expected.sheet.csv: not a row per answer")

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        # Every answer, the absent one too, into a folder of results each.
        for fmt, judge in (("gradescope", gradescope),
                           ("prairielearn", prairielearn)):
            out = tmp / fmt
            done = run(program, ["--grade", "--format", fmt, "--rubric",
                                 "rubric.txt", "--out", str(out),
                                 "assignment.txt", *answers], data)
            check(done.returncode == 2, f"{fmt}: status {done.returncode}")
            written = done.stdout.decode().splitlines()
            check(len(written) == len(answers),
                  f"{fmt}: {len(written)} paths for {len(answers)} answers")
            for path, answer in zip(written, answers):
                p = pathlib.Path(path)
                check(p.parent.name == pathlib.PurePosixPath(answer).stem,
                      f"{fmt}: {answer} written to {path}")
                judge(json.loads(p.read_text()), f"{fmt} {answer}")
            absent = json.loads(
                (out / "absent" / "results.json").read_text())
            if fmt == "prairielearn":
                check(absent["gradable"] is False,
                      "an absent answer is gradable")

        # --files-from, from a file and from standard input, grades what
        # the arguments grade, in the same bytes.
        listed = tmp / "list.txt"
        listed.write_text("".join(a + "\n" for a in answers) + "\n")
        direct = run(program, ["--grade", "assignment.txt", *answers], data)
        from_file = run(program, ["--grade", "--files-from", str(listed),
                                  "assignment.txt"], data)
        from_stdin = run(program, ["--grade", "assignment.txt",
                                   "--files-from", "-"], data,
                         input=listed.read_bytes())
        for name, got in (("a file", from_file), ("standard input",
                                                   from_stdin)):
            check(got.stdout == direct.stdout and got.stderr == direct.stderr
                  and got.returncode == direct.returncode,
                  f"--files-from {name} grades otherwise than the arguments")

        # A run killed part-way keeps whole lines only.
        many = tmp / "many"
        many.mkdir()
        (many / "assignment.txt").write_bytes(
            (data / "assignment.txt").read_bytes())
        names = []
        source = [(data / a).read_bytes() for a in answers[:-1]]
        for k in range(20000):
            name = f"a{k:05}.txt"
            (many / name).write_bytes(source[k % len(source)])
            names.append(name)
        (many / "list.txt").write_text("".join(n + "\n" for n in names))
        with open(tmp / "out.jsonl", "wb") as sink:
            child = subprocess.Popen(
                [program, "--grade", "--files-from", "list.txt",
                 "assignment.txt"], cwd=many, stdout=sink,
                stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 60
            while (time.monotonic() < deadline and child.poll() is None and
                   (tmp / "out.jsonl").stat().st_size < 100_000):
                time.sleep(0.01)
            stopped = child.poll() is None
            child.send_signal(signal.SIGKILL)
            child.wait()
        raw = (tmp / "out.jsonl").read_bytes()
        check(stopped, "the run ended before it could be stopped")
        check(raw.endswith(b"\n"), "a killed run left a line cut short")
        lines = raw.decode().splitlines()
        check(0 < len(lines) < len(names),
              f"a killed run kept {len(lines)} of {len(names)} lines")
        for k, line in enumerate(lines):
            got = json.loads(line)
            check(got["file"] == names[k], f"line {k + 1} is {got['file']}")

    for f in FAILURES:
        print("FAIL:", f, file=sys.stderr)
    if FAILURES:
        sys.exit(1)
    print("grading formats: every check passed")


if __name__ == "__main__":
    main()
