#!/usr/bin/env python3
"""Counts the hand-written scans of text in a folder of C++ sources: functions with a loop whose
head or body tests a byte against a quote or a parenthesis. Prints each as file:function with what
it reads, and the totals.

    python3 tools/count_query_scans.py src/check
    python3 tools/count_query_scans.py --check src/check

In check/ the query line is read by the lexer alone (query_lexer.*): a scan anywhere else is a
second reading of quotes and parentheses, which --check names and fails on. The file side
(file_line*.cpp, file_lint*.cpp) reads the lines of tables, cells and headers, not the query line,
and keeps scans of its own.

Also listed, not failed on: the library searches for a quote or a parenthesis outside any loop
(`text.find('(')`, `name.find_first_of(",()'")`) in the same files. Most ask whether one name
could stand in a query as written; the rest read a place of the query line without the lexer.
"""
import pathlib
import re
import sys

QUOTE_OR_PARENTHESIS = r"(?:'\\''|'\('|'\)'|\"'\"|\"\(\"|\"\)\")"
# A byte compared with one, a case of a switch on one, or a search for one.
TESTED = re.compile(rf"(?:==|!=)\s*{QUOTE_OR_PARENTHESIS}|{QUOTE_OR_PARENTHESIS}\s*(?:==|!=)"
                    rf"|\bcase\s+{QUOTE_OR_PARENTHESIS}|find\w*\(\s*{QUOTE_OR_PARENTHESIS}")
# A search of the library for a quote or a parenthesis, alone or among other bytes.
SEARCH = re.compile(r"\bfind\w*\(\s*(?:'(?:\\'|\(|\))'|\"[^\"\n]*['()][^\"\n]*\")")
LOOP = re.compile(r"\b(for|while)\s*\(")

THE_LEXER = "the lexer"
FILE_LINES = "a line of the file"
QUERY_LINE = "the query line, outside the lexer"


def reads(file_name):
    """What a file's scans read, by the file's name."""
    if file_name.startswith("query_lexer."):
        return THE_LEXER
    if file_name.startswith(("file_line", "file_lint")):
        return FILE_LINES
    return QUERY_LINE


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: " " * len(m.group()), text, flags=re.S)
    return re.sub(r"//[^\n]*", lambda m: " " * len(m.group()), text)


def matching(text, open_at, opener, closer):
    depth, i = 0, open_at
    while i < len(text):
        c = text[i]
        if c == "'" or c == '"':  # skip character and string literals
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == opener:
            depth += 1
        elif c == closer:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(text)


def functions(text):
    """(name, body) of each function body: a '{' after ')' (and qualifiers) outside any class."""
    for m in re.finditer(r"(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->[^{;]*)?\{", text):
        name = m.group(1)
        if name in ("if", "for", "while", "switch", "catch"):
            continue
        start = m.end() - 1
        yield name, start, text[start:matching(text, start, "{", "}") + 1]


def loop_bodies(body):
    for m in LOOP.finditer(body):
        head_end = matching(body, m.end() - 1, "(", ")")
        rest = body[head_end + 1:].lstrip()
        offset = len(body) - len(body[head_end + 1:]) + (len(body[head_end + 1:]) - len(rest))
        head = body[m.start():head_end + 1]
        if rest.startswith("{"):
            yield head + body[offset:matching(body, offset, "{", "}") + 1]
        else:
            yield head + rest.split(";", 1)[0]


def source_files(folder):
    folder = pathlib.Path(folder)
    return sorted(folder.glob("*.cpp")) + sorted(folder.glob("*.h"))


def survey(folder):
    """(scans, searches): each a list of (file name, function name), in the files' order."""
    scans, searches = [], []
    for path in source_files(folder):
        text = strip_comments(path.read_text(encoding="utf-8"))
        seen_until = -1
        for name, start, body in functions(text):
            if start < seen_until:
                continue  # a lambda or local block inside a function already counted
            seen_until = start + len(body)
            loops = list(loop_bodies(body))
            if any(TESTED.search(loop) for loop in loops):
                scans.append((path.name, name))
                continue
            outside = body
            for loop in loops:
                outside = outside.replace(loop, "")
            if SEARCH.search(outside):
                searches.append((path.name, name))
    return scans, searches


def main(argv):
    check = "--check" in argv
    folders = [a for a in argv if a != "--check"]
    if len(folders) != 1:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    scans, searches = survey(folders[0])
    for file_name, function in scans:
        print(f"{file_name}:{function}: {reads(file_name)}")
    counts = {what: sum(reads(f) == what for f, _ in scans)
              for what in (THE_LEXER, FILE_LINES, QUERY_LINE)}
    print(f"scans: {len(scans)} ({THE_LEXER}: {counts[THE_LEXER]}, {FILE_LINES}: "
          f"{counts[FILE_LINES]}, {QUERY_LINE}: {counts[QUERY_LINE]})")
    outside_file_side = [(f, name) for f, name in searches if reads(f) == QUERY_LINE]
    print(f"searches outside loops, outside the lexer and the file side: {len(outside_file_side)}")
    for file_name, function in outside_file_side:
        print(f"  {file_name}:{function}")
    if check and counts[QUERY_LINE]:
        print("FAIL: the query line is read outside the lexer; take its tokens from "
              "check/query_lexer.h instead:", file=sys.stderr)
        for file_name, function in scans:
            if reads(file_name) == QUERY_LINE:
                print(f"  {file_name}:{function}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
