// Runs one query in an in-memory DuckDB on both cores: loads R, S, A and B from the benchmark's
// CSV files into typed tables and writes the query's rows as CSV, the same work that sqlite3 is
// timed on. bench/run.py installs @duckdb/node-api into its cache folder and passes it here.
//
//   node duckdb_run.mjs NODE_MODULES FOLDER SQL
import { createRequire } from "node:module";
import path from "node:path";

const [modules, folder, sql] = process.argv.slice(2);
const require = createRequire(path.join(modules, "noop.js"));
const { DuckDBInstance } = require("@duckdb/node-api");

const instance = await DuckDBInstance.create(":memory:", { threads: "2" });
const connection = await instance.connect();
for (const table of ["R", "S", "A", "B"]) {
  await connection.run(
    `CREATE TABLE ${table} AS SELECT * FROM read_csv('${folder}/${table}.csv', header = false, ` +
      `columns = {'id': 'INTEGER', 'grp': 'INTEGER', 'name': 'VARCHAR', 'city': 'VARCHAR'})`);
}
await connection.run(`COPY (${sql}) TO '${folder}/duckdb.out' (FORMAT csv, HEADER false)`);
connection.closeSync();
instance.closeSync();
