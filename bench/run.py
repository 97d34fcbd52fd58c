#!/usr/bin/env python3
"""Times relalg and sqlite3 side by side on the same data and prints a Markdown table.

Every timed run of either tool loads its whole input (tables R, S, A, B) and writes its result to
a file: relalg its full report, sqlite3 (in memory, typed columns, CSV import) the query's rows.

    python3 bench/run.py [--sizes 100000,1000000,2000000] [--runs 3] [--build build-bench]
                         [--queries union,minus]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

QUERIES = [
    ("load and report", "R", "SELECT * FROM R"),
    ("union", "union(R,S)", "SELECT * FROM R UNION SELECT * FROM S"),
    ("minus", "minus(R,S)", "SELECT * FROM R EXCEPT SELECT * FROM S"),
    ("project", "project(R, grp, city)", "SELECT DISTINCT grp, city FROM R"),
    ("select", "select(R, AND(GT(grp,100),OR(EQ(city,'Szeged'),LT(id,5000))))",
     "SELECT * FROM R WHERE grp > 100 AND (city = 'Szeged' OR id < 5000)"),
    ("product", "product(A,B)", "SELECT * FROM A, B"),
]


def timed(command, stdin=None, folder="."):
    """Runs command under GNU time; returns (seconds, peak resident KiB of the command itself)."""
    memory = os.path.join(folder, "peak.txt")
    start = time.perf_counter()
    process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory] + command, stdin=stdin,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if process.returncode != 0 or process.stderr:
        sys.exit(f"{command[0]} failed ({process.returncode}): "
                 f"{process.stderr.decode(errors='replace')}")
    with open(memory) as peak:
        return elapsed, int(peak.read().split()[-1])


def sqlite_script(folder, sql):
    lines = [f"CREATE TABLE {t}(id INTEGER, grp INTEGER, name TEXT, city TEXT);" for t in "RSAB"]
    lines.append(".mode csv")
    lines += [f".import {folder}/{t}.csv {t}" for t in "RSAB"]
    lines += [f".output {folder}/sqlite.out", sql + ";"]
    path = os.path.join(folder, "script.sql")
    with open(path, "w") as script:
        script.write("\n".join(lines) + "\n")
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="100000,1000000,2000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--queries", default="", help="comma-separated labels to run (default all)")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.join(root, args.build)
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DRELALG_BUILD_BENCH=ON", "-DRELALG_BUILD_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
    relalg = os.path.join(build, "relalg")

    print("| N | query | relalg s | sqlite3 s | sqlite3 / relalg | relalg peak MiB | peak / input |")
    print("|---|---|---|---|---|---|---|")
    previous = {}
    growth = []
    for n in [int(size) for size in args.sizes.split(",")]:
        folder = os.path.join(root, "bench", "out", str(n))
        os.makedirs(folder, exist_ok=True)
        subprocess.run([os.path.join(build, "relalg_gen"), str(n), folder], check=True)
        with open(os.path.join(folder, "tables.txt"), "rb") as tables:
            body = tables.read()
        chosen = [q for q in QUERIES if not args.queries or q[0] in args.queries.split(",")]
        for label, query, sql in chosen:
            input_path = os.path.join(folder, "input.txt")
            with open(input_path, "wb") as input_file:
                input_file.write(query.encode() + b"\n\n" + body)
            input_size = os.path.getsize(input_path)
            script = sqlite_script(folder, sql)
            ours, theirs, peaks = [], [], []
            for _ in range(args.runs):  # interleaved, so both see the same machine
                seconds, peak = timed([relalg, input_path, os.path.join(folder, "relalg.out")],
                                      folder=folder)
                ours.append(seconds)
                peaks.append(peak)
                with open(script) as stdin:
                    theirs.append(timed(["sqlite3", ":memory:"], stdin=stdin, folder=folder)[0])
            mine, other = statistics.median(ours), statistics.median(theirs)
            peak_mib = max(peaks) / 1024
            print(f"| {n:,} | {label} | {mine:.3f} | {other:.3f} | {other / mine:.1f} | "
                  f"{peak_mib:.0f} | {peak_mib * 1024 * 1024 / input_size:.2f} |", flush=True)
            if label in previous and n == 2 * previous[label][0]:
                growth.append((label, mine / previous[label][1]))
            previous[label] = (n, mine)
    if growth:
        print()
        print("Growth when N doubles (relalg time at 2N / time at N): " +
              ", ".join(f"{label} {ratio:.2f}" for label, ratio in growth))


if __name__ == "__main__":
    main()
