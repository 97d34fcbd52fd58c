#!/usr/bin/env python3
"""tools/gen-lists on a copy of the sources that gains an operator and a finding.

The check must fail and name every list and hand-written place the new words are missing from;
writing the lists must put the new words in them and leave only the hand-written places named.
A finding row with a further column at its end must read like any other.

  python3 tests/gen_lists_test.py [SOURCE_DIR]
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
COPIED = ["README.md", "docs", "man", "editors", "src", "web/editor", "tools/gen-lists"]

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def copy_sources(to):
    for part in COPIED:
        source, target = os.path.join(SOURCE, part), os.path.join(to, part)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.isdir(source):
            shutil.copytree(source, target, ignore=shutil.ignore_patterns("node_modules"))
        else:
            shutil.copy2(source, target)


def edit(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if old not in text:
        raise SystemExit(f"gen_lists_test: {old!r} is no longer in {path}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def gen_lists(tree, *args):
    run = subprocess.run([sys.executable, os.path.join(tree, "tools/gen-lists"), *args],
                         capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def main():
    with tempfile.TemporaryDirectory() as tree:
        copy_sources(tree)
        status, output = gen_lists(tree, "--check")
        expect(status == 0, f"the sources as they are fail the check:\n{output}")

        edit(os.path.join(tree, "src/query/operators.h"), '    {"select", NodeKind::kSelect,',
             '    {"either", NodeKind::kEither, SecondArgument::kTable, "either", "x"},\n'
             '    {"select", NodeKind::kSelect,')
        edit(os.path.join(tree, "src/check/findings.def"), "RELALG_FINDING(kTooManyCells,",
             'RELALG_FINDING(kTabInHeader, "tab-in-header", Warning, "a \\"tab\\"", "",\n'
             '               "A header line with a tab-character.", FurtherColumn | Another)\n'
             "RELALG_FINDING(kTooManyCells,")
        status, output = gen_lists(tree, "--check")
        expect(status == 1, f"the check passes with a new operator and finding:\n{output}")
        for named in ["web/editor/language.js", "editors/vscode/syntaxes/relalg.tmLanguage.json",
                      "editors/neovim/syntax/relalg.vim", "docs/checking.md",
                      "man/relalg-check.1", "+| `tab-in-header` | warning | A header line with a "
                      "tab-character. |", "+.B tab\\-in\\-header", "README.md: ",
                      "man/relalg.1: ", "docs/language.md: ",
                      "web/editor/main.js: the tree's label",
                      "web/editor/main.js: the tree's table",
                      "web/editor/main.js: the query in textbook notation",
                      "src/check/findings.def:22: \"the six operators\""]:
            expect(named in output, f"the check does not name {named!r}:\n{output}")
        # No list is written by --check.
        expect("'either'" not in read(os.path.join(tree, "web/editor/language.js")),
               "--check wrote a list")

        status, output = gen_lists(tree)
        expect(status == 1,
               f"writing the lists ends well while prose lacks the operator:\n{output}")
        expect("'rename', 'either', 'select'" in read(os.path.join(tree, "web/editor/language.js")),
               "the page's list lacks the new operator")
        expect("rename|either|select" in read(
            os.path.join(tree, "editors/vscode/syntaxes/relalg.tmLanguage.json")),
               "the grammar lacks the new operator")
        expect("rename\\|either\\|select" in read(
            os.path.join(tree, "editors/neovim/syntax/relalg.vim")),
               "the syntax file lacks the new operator")
        expect(".B tab\\-in\\-header\n(warning) A header line with a tab\\-character.\n" in read(
            os.path.join(tree, "man/relalg-check.1")), "the man page lacks the new finding")
        status, output = gen_lists(tree, "--check")
        expect("differ from" not in output, f"written lists still differ:\n{output}")
        expect("README.md: " in output, f"the hand-written places are no longer named:\n{output}")
    for failure in failures:
        print(failure)
    print(f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
