#!/usr/bin/env python3
"""For every input NAME.txt of a folder: `lossless --json` prints one object
that Python's json module reads, and it says what `lossless --explain` says:
the same verdict, components, tableaux, steps, end of the chase,
counterexample and preservation lines; and its sections, laid out as the
text lays them out, are the whole text: their lines, and their items too,
spelled and laid out as the text does it.

With a third argument, the example of that document (doc/json.md: the
```json block, for tests/data/outside.txt) is what the program prints.

Usage: json_check.py LOSSLESS DATA_FOLDER [DOC]
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile


def run(program, option, path, folder):
    """The output of one run; an input named mvd_* is read with --mvd."""
    options = ["--mvd", option] if path.name.startswith("mvd_") else [option]
    done = subprocess.run([program, *options, str(path),
                           str(folder / "report")],
                          capture_output=True, check=True)
    return done.stdout


def shown(name):
    return name if name else '""'


def words(line):
    return [w for w in line.split() if w != "|"]


def check(program, path, folder):
    """The first disagreement between the two outputs for `path`, or None."""
    try:
        e = json.loads(run(program, "--json", path, folder))
    except json.JSONDecodeError as error:
        return f"not JSON: {error}"
    text = run(program, "--explain", path, folder).decode("utf-8", "replace")
    lines = text.split("\n")
    if e.get("version") != 1:
        return "no version 1"
    if f"verdict: {e['verdict']}." not in lines:
        return "another verdict"
    if laid_out(e["sections"]) != text:
        return "the sections are not the text"
    if any(not isinstance(s.get("title"), str) or not s["title"]
           for s in e["sections"]):
        return "a section without a title"
    if items_laid_out(e["sections"]) != text:
        return "the sections' items are not the text"
    deps = [d["text"] for d in e["dependencies"]]
    for d in e["dependencies"]:
        spelled = ",".join(map(shown, d["lhs"])) + "->" + \
            ",".join(map(shown, d["rhs"]))
        if spelled != d["text"]:
            return f"dependency {d['text']} is not its sides"
    if not e["components"]:
        return None if "components: none" in text else "components missing"
    for r, c in enumerate(e["components"]):
        if f"{r + 1}  " + ",".join(map(shown, c["names"])) not in text:
            return f"component {r + 1} differs"
    if "multivalued" in e:
        return check_multivalued(e, text, lines)
    if e["tableaux"]:
        for title, rows in (("initial tableau:", e["initial"]),
                            ("final tableau:", e["final"])):
            at = lines.index(title)
            if words(lines[at + 1]) != words(" ".join(
                    map(shown, e["columns"]))):
                return f"{title} another header"
            for r, row in enumerate(rows):
                if words(lines[at + 2 + r]) != [str(r + 1)] + row:
                    return f"{title} row {r + 1} differs"
    elif "initial tableau: not shown" not in text:
        return "tableaux neither shown nor said to be omitted"
    chase = lines[lines.index("chase:") + 1:lines.index("final tableau:") - 1]
    if e["winner"] is not None and not e["steps"]:
        end = [f"  no step needed: row {e['winner'] + 1} is all distinguished"
               " from the start"]
    elif e["winner"] is not None:
        end = [f"  row {e['winner'] + 1} is now all distinguished, so the "
               "chase stops here"]
    else:
        end = [f"  pass {e['passes']}: no change"]
    steps = []
    for s in e["steps"]:
        d = e["dependencies"][s["dependency"]]
        i, j = s["rows"]
        line = (f"  pass {s['pass']}: {d['text']} rows {i + 1},{j + 1} agree "
                f"on {','.join(map(shown, d['lhs']))}: {s['from']} := "
                f"{s['to']}")
        if len(s["cells"]) > 1:
            line += f" in {len(s['cells'])} cells"
        steps.append(line)
    if chase != steps + end:
        return "another chase"
    x = e["counterexample"]
    if (x is None) != (e["verdict"] == "lossless"):
        return "a counterexample and a lossless verdict, or neither"
    if x is not None:
        method = "exact search" if x["method"] == "exact" else "greedily"
        if f"(found by {method}" not in text and \
                f"(found {method}" not in text:
            return "another search method"
        if e["tableaux"]:
            at = next(k for k, l in enumerate(lines) if "counterexample r" in l)
            for k, (r, row) in enumerate(zip(x["indices"], x["rows"])):
                if words(lines[at + 2 + k]) != [str(r + 1)] + row:
                    return "another counterexample"
    for p in e["preservation"]:
        want = f"  {deps[p['dependency']]}: " + (
            "preserved" if p["preserved"] else
            "not preserved: " + p["reason"])
        if want not in lines:
            return f"preservation of {deps[p['dependency']]} differs"
        if p["text"] != want[2:]:
            return f"preservation text of {deps[p['dependency']]} differs"
        if deps[p["dependency"]] + p["outcome"] != p["text"]:
            return f"preservation outcome of {deps[p['dependency']]} differs"
    if [f"  {s['text']}" for s in e["steps"]] != steps:
        return "another step text"
    return None


def check_multivalued(e, text, lines):
    """The same for a file read with --mvd: the chase with multivalued
    dependencies, where it stopped, its winner or counterexample, and 4NF."""
    v = e["multivalued"]
    if e["steps"] or e["final"] or e["winner"] is not None or \
            e["counterexample"] is not None:
        return "the functional chase's members are not empty"
    at = lines.index("chase with multivalued dependencies:")
    for k, d in enumerate(v["dependencies"]):
        spelled = ",".join(map(shown, d["lhs"])) + "->>" + \
            ",".join(map(shown, d["rhs"]))
        if lines[at + 1 + k] != f"  {spelled} (line {d['line']})":
            return f"multivalued dependency {spelled} differs"
    at += 1 + len(v["dependencies"])
    # The join dependencies the chase uses, each "*(A,B; B,C) (line N)",
    # then the rule of X->>Y when there are such dependencies, and that of a
    # join when the chase uses one, two lines each.
    joins = [j for j in v.get("joins", []) if j["full"]]
    for k, j in enumerate(joins):
        spelled = "*(" + "; ".join(",".join(map(shown, p))
                                   for p in j["parts"]) + ")"
        if lines[at + k] != f"  {spelled} (line {j['line']})":
            return f"join dependency {spelled} differs"
    at += len(joins) + (2 if v["dependencies"] else 0) + (2 if joins else 0)
    shown_steps = [f"  {s['text']}" for s in v["steps"]]
    if lines[at:at + len(shown_steps)] != shown_steps:
        return "another multivalued chase"
    left = v["taken"] - len(v["steps"])
    if (left > 0) != any(f"{left} are left out" in l for l in lines):
        return "the steps left out are not counted"
    if v["final"]:
        at = lines.index(
            "final tableau, its rows numbered as the chase made them:")
        for k, (label, row) in enumerate(zip(v["labels"], v["final"])):
            if words(lines[at + 2 + k]) != [str(label)] + row:
                return f"final row {label} differs"
    if (v["winner"] is not None) != (e["verdict"] == "lossless"):
        return "a winner and a lossy verdict, or neither"
    if v["winner"] is not None and f"row {v['winner']}." not in lines:
        return "another winner"
    x = v["counterexample"]
    if (x is None) != (e["verdict"] == "lossless"):
        return "a counterexample and a lossless verdict, or neither"
    if x is not None and v["final"]:
        at = next(k for k, l in enumerate(lines) if "counterexample r" in l)
        for k, (label, row) in enumerate(zip(x["labels"], x["rows"])):
            if words(lines[at + 2 + k]) != [str(label)] + row:
                return "another counterexample"
    for r, f in enumerate(v["components"]):
        holding = "; ".join(",".join(map(shown, d["lhs"])) + "->>" +
                            ",".join(map(shown, d["rhs"]))
                            for d in f["holding"][:100])
        if holding and not any(
                l.startswith(f"  multivalued dependencies that hold: "
                             f"{holding}") for l in lines):
            return f"the dependencies holding in component {r + 1} differ"
    deps = e["dependencies"]
    lost = v["decomposition"]["lost"]
    if lost:
        at = next(k for k, l in enumerate(lines)
                  if l.endswith("it does not preserve:"))
        if lines[at + 1:at + 1 + len(lost)] != [
                f"  {deps[d]['text']}" for d in lost]:
            return "the 4NF decomposition loses other dependencies"
    return None


def width(text):
    """Characters of UTF-8 text, as a terminal lays them out."""
    return len(text.encode("utf-8", "surrogateescape").decode("utf-8",
                                                              "replace"))


def table(t):
    """The lines of a table of the sections, laid out as the text does."""
    header, rows, labels = t["header"], t["rows"], t["labels"]
    widths = [max([width(header[c])] + [width(r[c]) for r in rows])
              for c in range(len(header))]
    lw = max([len(label) for label in labels], default=0)
    out = []
    for label, row in [("", header)] + list(zip(labels + [""] * len(rows),
                                                rows)):
        line = "  " + label.rjust(lw) + ("  " if lw else "")
        for c, cell in enumerate(row):
            if c > 0:
                line += " | " if c == t["inside"] else "  "
            line += cell + " " * (widths[c] - width(cell))
        out.append(line.rstrip(" "))
    return out


def laid_out(sections):
    """The text of --explain rebuilt from the JSON's sections alone."""
    out = []
    for k, s in enumerate(sections):
        if k > 0:
            out.append("")
        for line in s["lines"]:
            out += [line] if isinstance(line, str) else table(line)
    return "\n".join(out) + "\n"


def escaped(text):
    """A line of a file as the text shows it (spelling.h `escaped`): control
    bytes as \\xNN, characters that reorder text as \\u{NNNN}, a backslash
    doubled. JSON gives a byte that is not UTF-8 as the four characters
    \\xNN already (NN from 80 up), which stay."""
    reorder = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,
               0x2068, 0x2069, 0x200E, 0x200F, 0x061C}
    out = ""
    k = 0
    while k < len(text):
        c = text[k]
        if c == "\\" and re.match(r"x[89a-f][0-9a-f]", text[k + 1:k + 4]):
            out += text[k:k + 4]
            k += 4
            continue
        if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F:
            out += f"\\x{ord(c):02x}"
        elif ord(c) in reorder:
            out += f"\\u{{{ord(c):04x}}}"
        elif c == "\\":
            out += "\\\\"
        else:
            out += c
        k += 1
    return out


def spelled(spans, indent):
    """A sentence's runs as the text prints them: a name as shown, a break
    as a newline and the indentation of its item."""
    out = ""
    for s in spans:
        if "text" in s:
            out += s["text"]
        elif "name" in s:
            out += shown(s["name"])
        elif s.get("break") is True:
            out += "\n" + indent
        else:
            raise ValueError(f"a span of no kind: {s}")
    return out


def items_laid_out(sections):
    """The text of --explain rebuilt from the sections' items alone."""
    out = []
    for k, s in enumerate(sections):
        if k > 0:
            out.append("")
        items = s["items"]
        for j, item in enumerate(items):
            lead = "  " * item["depth"]
            if item["kind"] == "table":
                header = [shown(h) for h in item["header"]]
                out += table(dict(item, header=header))
                continue
            if item["kind"] == "file":
                text = lead + escaped(item["text"])
                if item["shown"] != escaped(item["text"]):
                    raise ValueError(f"a file line shown otherwise: {item}")
            else:
                text = lead + spelled(item["spans"], lead)
            if "label" in item:
                # Labels are right-aligned in their run of labelled entries.
                first = j
                while first > 0 and "label" in items[first - 1]:
                    first -= 1
                last = j
                while last + 1 < len(items) and "label" in items[last + 1]:
                    last += 1
                wide = max(len(x["label"]) for x in items[first:last + 1])
                text = lead + item["label"].rjust(wide) + "  " + \
                    text[len(lead):]
            out += [line.rstrip(" ") for line in text.split("\n")]
    return "\n".join(out) + "\n"


def main():
    program, data = sys.argv[1], pathlib.Path(sys.argv[2])
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        examples = data.parent.parent / "examples"
        for path in sorted([*data.glob("*.txt"), *examples.glob("*.txt")]):
            what = check(program, path, pathlib.Path(scratch))
            if what:
                print(f"{path.name}: {what}")
                failures += 1
        if len(sys.argv) > 3:
            doc = pathlib.Path(sys.argv[3]).read_text(encoding="utf-8")
            example = doc.split("```json\n")[1].split("```")[0]
            printed = run(program, "--json", data / "outside.txt",
                          pathlib.Path(scratch))
            if json.loads(example) != json.loads(printed):
                print(f"{sys.argv[3]}: the example is not what is printed")
                failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
