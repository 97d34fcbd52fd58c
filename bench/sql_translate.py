#!/usr/bin/env python3
"""relalg-sql's translation beside relalg's run, on the same generated input.

For each size N and query, writes the benchmark's tables (bench/gen.cpp) with the query, then
times `relalg INPUT REPORT` and `relalg-sql INPUT --dialect=D --output=SCRIPT` alternately and
prints the medians, their ratio and each program's peak resident memory; with --vs, another
build's relalg-sql is timed in the same rounds too (before and after a change, side by side).
The translation loads and evaluates as relalg does (a query relalg cannot evaluate gets no SQL)
and writes the tables the query uses as INSERT statements; relalg writes its report, which
echoes every table.

    python3 bench/sql_translate.py --sizes 1000000 --runs 3 [--dialect postgres] [--vs OLD_BUILD]

Programs come from --build (default build-bench, configured and built as bench/run.py does).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

QUERIES = [
    ("union", "union(R, S)"),
    ("minus", "minus(R, S)"),
    ("project", "project(R, city, grp)"),
    ("select", "select(R, AND(GTE(grp,500),EQ(city,'Szeged')))"),
    ("product", "product(A, B)"),
]


def timed(command):
    with tempfile.NamedTemporaryFile("r") as memory:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory.name] + command,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if process.returncode != 0:
            sys.exit(f"{command[0]} failed ({process.returncode}): {process.stderr.decode()}")
        return elapsed, int(memory.read().split()[-1]) // 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="1000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dialect", default="postgres")
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--queries", default="", help="comma-separated labels (default all)")
    parser.add_argument("--vs", default="",
                        help="a folder with another relalg-sql, timed in the same rounds, for a "
                             "ratio of the two translations")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.join(root, args.build)
    if args.build == "build-bench":
        subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DRELALG_BUILD_BENCH=ON",
                        "-DRELALG_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
    relalg, relalg_sql, gen = (os.path.join(build, name)
                               for name in ("relalg", "relalg-sql", "relalg_gen"))

    print("| N | query | relalg s | relalg-sql s | relalg-sql / relalg | relalg MiB | "
          "relalg-sql MiB | report MB | script MB |" +
          (" --vs relalg-sql s | --vs / relalg |" if args.vs else ""))
    print("|---|---|---|---|---|---|---|---|---|" + ("---|---|" if args.vs else ""))
    for n in [int(size) for size in args.sizes.split(",")]:
        folder = os.path.join(root, "bench", "out", f"sql-{n}")
        os.makedirs(folder, exist_ok=True)
        subprocess.run([gen, str(n), folder], check=True)
        with open(os.path.join(folder, "tables.txt"), "rb") as tables:
            body = tables.read()
        for label, query in QUERIES:
            if args.queries and label not in args.queries.split(","):
                continue
            input_path = os.path.join(folder, "input.txt")
            with open(input_path, "wb") as input_file:
                input_file.write(query.encode() + b"\n\n" + body)
            report = os.path.join(folder, "report.txt")
            script = os.path.join(folder, "script.sql")
            runs = {"relalg": [], "sql": [], "vs": []}
            other = os.path.join(os.path.abspath(args.vs), "relalg-sql") if args.vs else None
            for _ in range(args.runs):
                runs["relalg"].append(timed([relalg, input_path, report]))
                runs["sql"].append(timed([relalg_sql, input_path, f"--dialect={args.dialect}",
                                          f"--output={script}"]))
                if other:
                    runs["vs"].append(timed([other, input_path, f"--dialect={args.dialect}",
                                             f"--output={script}.vs"]))
            mine = statistics.median(t for t, _ in runs["relalg"])
            theirs = statistics.median(t for t, _ in runs["sql"])
            versus = ""
            if other:
                before = statistics.median(t for t, _ in runs["vs"])
                versus = f" {before:.3f} | {before / mine:.2f} |"
            print(f"| {n:,} | {label} | {mine:.3f} | {theirs:.3f} | {theirs / mine:.2f} | "
                  f"{max(m for _, m in runs['relalg'])} | {max(m for _, m in runs['sql'])} | "
                  f"{os.path.getsize(report) / 1e6:.0f} | {os.path.getsize(script) / 1e6:.0f} |"
                  + versus)


if __name__ == "__main__":
    main()
