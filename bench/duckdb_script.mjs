// Runs a relalg-sql script (--dialect=duckdb --csv-dir) in DuckDB with a database file on disk,
// so that what does not fit in memory_limit goes to the temporary folder beside it: the tables
// part (CREATE TABLE, COPY) timed as the load, then the query, its rows written as CSV. Writes
// the two times in seconds to TIMES. bench/sql_engines.py runs it.
//
//   node duckdb_script.mjs NODE_MODULES DATABASE SCRIPT RESULT MEMORY_LIMIT THREADS TIMES
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";

const [modules, database, script, result, memoryLimit, threads, times] = process.argv.slice(2);
const require = createRequire(path.join(modules, "noop.js"));
const { DuckDBInstance } = require("@duckdb/node-api");

const text = fs.readFileSync(script, "utf8");
const split = text.indexOf("\n-- The query\n");
const query = text.slice(split).trim().replace(/;$/, "");
const instance = await DuckDBInstance.create(database, {
  memory_limit: memoryLimit,
  threads,
  temp_directory: `${database}.tmp`,
  preserve_insertion_order: "false",
});
const connection = await instance.connect();
let started = performance.now();
await connection.run(text.slice(0, split));
const load = (performance.now() - started) / 1000;
started = performance.now();
await connection.run(`COPY (${query}) TO '${result.replaceAll("'", "''")}' (FORMAT csv, HEADER false)`);
const elapsed = (performance.now() - started) / 1000;
connection.closeSync();
instance.closeSync();
fs.writeFileSync(times, `${load} ${elapsed}\n`);
