#!/usr/bin/env python3
"""Runs every example of README.md, docs/, the man pages and the playground's cheat sheet.

usage: docs_examples_test.py RELALG RELALG_CHECK

An example is a fenced block (in a man page, an .nf/.fi block) right after a marker that names
what it shows. In Markdown the marker is an HTML comment on the line before the fence, in a man
page a comment line (.\\" example: ...) before .nf:

  input NAME [over FILE]   an input shown as correct: relalg-check gives no finding on it
  slip NAME [over FILE]    an input with a slip: relalg-check gives at least one finding on it
  file NAME [over FILE]    a file that later examples use (a model answer, a report)
  run                      a terminal session: each "$ " line is a command, run by sh in the
                           page's folder with relalg and relalg-check the programs under test;
                           the lines up to the next "$ " are exactly what it writes to standard
                           output and standard error, as a terminal shows them (a last line
                           without a line end is shown as a line)
  findings [over FILE]     relalg-check's findings for one or more files, one after the other;
                           each file is run, and must give exactly its lines. A file not written
                           before on the page is its query (the line under its first finding on
                           line 1) over FILE's tables.

NAME is written into a folder of the page's own, so one page's examples can use another's files.
"over FILE" makes the block the query line only; the file's tables are those of FILE (from its
second line on), FILE being a file of the repository or one the page wrote before.

A fenced block without a marker that looks like an example (findings, or a "$ relalg" command)
fails the test: no example goes unchecked. The cheat sheet (web/editor/language.js) is checked
item by item over small tables: none of its examples gives a finding. And docs/building.md's
table of parts names the parts of tools/install-deps.
"""

import os
import re
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MARKDOWN_MARKER = re.compile(r"^<!-- (input|slip|file|run|findings)( [^>]*)? -->$")
MAN_MARKER = re.compile(r'^\.\\" example: (input|slip|file|run|findings)( .*)?$')
FINDING_LINE = re.compile(r"^([^\s:]+):(\d+):(\d+): (error|warning|note): .*\[[a-z-]+\]$")
CHEAT_SHEET_FIXTURE = (
    "\n"
    "R(a int, b int)\n1,2\n2,3\n\n"
    "S(a int, b int)\n2,3\n4,5\n\n"
    "Student(id int, name char(20), city char(12))\n1,'Kiss Anna','Szeged'\n2,'Nagy Bence','Budapest'\n"
)

failures = []


def fail(where, message):
    failures.append(f"{where}: {message}")


def markdown_blocks(text):
    """(line number, marker kind, marker argument, block lines) of every fenced block."""
    lines = text.split("\n")
    at = 0
    while at < len(lines):
        if not lines[at].startswith("```"):
            at += 1
            continue
        start = at
        end = start + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        marker = MARKDOWN_MARKER.match(lines[start - 1]) if start > 0 else None
        kind, argument = (marker.group(1), (marker.group(2) or "").strip()) if marker else (None, "")
        yield start + 1, kind, argument, lines[start + 1:end]
        at = end + 1


def unescape_troff(line):
    return line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\").replace("\\&", "")


def man_blocks(text):
    lines = text.split("\n")
    for at, line in enumerate(lines):
        if line != ".nf":
            continue
        end = lines.index(".fi", at)
        marker = MAN_MARKER.match(lines[at - 1]) if at > 0 else None
        kind, argument = (marker.group(1), (marker.group(2) or "").strip()) if marker else (None, "")
        yield at + 1, kind, argument, [unescape_troff(l) for l in lines[at + 1:end]]


class Page:
    """One page's folder, its programs and the files its examples wrote."""

    def __init__(self, name, relalg, check, root):
        self.name = name
        self.folder = os.path.join(root, re.sub(r"[^A-Za-z0-9]", "_", name))
        os.makedirs(self.folder)
        self.env = dict(os.environ, PATH=os.path.dirname(relalg) + os.pathsep + os.environ["PATH"])
        self.relalg = relalg
        self.check = check

    def tables_of(self, over):
        for folder in (self.folder, SOURCE):
            path = os.path.join(folder, over)
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as f:
                    return f.read().split("\n", 1)[1]
        raise FileNotFoundError(over)

    def write(self, name, content):
        with open(os.path.join(self.folder, name), "w", encoding="utf-8") as f:
            f.write(content)

    def run_check(self, name):
        done = subprocess.run([self.check, name], cwd=self.folder, capture_output=True, text=True)
        return done.returncode, done.stdout

    def sh(self, command):
        done = subprocess.run(["sh", "-c", command], cwd=self.folder, env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return done.stdout


def file_content(page, argument, block):
    words = argument.split()
    if len(words) == 3 and words[1] == "over":
        return words[0], block[0] + "\n" + page.tables_of(words[2])
    if len(words) != 1:
        raise ValueError(f"a file marker needs NAME [over FILE], not '{argument}'")
    return words[0], "\n".join(block) + "\n"


def as_lines(output):
    return output[:-1].split("\n") if output.endswith("\n") else output.split("\n")


def check_file_block(page, where, kind, argument, block):
    name, content = file_content(page, argument, block)
    page.write(name, content)
    if kind == "file":
        return
    status, output = page.run_check(name)
    if kind == "input" and (status != 0 or output):
        fail(where, f"{name} is shown as correct, but relalg-check says (status {status}):\n{output}")
    if kind == "slip" and status == 0:
        fail(where, f"{name} is shown as a slip, but relalg-check finds nothing in it")


def check_run_block(page, where, block):
    commands = [i for i, line in enumerate(block) if line.startswith("$ ")]
    if not commands or commands[0] != 0:
        fail(where, "a run block must begin with a '$ ' command")
        return
    for n, at in enumerate(commands):
        end = commands[n + 1] if n + 1 < len(commands) else len(block)
        expected = block[at + 1:end]
        got = as_lines(page.sh(block[at][2:]))
        if got == [""] and not expected:
            got = []
        if got != expected:
            fail(where, f"'{block[at]}' writes:\n" + "\n".join(got) +
                 "\n-- but the page shows:\n" + "\n".join(expected))


def check_findings_block(page, where, argument, block):
    words = argument.split()
    over = words[1] if len(words) == 2 and words[0] == "over" else None
    if argument and not over:
        fail(where, f"a findings marker takes 'over FILE', not '{argument}'")
        return
    shown = {}  # file name -> its lines, in the order first shown
    for line in block:
        finding = FINDING_LINE.match(line)
        name = finding.group(1) if finding else None
        if name and (not shown or name != list(shown)[-1]):
            if name in shown:
                fail(where, f"{name} is shown in two places of one block")
            shown[name] = []
        if not shown:
            fail(where, f"a findings block must begin with a finding, not '{line}'")
            return
        shown[list(shown)[-1]].append(line)
    for name, lines in shown.items():
        if not os.path.exists(os.path.join(page.folder, name)):
            queries = [lines[i + 1] for i, line in enumerate(lines)
                       if FINDING_LINE.match(line) and FINDING_LINE.match(line).group(2) == "1"]
            if not queries or not over:
                fail(where, f"{name} was not written before, and no query over a file is shown")
                continue
            page.write(name, queries[0] + "\n" + page.tables_of(over))
        status, output = page.run_check(name)
        if status == 0 or as_lines(output) != lines:
            fail(where, f"relalg-check {name} says (status {status}):\n{output}"
                 "-- but the page shows:\n" + "\n".join(lines))


def looks_like_an_example(block):
    return any(FINDING_LINE.match(line) or line.startswith("$ relalg") for line in block)


def check_page(page, blocks):
    count = 0
    for line, kind, argument, block in blocks:
        where = f"{page.name}:{line}"
        if kind is None:
            if looks_like_an_example(block):
                fail(where, "an example without a marker: say what it shows (see this test)")
            continue
        count += 1
        try:
            if kind in ("input", "slip", "file"):
                check_file_block(page, where, kind, argument, block)
            elif kind == "run":
                check_run_block(page, where, block)
            else:
                check_findings_block(page, where, argument, block)
        except (ValueError, FileNotFoundError) as error:
            fail(where, str(error))
    return count


JS_STRING = r"'(?:[^'\\]|\\.)*'|\"(?:[^\"\\]|\\.)*\""


def js_string(literal):
    body = literal[1:-1]
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), body)


def cheat_sheet_items():
    """(group, example) of every item of the cheat sheet in web/editor/language.js."""
    with open(os.path.join(SOURCE, "web/editor/language.js"), encoding="utf-8") as f:
        text = f.read()
    sheet = text[text.index("export const kCheatSheet"):]
    sheet = sheet[:sheet.index("\n];")]
    items = []
    for group in re.finditer(r"\{group: (" + JS_STRING + r"), items: \[(.*?)\]\},", sheet, re.S):
        for item in re.finditer(r"\[\s*(" + JS_STRING + r")\s*,\s*(" + JS_STRING + r")", group.group(2)):
            items.append((js_string(group.group(1)), js_string(item.group(1)),
                          js_string(item.group(2))))
    return items


def check_cheat_sheet(page):
    """Operators run over R, S and Student, conditions as a selection from R; the input file's
    items as a whole file, a header line and a row line of it. The examples in an item's meaning
    (EQ(name,'Ann')) are conditions too, selected from Student."""
    items = cheat_sheet_items()
    if len(items) < 10:
        fail("web/editor/language.js", f"only {len(items)} cheat sheet items were found")
    header = None
    for n, (group, example, meaning) in enumerate(items):
        inputs = []
        if group == "Operators":
            inputs.append(example + "\n" + CHEAT_SHEET_FIXTURE)
        elif group == "Conditions":
            inputs.append(f"select(R, {example})\n" + CHEAT_SHEET_FIXTURE)
        elif "\n" in example:
            inputs.append(example)
        elif "(" in example:
            header = example
            inputs.append(example.split("(")[0] + "\n\n" + example + "\n")
        else:
            inputs.append(header.split("(")[0] + "\n\n" + header + "\n" + example + "\n")
        for condition in re.findall(r"\b(?:EQ|NEQ|LT|LTE|GT|GTE)\([^()]*\)", meaning):
            inputs.append(f"select(Student, {condition})\n" + CHEAT_SHEET_FIXTURE)
        for i, content in enumerate(inputs):
            name = f"cheat{n}_{i}.txt"
            page.write(name, content)
            status, output = page.run_check(name)
            if status != 0 or output:
                fail("web/editor/language.js", f"the cheat sheet's '{example}' ({content.splitlines()[0]}) "
                     f"gets (status {status}):\n{output}")
    return len(items)


def check_install_parts():
    """docs/building.md's table of parts names the parts tools/install-deps knows, and each lists
    its packages."""
    script = os.path.join(SOURCE, "tools/install-deps")
    with open(script, encoding="utf-8") as f:
        parts = re.search(r"^kParts=\((.*)\)$", f.read(), re.M).group(1).split()
    with open(os.path.join(SOURCE, "docs/building.md"), encoding="utf-8") as f:
        page = f.read()
    section = page[page.index("## What each part needs"):]
    section = section[:section.index("\n## ")]
    shown = re.findall(r"^\| `([a-z-]+)` \|", section, re.M)
    if shown != parts:
        fail("docs/building.md", f"the table of parts shows {shown}, tools/install-deps has {parts}")
    for part in parts:
        listed = subprocess.run([script, "--list", part], capture_output=True, text=True)
        if listed.returncode != 0 or not listed.stdout.split():
            fail("tools/install-deps", f"--list {part} gives status {listed.returncode}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    relalg, check = (os.path.abspath(p) for p in sys.argv[1:])
    pages = ["README.md"] + sorted(os.path.join("docs", name)
                                   for name in os.listdir(os.path.join(SOURCE, "docs"))
                                   if name.endswith(".md"))
    with tempfile.TemporaryDirectory() as root:
        bin_folder = os.path.join(root, "bin")
        os.makedirs(bin_folder)
        os.symlink(relalg, os.path.join(bin_folder, "relalg"))
        os.symlink(check, os.path.join(bin_folder, "relalg-check"))
        relalg, check = os.path.join(bin_folder, "relalg"), os.path.join(bin_folder, "relalg-check")
        counts = {}
        for name in pages:
            with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
                counts[name] = check_page(Page(name, relalg, check, root), markdown_blocks(f.read()))
        for name in ("man/relalg.1", "man/relalg-check.1"):
            with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
                counts[name] = check_page(Page(name, relalg, check, root), man_blocks(f.read()))
        counts["cheat sheet"] = check_cheat_sheet(Page("cheat sheet", relalg, check, root))
    check_install_parts()
    for name, count in counts.items():
        print(f"{name}: {count} examples")
    # README shows a first query and a slip, and the manual shows every kind of example.
    if counts["README.md"] < 3:
        fail("README.md", "the front page shows fewer than 3 checked examples")
    for failure in failures:
        print("FAILED " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
