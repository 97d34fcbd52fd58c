#!/usr/bin/env python3
"""Counts the hand-written scans of text in a folder of C++ sources: functions with a loop whose
head or body tests a byte against a quote or a parenthesis. Prints each as file:function and the total.

    python3 tools/count_query_scans.py src/check
"""
import pathlib
import re
import sys

QUOTE_OR_PARENTHESIS = r"(?:'\\''|'\('|'\)'|\"'\"|\"\(\"|\"\)\")"
# A byte compared with one, a case of a switch on one, or a search for one.
TESTED = re.compile(rf"(?:==|!=)\s*{QUOTE_OR_PARENTHESIS}|{QUOTE_OR_PARENTHESIS}\s*(?:==|!=)"
                    rf"|\bcase\s+{QUOTE_OR_PARENTHESIS}|find\w*\(\s*{QUOTE_OR_PARENTHESIS}")
LOOP = re.compile(r"\b(for|while)\s*\(")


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


def main():
    total = 0
    for path in sorted(pathlib.Path(sys.argv[1]).glob("*.cpp")) + sorted(
            pathlib.Path(sys.argv[1]).glob("*.h")):
        text = strip_comments(path.read_text())
        seen_until = -1
        for name, start, body in functions(text):
            if start < seen_until:
                continue  # a lambda or local block inside a function already counted
            seen_until = start + len(body)
            if any(TESTED.search(loop) for loop in loop_bodies(body)):
                total += 1
                print(f"{path.name}:{name}")
    print(f"scans: {total}")


if __name__ == "__main__":
    main()
