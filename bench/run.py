#!/usr/bin/env python3
"""Times relalg, sqlite3 and DuckDB side by side on the same data and prints a Markdown table.

Every timed run of each tool loads its whole input (tables R, S, A, B) and writes its result to a
file: relalg its full report; sqlite3 (in memory, typed columns, CSV import) and DuckDB (in
memory, both cores, typed columns, CSV import, result written as CSV) the query's rows. The I/O
floor is what no tool can beat: reading relalg's input (cat to /dev/null) plus writing a file of
the size of relalg's report. All of them alternate within each round, so they see the same
machine.

DuckDB runs through the npm package @duckdb/node-api, which the first run installs into
~/.cache/relalg-bench (Node 20 or later must be on the PATH).

    python3 bench/run.py [--sizes 100000,1000000,2000000] [--runs 3] [--build build-bench]
                         [--queries union,minus] [--peers sqlite3,duckdb]
"""
import argparse
import os
import shlex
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


DUCKDB_PACKAGE = "@duckdb/node-api@1.5.6-r.1"
CACHE = os.path.join(os.path.expanduser("~"), ".cache", "relalg-bench")


def duckdb_modules():
    """The node_modules folder holding @duckdb/node-api, installed on first use."""
    modules = os.path.join(CACHE, "node_modules")
    if not os.path.isdir(os.path.join(modules, "@duckdb", "node-api")):
        os.makedirs(CACHE, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", CACHE, "--no-audit", "--no-fund",
                        DUCKDB_PACKAGE], check=True, stdout=subprocess.DEVNULL)
    return modules


def io_floor_command(input_path, report_size, folder):
    """Reads the input and writes a file as large as relalg's report, nothing else."""
    output = os.path.join(folder, "floor.out")
    return ["sh", "-c", f"cat {shlex.quote(input_path)} >/dev/null && "
            f"head -c {report_size} /dev/zero >{shlex.quote(output)}"]


def ratio(numerator, denominator):
    return f"{numerator / denominator:.1f}" if numerator and denominator else "-"


def seconds_cell(value):
    return f"{value:.3f}" if value else "-"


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
    parser.add_argument("--peers", default="sqlite3,duckdb",
                        help="peers to time beside relalg and the I/O floor (default both)")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.join(root, args.build)
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DRELALG_BUILD_BENCH=ON", "-DRELALG_BUILD_TESTS=OFF",
                    # CI links this folder's programs statically; measure the usual ones.
                    "-DRELALG_STATIC=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
    relalg = os.path.join(build, "relalg")

    peers = [peer for peer in args.peers.split(",") if peer]
    modules = duckdb_modules() if "duckdb" in peers else None
    here = os.path.dirname(os.path.abspath(__file__))

    print("| N | query | relalg s | sqlite3 s | DuckDB s | I/O floor s | × sqlite3 | × DuckDB | "
          "relalg / floor | relalg peak MiB | peak / input |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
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
            report = os.path.join(folder, "relalg.out")
            script = sqlite_script(folder, sql)
            times = {"relalg": [], "sqlite3": [], "duckdb": [], "floor": []}
            peaks = []
            for _ in range(args.runs):  # interleaved, so all see the same machine
                seconds, peak = timed([relalg, input_path, report], folder=folder)
                times["relalg"].append(seconds)
                peaks.append(peak)
                if "sqlite3" in peers:
                    with open(script) as stdin:
                        times["sqlite3"].append(
                            timed(["sqlite3", ":memory:"], stdin=stdin, folder=folder)[0])
                if "duckdb" in peers:
                    times["duckdb"].append(timed(
                        ["node", os.path.join(here, "duckdb_run.mjs"), modules, folder, sql],
                        folder=folder)[0])
                floor = io_floor_command(input_path, os.path.getsize(report), folder)
                times["floor"].append(timed(floor, folder=folder)[0])
            median = {tool: statistics.median(t) if t else None for tool, t in times.items()}
            mine = median["relalg"]
            peak_mib = max(peaks) / 1024
            print(f"| {n:,} | {label} | {mine:.3f} | {seconds_cell(median['sqlite3'])} | "
                  f"{seconds_cell(median['duckdb'])} | {median['floor']:.3f} | "
                  f"{ratio(median['sqlite3'], mine)} | {ratio(median['duckdb'], mine)} | "
                  f"{ratio(mine, median['floor'])} | {peak_mib:.0f} | "
                  f"{peak_mib * 1024 * 1024 / input_size:.2f} |", flush=True)
            if label in previous and n in (2 * previous[label][0], 10 * previous[label][0]):
                growth.append((label, n // previous[label][0], mine / previous[label][1]))
            previous[label] = (n, mine)
    if growth:
        print()
        print("Growth of relalg's time with N: " +
              ", ".join(f"{label} {factor}x N: {grown:.2f}" for label, factor, grown in growth))


if __name__ == "__main__":
    main()
