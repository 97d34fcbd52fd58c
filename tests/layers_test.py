#!/usr/bin/env python3
"""The layers of src/: every #include against the folder order that ARCHITECTURE.md gives.

ARCHITECTURE.md's code map lists src/'s folders bottom up ("- `support/`: ...", then `values/`
and so on); a folder includes only itself and the folders listed before it. This test reads every
quoted #include of every file in src/ and fails on

- an include that climbs: a folder's file including a file of a folder listed after it;
- an include of a folder the code map does not list, or of a file that is not in src/;
- a folder in src/ that the code map does not list;
- a circle of includes between files (within a folder: the order rules out any between folders).

It first runs the same check on a small tree of its own with one fault of each kind, and fails if
any of them goes unnamed.

  python3 tests/layers_test.py [SOURCE_DIR]
"""

import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CODE_MAP_FOLDER = re.compile(r"^- `([a-z_]+)/`:", re.M)


def folder_order(source):
    with open(os.path.join(source, "ARCHITECTURE.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("## Code map")
    end = text.index("\n## ", start + 1)
    return CODE_MAP_FOLDER.findall(text[start:end])


def source_files(src):
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.endswith((".h", ".cpp", ".def")):
                    yield f"{folder}/{name}"


def includes(src, file):
    with open(os.path.join(src, file), encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def circles(graph):
    """Every strongly connected set of two or more files, or a file including itself (Tarjan's,
    with an explicit stack)."""
    index, low, on_stack, stack, found, counter = {}, {}, set(), [], [], [0]
    for root in graph:
        if root in index:
            continue
        work = [(root, iter(graph[root]))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph[child])))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1 or node in graph[node]:
                    found.append(sorted(members))
    return found


def problems(source):
    """Every problem of the includes of source/src/, and (files, includes) counted."""
    src = os.path.join(source, "src")
    order = folder_order(source)
    failures = []
    if len(order) < 2:
        failures.append("ARCHITECTURE.md: the code map lists no folders (\"- `folder/`: ...\")")
    rank = {folder: i for i, folder in enumerate(order)}
    folders = sorted(f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f)))
    for folder in folders:
        if folder not in rank:
            failures.append(f"src/{folder}/ is not in ARCHITECTURE.md's code map")
    files = list(source_files(src))
    graph = {file: [] for file in files}
    for file in files:
        here = file.split("/")[0]
        for included in includes(src, file):
            there = included.split("/")[0] if "/" in included else None
            if included not in graph:
                failures.append(f"src/{file}: includes \"{included}\", which is not a file of src/")
            elif there not in rank or here not in rank:
                continue  # named above
            elif rank[there] > rank[here]:
                failures.append(f"src/{file}: includes \"{included}\": {there}/ is a layer above "
                                f"{here}/ (ARCHITECTURE.md's order: {', '.join(order)})")
            if included in graph:
                graph[file].append(included)
    for members in circles(graph):
        failures.append("a circle of includes: " + " -> ".join(members))
    return failures, len(files), sum(len(v) for v in graph.values())


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def self_test():
    """The check on a small tree with one fault of each kind: each must be named."""
    with tempfile.TemporaryDirectory() as root:
        write(root, "ARCHITECTURE.md",
              "## Code map\n\n- `low/`: below\n- `high/`: above\n\n## End\n")
        write(root, "src/low/a.h", '#include "high/b.h"\n#include "low/c.h"\n')
        write(root, "src/low/c.h", '#include "low/a.h"\n')
        write(root, "src/high/b.h", '#include "nowhere/d.h"\n')
        write(root, "src/extra/e.h", "")
        found, _, _ = problems(root)
    wanted = ['src/low/a.h: includes "high/b.h": high/ is a layer above low/',
              'src/high/b.h: includes "nowhere/d.h", which is not a file of src/',
              "src/extra/ is not in ARCHITECTURE.md's code map",
              "a circle of includes: low/a.h -> low/c.h"]
    return [f"the check misses: {w}" for w in wanted if not any(f.startswith(w) for f in found)]


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
    failures = self_test()
    found, files, edges = problems(source)
    failures += found
    for failure in failures:
        print(failure)
    print(f"{files} files, {edges} includes, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
