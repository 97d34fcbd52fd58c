#!/usr/bin/env python3
"""The query line is read by check/'s lexer alone: no other function of src/check/ scans its text
for quotes and parentheses (tools/count_query_scans.py --check).

It first runs the same check on a small folder of its own: a scan in a file of the checker must be
named and fail the check, one in the lexer or on the file side must not.

  python3 tests/query_scans_test.py [SOURCE_DIR]
"""

import contextlib
import io
import os
import runpy
import sys
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))

# A loop that reads quotes byte by byte, as the lexer alone may.
SCAN = """bool {name}(std::string_view text) {{
  bool quoted = false;
  for (char c : text) {{
    if (c == '\\'') quoted = !quoted;
  }}
  return quoted;
}}
"""
# The same test of a byte outside any loop reads one place, not the text.
ONE_BYTE = "bool {name}(std::string_view text) {{ return !text.empty() && text[0] == '('; }}\n"


def load_tool(source):
    path = os.path.join(source, "tools", "count_query_scans.py")
    # Its functions, as a namespace: run as a file, not as the program (its main does not run).
    return types.SimpleNamespace(**runpy.run_path(path))


def run(tool, folder):
    """(status, what it printed) of the tool's --check on `folder`."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = tool.main(["--check", folder])
    return status, out.getvalue() + err.getvalue()


def self_test(tool):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        files = {
            "query_lexer.cpp": SCAN.format(name="QuoteEnd"),
            "file_lint_cells.cpp": SCAN.format(name="CellsOutsideQuotes"),
            "lint_slips.cpp": ONE_BYTE.format(name="OpensHere") + SCAN.format(name="QuotedAtEnd"),
        }
        for name, text in files.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        status, printed = run(tool, folder)
    if status == 0:
        failures.append("self-test: a scan in lint_slips.cpp passed the check")
    if "lint_slips.cpp:QuotedAtEnd" not in printed.split("FAIL", 1)[-1]:
        failures.append("self-test: the scan lint_slips.cpp:QuotedAtEnd was not named")
    for allowed in ("QuoteEnd", "CellsOutsideQuotes", "OpensHere"):
        if allowed in printed.split("FAIL", 1)[-1]:
            failures.append(f"self-test: {allowed} was named, but it may read as it does")
    if "scans: 3 (the lexer: 1, a line of the file: 1, the query line, outside the lexer: 1)" \
            not in printed:
        failures.append("self-test: the totals are not 1 of each:\n" + printed)
    return failures


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
    tool = load_tool(source)
    failures = self_test(tool)
    status, printed = run(tool, os.path.join(source, "src", "check"))
    print(printed, end="")
    if status != 0:
        failures.append("src/check/ reads the query line outside the lexer (named above)")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
