#!/usr/bin/env python3
"""The layers of src/: every #include against the folder order that ARCHITECTURE.md gives.

ARCHITECTURE.md's code map lists src/'s folders bottom up ("- `support/`: ...", then `values/`
and so on); a folder includes only itself and the folders listed before it. This test reads every
quoted #include of every file in src/ and fails on

- an include that climbs: a folder's file including a file of a folder listed after it;
- an include of a folder the code map does not list, or of a file that is not in src/;
- a folder in src/ that the code map does not list;
- a circle of includes between files (within a folder: the order rules out any between folders).

  python3 tests/layers_test.py [SOURCE_DIR]
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
SRC = os.path.join(SOURCE, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CODE_MAP_FOLDER = re.compile(r"^- `([a-z_]+)/`:", re.M)


def folder_order():
    with open(os.path.join(SOURCE, "ARCHITECTURE.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("## Code map")
    end = text.index("\n## ", start + 1)
    return CODE_MAP_FOLDER.findall(text[start:end])


def source_files():
    for folder in sorted(os.listdir(SRC)):
        path = os.path.join(SRC, folder)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.endswith((".h", ".cpp", ".def")):
                    yield f"{folder}/{name}"


def includes(file):
    with open(os.path.join(SRC, file), encoding="utf-8") as f:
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


def main():
    order = folder_order()
    failures = []
    if len(order) < 2:
        failures.append("ARCHITECTURE.md: the code map lists no folders (\"- `folder/`: ...\")")
    rank = {folder: i for i, folder in enumerate(order)}
    folders = sorted(f for f in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, f)))
    for folder in folders:
        if folder not in rank:
            failures.append(f"src/{folder}/ is not in ARCHITECTURE.md's code map")
    files = list(source_files())
    graph = {file: [] for file in files}
    for file in files:
        here = file.split("/")[0]
        for included in includes(file):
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
    for failure in failures:
        print(failure)
    print(f"{len(files)} files, {sum(len(v) for v in graph.values())} includes, "
          f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
