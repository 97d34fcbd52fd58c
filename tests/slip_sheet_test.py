#!/usr/bin/env python3
"""The project's own sheet of slips, run as a student would use the checker.

Usage: slip_sheet_test.py RELALG RELALG_CHECK [SHEET_DIR]

For every slip of tests/slips/ (queries.txt over tables.txt, and the whole files of files/), it
runs relalg-check --format=sarif, applies the first fix of the document the way a SARIF consumer
does (the replacements of that fix, columns counted in code points), runs relalg on the result
and compares the result table with the one of the query or file the student meant. Each slip
ends as "repaired", "no fix" or "wrong"; the figures are printed per kind.

It fails when a slip draws no finding (relalg-check exits 0), when a first fix is wrong (the
mended input fails in relalg, or gives other rows than the meant one), when a meant query or
file draws any finding (a false alarm), or when a meant input does not run. "No fix" is a
figure, not a failure.
"""

import collections
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


class Slip:
    def __init__(self, kind, name, text, meant):
        self.kind = kind
        self.name = name  # where the slip is written, for messages
        self.text = text  # the whole input file, bytes
        self.meant = meant  # the whole meant input file, bytes


def read_query_sheet(sheet_dir, sheet):
    """The slips of `sheet` (queries.txt), each made a whole input over tables.txt."""
    with open(os.path.join(sheet_dir, "tables.txt"), "rb") as f:
        tables = f.read()

    def whole(query):
        return query + b"\n\n" + tables

    slips, meant_queries = [], []
    meant = None
    with open(os.path.join(sheet_dir, sheet), "rb") as f:
        lines = f.read().split(b"\n")
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.startswith(b"#"):
            continue
        kind, sep, query = line.partition(b": ")
        if not sep:
            raise SystemExit(f"{sheet}:{number}: expected 'kind: query'")
        where = f"{sheet}:{number}"
        if kind == b"meant":
            meant = (where, whole(query))
            meant_queries.append(meant)
            continue
        if meant is None:
            raise SystemExit(f"{where}: a slip before any 'meant:' line")
        if query == meant[1][: -len(tables) - 2]:
            raise SystemExit(f"{where}: the slip is the meant query itself")
        slips.append(Slip(kind.decode(), where, whole(query), meant[1]))
    return slips, meant_queries


def read_file_sheet(sheet_dir):
    """The whole-file slips: files/KIND_NAME.txt, meant as files/KIND_NAME.meant.txt."""
    folder = os.path.join(sheet_dir, "files")
    slips, meant_files = [], []
    if not os.path.isdir(folder):
        return slips, meant_files
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt") or name.endswith(".meant.txt"):
            continue
        meant_name = name[: -len(".txt")] + ".meant.txt"
        with open(os.path.join(folder, name), "rb") as f:
            text = f.read()
        with open(os.path.join(folder, meant_name), "rb") as f:
            meant = f.read()
        kind = "file " + name.split("_", 1)[0]
        slips.append(Slip(kind, "files/" + name, text, meant))
        meant_files.append(("files/" + meant_name, meant))
    return slips, meant_files


def byte_offset(line, column):
    """The byte of `line` at SARIF's 1-based code-point column (bytes that continue a UTF-8
    sequence add no column; past the end, every byte counts one)."""
    points = 1
    for i, byte in enumerate(line):
        if points == column and (byte & 0xC0) != 0x80:
            return i
        if (byte & 0xC0) != 0x80:
            points += 1
    return len(line) + (column - points)


def apply_fix(text, fix):
    """`text` with every replacement of one SARIF fix applied, the last first."""
    lines = text.split(b"\n")
    edits = []
    for change in fix["artifactChanges"]:
        for replacement in change["replacements"]:
            region = replacement["deletedRegion"]
            line = region["startLine"] - 1
            start = byte_offset(lines[line], region["startColumn"])
            end = byte_offset(lines[line], region["endColumn"])
            edits.append((line, start, end, replacement["insertedContent"]["text"].encode()))
    for line, start, end, inserted in sorted(edits, reverse=True):
        lines[line] = lines[line][:start] + inserted + lines[line][end:]
    return b"\n".join(lines)


class Tools:
    def __init__(self, relalg, check, work):
        self.relalg = relalg
        self.check_binary = check
        self.work = work
        self.counter = 0

    def _file(self, text):
        self.counter += 1
        path = os.path.join(self.work, f"input{self.counter}.txt")
        with open(path, "wb") as f:
            f.write(text)
        return path

    def result(self, text):
        """relalg's result table for `text`, or None when relalg fails."""
        path = self._file(text)
        report = path + ".report"
        run = subprocess.run([self.relalg, path, report], capture_output=True, timeout=60)
        if run.returncode != 0 or not os.path.exists(report):
            return None
        with open(report, "rb") as f:
            blocks = f.read().rstrip(b"\n").split(b"\n\n")
        return blocks[-1]

    def check(self, text):
        """relalg-check's exit status and SARIF document for `text`."""
        path = self._file(text)
        run = subprocess.run([self.check_binary, "--format=sarif", path],
                             capture_output=True, timeout=60)
        return run.returncode, json.loads(run.stdout)


def first_fix(sarif):
    for result in sarif["runs"][0]["results"]:
        if result.get("fixes"):
            return result
    return None


def judge(tools, slip):
    """(outcome, explanation) for one slip."""
    meant_rows = tools.result(slip.meant)
    if meant_rows is None:
        return "broken", "the meant input does not run in relalg"
    status, sarif = tools.check(slip.text)
    if status == 0:
        return "unnamed", "relalg-check finds nothing"
    finding = first_fix(sarif)
    if finding is None:
        return "no fix", ""
    fix = finding["fixes"][0]
    mended = apply_fix(slip.text, fix)
    rows = tools.result(mended)
    first_line = mended.split(b"\n")[0].decode(errors="replace")
    explain = f"[{finding['ruleId']}] {fix['description']['text']}\n    mended: {first_line}\n"
    if rows is None:
        return "wrong", explain + "    relalg fails on the mended input"
    if rows != meant_rows:
        return "wrong", explain + ("    gives:\n      " +
                                   rows.decode(errors="replace").replace("\n", "\n      ") +
                                   "\n    meant:\n      " +
                                   meant_rows.decode(errors="replace").replace("\n", "\n      "))
    return "repaired", ""



def false_alarm(tools, meant):
    where, text = meant
    if tools.result(text) is None:
        return f"{where}: the meant input does not run in relalg"
    status, sarif = tools.check(text)
    if status != 0:
        found = "; ".join(r["ruleId"] for r in sarif["runs"][0]["results"])
        return f"{where}: a correct input draws a finding ({found})"
    return None


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    relalg, check = sys.argv[1], sys.argv[2]
    sheet_dir = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "slips")
    query_slips, meant_queries = read_query_sheet(sheet_dir, "queries.txt")
    file_slips, meant_files = read_file_sheet(sheet_dir)
    unnamed_slips, unnamed_meant = read_query_sheet(sheet_dir, "unnamed.txt")
    slips = query_slips + file_slips
    meants = meant_queries + meant_files + unnamed_meant

    failures = []
    figures = collections.defaultdict(collections.Counter)
    with tempfile.TemporaryDirectory() as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        tools = Tools(relalg, check, work)
        alarms = list(pool.map(lambda m: false_alarm(tools, m), meants))
        outcomes = list(pool.map(lambda s: judge(tools, s), slips))
        unnamed_outcomes = list(pool.map(lambda s: judge(tools, s), unnamed_slips))
    failures += [alarm for alarm in alarms if alarm]
    for slip, (outcome, explain) in zip(slips, outcomes):
        if outcome in ("repaired", "no fix", "wrong"):
            figures[slip.kind][outcome] += 1
        if outcome != "repaired" and outcome != "no fix":
            query = slip.text.split(b"\n")[0].decode(errors="replace")
            failures.append(f"{slip.name} ({slip.kind}): {outcome}: {query}\n    {explain}")

    total = collections.Counter()
    print(f"{'kind':<20} {'repaired':>9} {'no fix':>7} {'wrong':>6}")
    for kind in sorted(figures):
        counts = figures[kind]
        total.update(counts)
        print(f"{kind:<20} {counts['repaired']:>9} {counts['no fix']:>7} {counts['wrong']:>6}")
    print(f"{'all':<20} {total['repaired']:>9} {total['no fix']:>7} {total['wrong']:>6}")
    print(f"correct inputs checked for false alarms: {len(meants)}")
    still_unnamed = sum(outcome == "unnamed" for outcome, _ in unnamed_outcomes)
    print(f"unnamed (unnamed.txt): {still_unnamed} of {len(unnamed_slips)}")
    for slip, (outcome, explain) in zip(unnamed_slips, unnamed_outcomes):
        if outcome == "wrong":
            failures.append(f"{slip.name} ({slip.kind}): wrong: {explain}")
        elif outcome != "unnamed":
            print(f"now named, move it to queries.txt: {slip.name}: {outcome}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
