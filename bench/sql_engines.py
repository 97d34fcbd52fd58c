#!/usr/bin/env python3
"""A large union through relalg-sql on DuckDB and PostgreSQL, beside relalg on the same data.

Builds the benchmark's tables (bench/gen.cpp: R and S of N rows each, S sharing half of R's
rows), runs relalg on `union(R, S)` once, translates the same input once per dialect with
--csv-dir (the tables as CSV files beside the script), and runs each script once:

  DuckDB      a database file on disk, `memory_limit` and `threads` as given, its temporary
              folder beside the data: CREATE TABLE and COPY timed as the load, then the query,
              its rows written as CSV, timed as the query
  PostgreSQL  a server of its own (initdb, pg_ctl; run as nobody when this runs as root) with
              its data folder beside the data: the tables and psql's \\copy timed as the load,
              then ANALYZE, then `COPY (query) TO STDOUT` into a file, timed as the query

Peak memory: relalg's, relalg-sql's and DuckDB's (the node process it runs in) as GNU time's
maximum resident size; PostgreSQL's as the most the server's processes held together
(proportional set sizes, sampled every 0.2 s). Every engine's result is checked against
relalg's rows and their order (a digest of each).  Prints a Markdown table; the data goes when it is done unless --keep.

    python3 bench/sql_engines.py --rows 10000000 [--engines duckdb,postgres] [--build build]
        [--duckdb-memory 1GB] [--threads 2] [--folder bench/out] [--keep] [--reuse]

Mind the disk: the input, the CSV files and each engine's database take about 90, 80 and
60-120 bytes a row of R and S each.
"""
import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

QUERY = "union(R, S)"


def timed(command, **options):
    """Runs `command` under GNU time; returns (seconds, peak resident MiB)."""
    with tempfile.NamedTemporaryFile("r") as memory:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory.name] + command,
                                 stderr=subprocess.PIPE, **options)
        elapsed = time.perf_counter() - start
        if process.returncode != 0:
            sys.exit(f"{command[0]} failed ({process.returncode}): "
                     f"{process.stderr.decode(errors='replace')[-2000:]}")
        return elapsed, int(memory.read().split()[-1]) / 1024


def result_of_report(path):
    """The rows of the table after the last empty line of a report, its header aside: their
    count and a digest of them as CSV writes them (the generator's texts hold no comma, quote or
    line end, so a row's CSV line is its row line without the quotes)."""
    size = os.path.getsize(path)
    with open(path, "rb") as file:
        start = size
        while start > 0:  # the last empty line, from the end, a block at a time
            end = start
            start = max(0, start - (1 << 24))
            file.seek(start)
            found = file.read(end - start + 1).rfind(b"\n\n")
            if found >= 0:
                start += found + 2
                break
        file.seek(start)
        file.readline()  # the result's header line
        digest, rows = hashlib.sha1(), 0
        for block in iter(lambda: file.read(1 << 24), b""):
            digest.update(block.replace(b"'", b""))
            rows += block.count(b"\n")
        return rows, digest.hexdigest()


def result_of_csv(path):
    digest, rows = hashlib.sha1(), 0
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 24), b""):
            digest.update(block)
            rows += block.count(b"\n")
    return rows, digest.hexdigest()


def programs(root, build):
    folder = os.path.join(root, build)
    relalg, relalg_sql = (os.path.join(folder, name) for name in ("relalg", "relalg-sql"))
    gen = os.path.join(folder, "relalg_gen")
    if not os.path.exists(gen):
        gen = os.path.join(folder, "relalg_gen_sql_engines")
        subprocess.run(["c++", "-O2", "-std=c++20", "-o", gen,
                        os.path.join(root, "bench", "gen.cpp")], check=True)
    return relalg, relalg_sql, gen


def make_input(gen, rows, folder):
    """The input file: the query line, the line relalg skips, the tables."""
    subprocess.run([gen, str(rows), folder], check=True)
    for name in "RSAB":  # the generator's CSV files are for other benchmarks
        os.remove(os.path.join(folder, f"{name}.csv"))
    tables = os.path.join(folder, "tables.txt")
    path = os.path.join(folder, "input.txt")
    with open(path, "wb") as out, open(tables, "rb") as source:
        out.write(QUERY.encode() + b"\n\n")
        shutil.copyfileobj(source, out, 1 << 24)
    os.remove(tables)
    return path


def script_parts(path):
    """A script's tables part (to the COMMIT) and its query without the closing semicolon."""
    with open(path) as file:
        script = file.read()
    split = script.index("\n-- The query\n")
    return script[:split], script[split:].rstrip().rstrip(";")


class ServerMemory:
    """The most memory a PostgreSQL server's processes held together while it was watched."""

    def __init__(self, postmaster_pid):
        self.pid, self.peak, self.done = postmaster_pid, 0, False
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def processes(self):
        found = [self.pid]
        for status in glob.glob("/proc/[0-9]*/stat"):
            try:
                with open(status) as file:
                    fields = file.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == self.pid:
                    found.append(int(status.split("/")[2]))
            except (OSError, IndexError, ValueError):
                pass
        return found

    def total_kib(self):
        total = 0
        for pid in self.processes():
            try:
                with open(f"/proc/{pid}/smaps_rollup") as file:
                    total += sum(int(line.split()[1]) for line in file if line.startswith("Pss:"))
            except OSError:
                pass
        return total

    def watch(self):
        while not self.done:
            self.peak = max(self.peak, self.total_kib())
            time.sleep(0.2)

    def stop(self):
        self.done = True
        self.thread.join()
        return self.peak / 1024


def postgres_binary(name):
    versions = sorted(glob.glob(f"/usr/lib/postgresql/*/bin/{name}"))
    return versions[-1] if versions else shutil.which(name)


def run_postgres(folder, script, threads):
    """Starts a server, loads and queries; returns (load s, query s, peak MiB, result rows)."""
    data = os.path.join(folder, "pg")
    os.makedirs(data)
    as_user = []
    if os.getuid() == 0:
        shutil.chown(data, "nobody")
        as_user = ["runuser", "-u", "nobody", "--"]
    initdb, pg_ctl, psql = (postgres_binary(name) for name in ("initdb", "pg_ctl", "psql"))
    subprocess.run(as_user + [initdb, "-D", os.path.join(data, "data"), "--auth=trust",
                              "--encoding=UTF8", "--locale=C.UTF-8", "-U", "relalg"],
                   check=True, stdout=subprocess.DEVNULL)
    port = "54391"
    settings = (f"-p {port} -k {data} -c listen_addresses='' -c fsync=off -c jit=off "
                f"-c max_parallel_workers_per_gather={threads}")
    subprocess.run(as_user + [pg_ctl, "-D", os.path.join(data, "data"), "-l",
                              os.path.join(data, "log"), "-w", "-o", settings, "start"],
                   check=True, stdout=subprocess.DEVNULL)
    client = [psql, "-X", "-q", "-h", data, "-p", port, "-U", "relalg", "-d", "postgres",
              "-v", "ON_ERROR_STOP=1"]
    try:
        with open(os.path.join(data, "data", "postmaster.pid")) as pid_file:
            memory = ServerMemory(int(pid_file.readline()))
        tables, query = script_parts(script)
        start = time.perf_counter()
        subprocess.run(client, input=tables + "\nANALYZE;\n", text=True, check=True,
                       cwd=os.path.dirname(script))
        load = time.perf_counter() - start
        result = os.path.join(folder, "postgres.out")
        start = time.perf_counter()
        with open(result, "w") as out:
            subprocess.run(client, input=f"COPY ({query}) TO STDOUT (FORMAT csv);\n", text=True,
                           check=True, stdout=out)
        elapsed = time.perf_counter() - start
        peak = memory.stop()
    finally:
        subprocess.run(as_user + [pg_ctl, "-D", os.path.join(data, "data"), "-m", "fast",
                                  "stop"], stdout=subprocess.DEVNULL)
    return load, elapsed, peak, result_of_csv(result)


def run_duckdb(root, folder, script, memory_limit, threads):
    """Loads and queries in a node process; returns (load s, query s, peak MiB, result rows)."""
    runner = os.path.join(root, "bench", "duckdb_script.mjs")
    modules = os.path.join(root, "tests", "sql", "node_modules")
    if not os.path.isdir(os.path.join(modules, "@duckdb", "node-api")):
        subprocess.run(["npm", "ci", "--prefix", os.path.join(root, "tests", "sql"),
                        "--no-audit", "--no-fund"], check=True, stdout=subprocess.DEVNULL)
    result = os.path.join(folder, "duckdb.out")
    with tempfile.NamedTemporaryFile("r") as times:
        _, peak = timed(["node", runner, modules, os.path.join(folder, "duckdb.db"), script,
                         result, memory_limit, str(threads), times.name],
                        cwd=os.path.dirname(script), stdout=subprocess.DEVNULL)
        load, elapsed = (float(value) for value in times.read().split())
    return load, elapsed, peak, result_of_csv(result)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=10_000_000, help="rows of R and of S")
    parser.add_argument("--engines", default="duckdb,postgres")
    parser.add_argument("--build", default="build")
    parser.add_argument("--duckdb-memory", default="1GB")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--folder", default=os.path.join("bench", "out"))
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--reuse", action="store_true",
                        help="use the input a run with --keep (or one stopped) left for this N")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    relalg, relalg_sql, gen = programs(root, args.build)
    folder = os.path.join(os.path.abspath(args.folder), f"sql-engines-{args.rows}")
    source = os.path.join(folder, "input.txt")
    if not (args.reuse and os.path.exists(source)):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    try:
        start = time.perf_counter()
        if not (args.reuse and os.path.exists(source)):
            make_input(gen, args.rows, folder)
        print(f"data: R and S of {args.rows:,} rows each, {os.path.getsize(source) / 1e9:.2f} GB "
              f"of input, made in {time.perf_counter() - start:.0f} s", flush=True)
        report = os.path.join(folder, "report.txt")
        seconds, peak = timed([relalg, source, report], stdout=subprocess.DEVNULL)
        result_rows, result_digest = result_of_report(report)
        os.remove(report)
        lines = [f"| relalg | | {seconds:.1f} | {seconds:.1f} | {peak:,.0f} | {result_rows:,} |"]
        print(lines[0], flush=True)
        for engine in args.engines.split(","):
            script = os.path.join(folder, f"{engine}.sql")
            csv = os.path.join(folder, f"{engine}-csv")
            seconds, peak = timed([relalg_sql, source, f"--dialect={engine}",
                                   f"--csv-dir={engine}-csv", f"--output={script}"], cwd=folder)
            lines.append(f"| relalg-sql --dialect={engine} --csv-dir | | {seconds:.1f} | "
                         f"{seconds:.1f} | {peak:,.0f} | |")
            print(lines[-1], flush=True)
            if engine == "duckdb":
                load, query, peak, (rows, digest) = run_duckdb(root, folder, script, args.duckdb_memory,
                                                     args.threads)
                name = f"DuckDB (memory_limit {args.duckdb_memory}, {args.threads} threads)"
            else:
                load, query, peak, (rows, digest) = run_postgres(folder, script, args.threads)
                name = "PostgreSQL 15"
            lines.append(f"| {name} | {load:.1f} | {query:.1f} | {load + query:.1f} | "
                         f"{peak:,.0f} | {rows:,} |")
            print(lines[-1], flush=True)
            agree = "the same" if digest == result_digest else "NOT THE SAME"
            print(f"{engine}: {rows:,} rows; rows and their order {agree} as relalg's", flush=True)
            shutil.rmtree(csv)
            for leftover in ("duckdb.db", "duckdb.db.wal", "duckdb.tmp", "pg"):
                shutil.rmtree(os.path.join(folder, leftover), ignore_errors=True)
                if os.path.isfile(os.path.join(folder, leftover)):
                    os.remove(os.path.join(folder, leftover))
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    print()
    print("| run | load s | query s | total s | peak MiB | result rows |")
    print("|---|---|---|---|---|---|")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
