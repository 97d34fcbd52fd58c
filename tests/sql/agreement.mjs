// relalg and relalg-sql side by side on three engines: generated tables and queries, each run by
// relalg and, translated, by the sqlite3 shell, PostgreSQL (a server of its own, started here)
// and DuckDB (@duckdb/node-api). For every query relalg evaluates, each engine must give relalg's
// result rows in relalg's order under its column names; for every query relalg cannot evaluate,
// relalg-sql must give relalg's console text and status and no SQL.
//
//   node agreement.mjs [--queries=N] [--seed=S] [--engines=sqlite,postgres,duckdb]
//
// A share of the queries (every fixed case, the manual's examples and every fourth generated
// query) is also translated with --csv-dir and run again on each engine, the tables loaded from
// CSV files by the dialect's bulk load.
//
// RELALG and RELALG_SQL name the programs (default: build/relalg and build/relalg-sql). Exits 1
// on any disagreement, printing the query, the input and both results.
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { DuckDBInstance } from "@duckdb/node-api";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const options = Object.fromEntries(
  process.argv.slice(2).map((a) => a.replace(/^--/, "").split("=")).map(([k, v]) => [k, v ?? ""]));
const wanted = Number(options.queries ?? 2000);
let seed = Number(options.seed ?? 20261216);
const engines = (options.engines ?? "sqlite,postgres,duckdb").split(",");
const relalg = process.env.RELALG ?? path.join(root, "build/relalg");
const relalgSql = process.env.RELALG_SQL ?? path.join(root, "build/relalg-sql");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "relalg-sql-"));
fs.mkdirSync(path.join(work, "csv"));

// ---- generated tables and queries ------------------------------------------------------------

function random() {
  // mulberry32: the same cases for the same seed.
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (items) => items[Math.floor(random() * items.length)];
const chance = (p) => random() < p;

// Texts that differ only in case, by a trailing or leading space, by a quote, by a prefix, and
// bytes on either side of the quote (0x27) that decides the order of a prefix; texts that look
// like numbers or hold what CSV files quote or escape.
const TEXTS = ["a", "A", "a ", " a", "ab", "ab c", "ab!", "abc", "it's", "", "b", "B", "Ann",
  "ann", "x(y", "é", "zz", "a'b", "5", "-1", "007", 'say "hi"', "a\\b", "\\N"];
const NUMBERS = [-3, -2, -1, 0, 1, 2, 3, 10, -2147483648, 2147483647];

// Table shapes: attribute names and whether each is numeric. R, S, T and E share a shape (E has
// no rows); U has the other kinds; P has two attributes whose names differ only in case.
const SHAPES = {
  R: [["a", true], ["b", false]],
  S: [["x", true], ["y", false]],
  T: [["a", true], ["b", false]],
  E: [["a", true], ["b", false]],
  U: [["c", false], ["d", true]],
  P: [["k", true], ["K", false]],
};

function row(shape) {
  return shape.map(([, numeric]) => (numeric ? String(pick(NUMBERS)) : `'${pick(TEXTS)}'`));
}

function tables() {
  const blocks = [];
  // A few rows from a small pool, so that duplicates and shared rows are common.
  const pool = Array.from({ length: 6 }, () => row(SHAPES.R));
  for (const [name, shape] of Object.entries(SHAPES)) {
    const types = shape.map(([attr, numeric]) => `${attr} ${numeric ? "int" : "char(10)"}`);
    const lines = [`${name}(${types.join(", ")})`];
    const count = name === "E" ? 0 : Math.floor(random() * 7);
    for (let i = 0; i < count; ++i) {
      const cells = SHAPES[name] === SHAPES.U || SHAPES[name] === SHAPES.P || chance(0.3)
        ? row(shape) : pick(pool);
      lines.push(cells.join(","));
    }
    blocks.push(lines.join("\n"));
  }
  return blocks.join("\n\n") + "\n";
}

// Attribute names of an expression's result, as far as the generator keeps track; a rename gives
// new ones. Unknown names only make more failing queries, which are checked too.
function expression(depth) {
  if (depth === 0 || chance(0.25)) {
    const name = pick(["R", "S", "T", "E", "R", "S", "U", "P"]);
    return { text: name, attrs: SHAPES[name] };
  }
  const op = pick(["union", "minus", "product", "project", "rename", "select", "select",
    "union", "minus"]);
  const first = expression(depth - 1);
  switch (op) {
    case "union":
    case "minus": {
      const second = expression(depth - 1);
      return { text: `${op}(${first.text}, ${second.text})`, attrs: first.attrs };
    }
    case "product": {
      const second = expression(depth - 1);
      return { text: `product(${first.text}, ${second.text})`, attrs: [...first.attrs, ...second.attrs] };
    }
    case "project": {
      const names = first.attrs.map(([n]) => n);
      const count = 1 + Math.floor(random() * Math.min(3, names.length));
      const chosen = Array.from({ length: count }, () => pick(names));
      const byName = new Map(first.attrs.map((a) => [a[0], a]));
      return { text: `project(${first.text}, ${chosen.join(", ")})`,
        attrs: chosen.map((n) => [n, byName.get(n)[1]]) };
    }
    case "rename": {
      const fresh = first.attrs.map((a, i) => [pick(["p", "q", "row_no", "Q", "times", "n" + i]), a[1]]);
      return { text: `rename(${first.text}, ${pick(["V", "W", "R"])}(${fresh.map(([n]) => n).join(", ")}))`,
        attrs: fresh };
    }
    default:
      return { text: `select(${first.text}, ${condition(first.attrs, 2)})`, attrs: first.attrs };
  }
}

function operand(attrs, numeric) {
  const same = attrs.filter(([, n]) => n === numeric);
  if (same.length > 0 && chance(0.5)) return pick(same)[0];
  if (numeric) return pick(["0", "2", "-1", " 1", "3x", "'5'", "-2147483648"]);
  return pick(TEXTS.map((t) => `'${t}'`).concat(["a", "Ann", " 'a'", "'a", "5"]));
}

function condition(attrs, depth) {
  if (depth > 0 && chance(0.35)) {
    const kind = pick(["AND", "OR", "NOT"]);
    if (kind === "NOT") return `NOT(${condition(attrs, depth - 1)})`;
    return `${kind}(${condition(attrs, depth - 1)},${chance(0.3) ? " " : ""}${condition(attrs, depth - 1)})`;
  }
  const keyword = pick(["EQ", "NEQ", "LT", "LTE", "GT", "GTE", "EQ", "LT", "eq"]);
  const numeric = attrs.length > 0 && chance(0.5) ? pick(attrs)[1] : false;
  const left = operand(attrs, numeric);
  const right = operand(attrs, numeric);
  return chance(0.5) ? `${keyword}(${left},${right})` : `${keyword}(${right},${left})`;
}

// ---- relalg's side ---------------------------------------------------------------------------

// The result table of a report: the lines after its last empty line.
function resultOf(report) {
  const lines = report.split("\n");
  lines.pop();
  const start = lines.lastIndexOf("");
  const [header, ...rows] = lines.slice(start + 1);
  const attrs = header.slice(header.indexOf("(") + 1, header.lastIndexOf(")")).split(", ")
    .map((a) => ({ name: a.slice(0, a.lastIndexOf(" ")), numeric: a.endsWith(" int") }));
  return { header, attrs, rows };
}

function formatRow(values, attrs) {
  return values.map((v, i) => (attrs[i].numeric ? String(v) : `'${v}'`)).join(",");
}

// ---- engines ---------------------------------------------------------------------------------

// RFC 4180 records, as sqlite3 and psql write them.
function parseCsvLines(text) {
  const records = [];
  let record = [], field = "", quoted = false, i = 0, fieldStarted = false;
  while (i < text.length) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i += 2; continue; }
      if (c === '"') { quoted = false; i++; continue; }
      field += c; i++; continue;
    }
    if (c === '"' && !fieldStarted) { quoted = true; fieldStarted = true; i++; continue; }
    if (c === ",") { record.push(field); field = ""; fieldStarted = false; i++; continue; }
    if (c === "\r" && text[i + 1] === "\n") { i++; continue; }
    if (c === "\n") { record.push(field); records.push(record); record = []; field = ""; fieldStarted = false; i++; continue; }
    field += c; fieldStarted = true; i++;
  }
  if (fieldStarted || record.length > 0) { record.push(field); records.push(record); }
  return records;
}

// Splits a shell's output at the markers printed before each case.
function splitCases(output) {
  const results = new Map();
  const parts = output.split(/^@@case (\d+)\n/m);
  for (let k = 1; k < parts.length; k += 2) results.set(Number(parts[k]), parts[k + 1]);
  return results;
}

// A script's tables, each its CREATE TABLE and INSERT statements, and its query. Queries drawn
// over one database mostly use the same tables, and a table whose statements are those an engine
// ran last for that name is not made again: each engine runs every statement of every script, but
// runs statements that make a table it already holds, identically, only once.
function scriptParts(script) {
  const split = script.indexOf("\n-- The query\n");
  const setup = script.slice(0, split);
  const tables = [...setup.matchAll(/^CREATE TABLE (.+) \(\n[\s\S]*?(?=^-- |^COMMIT;)/gm)]
    .map((m) => ({ name: m[1], text: m[0] }));
  return { tables, query: script.slice(split + 1) };
}

// The statements an engine runs for `script`, given the tables it holds (updated).
function statementsFor(script, held) {
  const { tables, query } = scriptParts(script);
  let text = "";
  for (const table of tables) {
    if (held.get(table.name) === table.text) continue;
    if (held.has(table.name)) text += `DROP TABLE ${table.name};\n`;
    text += table.text;
    held.set(table.name, table.text);
  }
  return { setup: text, query };
}

// `held`: the tables the engine already holds, when it keeps them from an earlier run.
function shellScript(cases, marker, held = new Map()) {
  return cases.map((c) => {
    const { setup, query } = statementsFor(c.scripts[c.engine], held);
    return `${setup}${marker}${c.id}\n${query}`;
  }).join("");
}

function runSqlite(cases) {
  const script = ".headers on\n.mode csv\n" + shellScript(cases, ".print @@case ");
  const run = spawnSync("sqlite3", [":memory:"], { input: script, encoding: "utf8", maxBuffer: 1 << 30 });
  return { results: splitCases(run.stdout), errors: run.stderr };
}

function binary(name) {
  const candidates = (process.env.PATH ?? "").split(":").map((d) => path.join(d, name));
  for (const dir of fs.existsSync("/usr/lib/postgresql") ? fs.readdirSync("/usr/lib/postgresql").sort().reverse() : []) {
    candidates.push(path.join("/usr/lib/postgresql", dir, "bin", name));
  }
  return candidates.find((file) => fs.existsSync(file));
}

async function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A PostgreSQL server of its own in a temporary folder, run by an unprivileged user when this
// runs as root (as CI does), on a free port and a socket in that folder.
async function startPostgres() {
  const [initdb, pgCtl, psql] = ["initdb", "pg_ctl", "psql"].map(binary);
  if (!initdb || !pgCtl || !psql) throw new Error("PostgreSQL not found: apt-get install postgresql");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relalg-pg-"));
  const asUser = process.getuid() === 0 ? ["runuser", "-u", "nobody", "--"] : [];
  if (asUser.length > 0) {
    fs.chmodSync(folder, 0o777);
    execFileSync("chown", ["nobody", folder]);
  }
  const run = (args) => execFileSync(asUser[0] ?? args[0], [...asUser.slice(1), ...(asUser.length ? args : args.slice(1))],
    { stdio: ["ignore", "pipe", "pipe"] });
  // A default collation whose order is not the byte order (ICU's en-US: a < B), where the
  // server has ICU, shows that the translation asks for the byte order itself.
  const data = path.join(folder, "data");
  let locale = "ICU en-US";
  try {
    run([initdb, "-D", data, "--auth=trust", "--encoding=UTF8", "--locale=C.UTF-8",
      "--locale-provider=icu", "--icu-locale=en-US", "-U", "relalg"]);
  } catch {
    locale = "C.UTF-8";
    fs.rmSync(data, { recursive: true, force: true });
    run([initdb, "-D", data, "--auth=trust", "--encoding=UTF8", "--locale=C.UTF-8", "-U", "relalg"]);
  }
  const port = await freePort();
  run([pgCtl, "-D", path.join(folder, "data"), "-l", path.join(folder, "log"), "-w", "-o",
    `-p ${port} -k ${folder} -c listen_addresses='' -c fsync=off -c jit=off`, "start"]);
  return {
    locale,
    held: new Map(),
    query(script) {
      const result = spawnSync(psql, ["-X", "-q", "--csv", "-h", folder, "-p", String(port), "-U", "relalg",
        "-d", "postgres", "-v", "ON_ERROR_STOP=0"], { input: script, encoding: "utf8", maxBuffer: 1 << 30 });
      return result;
    },
    stop() {
      try { run([pgCtl, "-D", path.join(folder, "data"), "-m", "immediate", "stop"]); } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    },
  };
}

function runPostgres(server, cases) {
  const script = shellScript(cases, "\\echo @@case ", server.held);
  if (process.env.SAVE_PG) fs.writeFileSync(process.env.SAVE_PG, script);
  const run = server.query(script);
  return { results: splitCases(run.stdout), errors: run.stderr };
}

async function runDuckdb(cases, dialect = "duckdb") {
  const instance = await DuckDBInstance.create(":memory:", { threads: "1" });
  const connection = await instance.connect();
  const results = new Map();
  let errors = "";
  const held = new Map();
  for (const c of cases) {
    const { setup, query } = statementsFor(c.scripts[dialect], held);
    try {
      if (setup) await connection.run(setup);
      const reader = await connection.runAndReadAll(query);
      results.set(c.id, { names: reader.columnNames(), rows: reader.getRows() });
    } catch (error) {
      errors += `case ${c.id}: ${error.message}\n`;
    }
  }
  connection.closeSync();
  instance.closeSync();
  return { results, errors };
}

// ---- the run ---------------------------------------------------------------------------------

// Runs `program` with `args`; resolves to its status, standard output and standard error.
function run(program, args) {
  return new Promise((resolve) => {
    const child = spawn(program, args);
    const out = [], err = [];
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => err.push(d));
    child.on("close", (status) => resolve({
      status, stdout: Buffer.concat(out).toString("utf8"), stderr: Buffer.concat(err).toString("utf8") }));
  });
}

// Queries run in batches: each batch is a shell script that runs relalg and relalg-sql (once per
// engine's dialect) on every input of its share and keeps what they print and their statuses in
// files. Starting the programs from a small shell costs far less than from this process.
const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;

// The dialects a case is translated in: each engine's, with --csv-dir too for a CSV case
// ("sqlite-csv" and so on), and the standard dialect where asked for.
function translations(dialects, csv) {
  const bulk = csv ? dialects.filter((d) => d !== "standard").map((d) => `${d}-csv`) : [];
  return [...dialects, ...bulk];
}

function translateLine(base, number, translation) {
  const [dialect, csv] = translation.split("-");
  const folder = csv ? ` --csv-dir=${quote(path.join(work, "csv", `${number}-${dialect}`))}` : "";
  return `${quote(relalgSql)} ${base}.txt --dialect=${dialect}${folder} > ${base}.${translation} ` +
    `2> ${base}.${translation}.err; echo $? > ${base}.${translation}.status`;
}

async function runCases(list, dialects = engines, csvShare = () => false) {
  const shares = [[], []];
  const wanted = new Map();
  for (const [k, [number, query, database]] of list.entries()) {
    fs.writeFileSync(path.join(work, `${number}.txt`), `${query}\n\n${database}`);
    const base = quote(path.join(work, String(number)));
    const lines = [`${quote(relalg)} ${base}.txt ${base}.report > ${base}.relalg; echo $? > ${base}.relalg.status`];
    wanted.set(number, translations(dialects, csvShare(k)));
    for (const translation of wanted.get(number)) lines.push(translateLine(base, number, translation));
    shares[k % 2].push(...lines);
  }
  await Promise.all(shares.map((lines, k) => {
    const script = path.join(work, `batch${k}.sh`);
    fs.writeFileSync(script, lines.join("\n") + "\n");
    return run("sh", [script]);
  }));
  return list.map(([number, query, database]) => {
    const base = path.join(work, String(number));
    const dialects = wanted.get(number);
    const read = (suffix) => fs.readFileSync(`${base}${suffix}`, "utf8");
    const status = (suffix) => Number(read(`${suffix}.status`));
    const outcome = (() => {
      const ranStatus = status(".relalg");
      if (ranStatus !== 0) {
        // relalg's failure: relalg-sql gives its console text and status, and no SQL, nor
        // any CSV file.
        for (const [dialect] of dialects.filter((d) => d.endsWith("-csv")).map((d) => d.split("-"))) {
          if (fs.existsSync(path.join(work, "csv", `${number}-${dialect}`))) {
            failures.push(`failing query (${dialect}, --csv-dir) left CSV files behind: ${query}`);
          }
        }
        for (const engine of dialects) {
          const [sqlStatus, stdout, stderr] = [status(`.${engine}`), read(`.${engine}`), read(`.${engine}.err`)];
          if (sqlStatus !== ranStatus || stdout !== read(".relalg") || stderr !== "") {
            failures.push(`failing query (${engine}): ${query}\nrelalg: ${ranStatus} ${JSON.stringify(read(".relalg"))}\n` +
              `relalg-sql: ${sqlStatus} ${JSON.stringify(stdout.slice(0, 300))} ${JSON.stringify(stderr)}`);
          }
        }
        return { failing: true };
      }
      const scripts = {};
      for (const engine of dialects) {
        if (status(`.${engine}`) !== 0) {
          failures.push(`relalg-sql refused: ${query}\n${read(`.${engine}.err`)}`);
          return { refused: true };
        }
        scripts[engine] = read(`.${engine}`);
      }
      return { query, database, result: resultOf(read(".report")), scripts };
    })();
    for (const file of fs.readdirSync(work)) {
      if (file.startsWith(`${number}.`)) fs.rmSync(path.join(work, file));
    }
    return outcome;
  });
}

// Cases a generator seldom draws: names SQL must quote or that the script's own columns use,
// a table whose name ends in a space, a query nested deep, operators applied to one table twice.
const R3 = "R(a int, b char(5))\n1,'x'\n-2,'it's'\n1,'x'\n3,'X'\n\nE(a int, b char(5))\n\nQ (a int, b char(5))\n2,'q '\n2,'q'\n";
const FIXED = [
  "rename(R, V(my col, \"q\"))",
  "rename(R, V(SELECT, order))",
  "project(rename(R, V(row_no, place)), place, row_no)",
  "rename(R, V(times, occurrence))",
  "union(R, R)", "minus(R, R)", "product(R, R)", "product(Q , R)", "union(Q ,R)",
  "select(R, EQ(b,'it's'))", "select(R, LT(b,'x,y'))", "select(R, AND(EQ(a,7),EQ(1,2)))", "select(R, OR(GT(a,-5),EQ(1,2)))",
  "select(E, EQ(1,2))",
  "project(product(R, rename(R, S(A, B))), B, b, A)",
  Array.from({ length: 60 }, () => "select(").join("") + "R" +
    Array.from({ length: 60 }, (_, i) => `, NEQ(a,${i + 10}))`).join(""),
].map((query) => ({ query, database: R3 }));
// Cells whose texts a CSV file must quote or keep exactly: a comma (only a cell's first byte can
// be one), a CR inside a line, double quotes, spaces alone, texts that read as numbers or as
// PostgreSQL's and DuckDB's NULL markers, an empty text.
const W = "W(a int, b char(5))\n1,,x\n2,'x\rcr'\n3,\"dq\"\n4,'  '\n5,''\n6,'-0'\n7,'1e3'\n8,\\N\n9,NULL\n";
FIXED.push(...["W", "union(W, W)", "select(W, LT(b,'1'))", "project(W, b)"]
  .map((query) => ({ query, database: W })));

// The manual's examples (docs/sql.md): each input file in a relalg-input block, and the SQL
// block after it, which must be the query that relalg-sql writes for sqlite.
const manual = fs.readFileSync(path.join(root, "docs/sql.md"), "utf8");
const MANUAL = [...manual.matchAll(/```relalg-input\n([\s\S]*?)```(?:[\s\S]*?```sql\n([\s\S]*?)```)?/g)]
  .map((m) => {
    const [query, , ...rest] = m[1].split("\n");
    return { query, database: rest.join("\n"), sql: m[2] };
  });
FIXED.push(...MANUAL);

// Inputs relalg evaluates but SQL cannot state: relalg-sql says why on standard error, with
// status 3 and no SQL.
const REFUSED = [
  ["R", "R(a int, b char(5))\n1,'x\0y'\n", "sqlite"],  // a NUL byte
  ["R", "R(a int, b char(5))\n1,'\xff'\n", "postgres"],  // not UTF-8
  ["rename(R, V(a,))", "R(a int, b char(5))\n1,'x'\n", "duckdb"],  // a column without a name
  ["E", "E\n", "sqlite"],  // a table without attributes
];

// A table large enough that its rows are written in pieces on several threads.
const BIG = `B(a int, b char(9))\n${Array.from({ length: 100000 }, (_, i) => `${i % 977},'t ${i % 1013}'`)
  .join("\n")}\n\nC(a int, b char(9))\n5,'t 5'\n-1,'new'\n`;
FIXED.push({ query: "union(B, C)", database: BIG });

const cases = [];
const failures = [];
let failing = 0;
let attempts = 0;
let database = tables();
const generationStarted = Date.now();
// The fixed cases are also written in the standard dialect, which DuckDB runs too.
const fixedOutcomes = await runCases(FIXED.map(({ query, database: fixedDatabase }, k) =>
  [`fixed${k}`, query, fixedDatabase]), engines.includes("duckdb") ? [...engines, "standard"] : engines,
() => true);
for (const [k, outcome] of fixedOutcomes.entries()) {
  const { query, sql } = FIXED[k];
  if (outcome.failing || outcome.refused) {
    failures.push(`fixed case failed in relalg or relalg-sql: ${query}`);
    continue;
  }
  cases.push({ id: cases.length, ...outcome });
  if (sql !== undefined && outcome.scripts.sqlite !== undefined && !outcome.scripts.sqlite.includes(sql)) {
    failures.push(`docs/sql.md shows SQL that relalg-sql does not write for ${query}:\n${outcome.scripts.sqlite}`);
  }
}
for (const [k, [query, tablesText, dialect]] of REFUSED.entries()) {
  const input = path.join(work, `refused${k}.txt`);
  fs.writeFileSync(input, Buffer.from(`${query}\n\n${tablesText}`, "latin1"));
  const sql = await run(relalgSql, [input, `--dialect=${dialect}`]);
  if (sql.status !== 3 || sql.stdout !== "" || !sql.stderr.startsWith("relalg-sql: ")) {
    failures.push(`relalg-sql should refuse ${JSON.stringify(query)} over ${JSON.stringify(tablesText)} ` +
      `(${dialect}): status ${sql.status}, ${JSON.stringify(sql.stdout.slice(0, 200))} ${JSON.stringify(sql.stderr)}`);
  }
}
// The command line around the script, on a table large enough that its rows are written in
// pieces, ahead, while the query is evaluated: the script is the same whether it goes to a pipe,
// to a new file or over a longer file, and a query that fails leaves no file and no CSV folder.
{
  const input = path.join(work, "big.txt");
  const tablesText = BIG;
  fs.writeFileSync(input, `union(B, C)\n\n${tablesText}`);
  const piped = await run(relalgSql, [input, "--dialect=sqlite"]);
  const file = path.join(work, "big.sql");
  fs.writeFileSync(file, "x".repeat(piped.stdout.length + 5000));
  const over = await run(relalgSql, [input, "--dialect=sqlite", `--output=${file}`]);
  const overText = fs.readFileSync(file, "utf8");
  fs.rmSync(file);
  const fresh = await run(relalgSql, [input, "--dialect=sqlite", `--output=${file}`]);
  const freshText = fs.readFileSync(file, "utf8");
  if (piped.status !== 0 || over.status !== 0 || fresh.status !== 0 || !piped.stdout.includes("INSERT INTO") ||
      overText !== piped.stdout || freshText !== piped.stdout) {
    failures.push(`the script of a large table differs between a pipe, a file written over and a new file ` +
      `(statuses ${piped.status}, ${over.status}, ${fresh.status}; lengths ${piped.stdout.length}, ` +
      `${overText.length}, ${freshText.length})`);
  }
  const commandLines = [
    // relalg cannot evaluate it: the first row reaches a comparison of two literals.
    { query: "select(B, EQ(1,2))", args: ["--dialect=postgres"], status: 1,
      stdout: "Hiba a lekerdezesben: EQ(1,2)\n", stderr: "" },
    { query: "select(B, EQ(1,2))", args: ["--dialect=duckdb", "--csv-dir"], status: 1,
      stdout: "Hiba a lekerdezesben: EQ(1,2)\n", stderr: "" },
    { query: "B", args: ["--dialect=standard", "--csv-dir"], status: 1, stdout: "",
      stderr: "relalg-sql: --csv-dir needs --dialect=sqlite, postgres or duckdb: standard SQL has no bulk load\n" },
    { query: "B", args: ["--dialect=sqlite", "--csv-dir=FILE"], status: 1, stdout: "",
      stderr: `relalg-sql: cannot write ${input}/B.csv\n` },
  ];
  for (const [k, c] of commandLines.entries()) {
    const caseInput = path.join(work, `line${k}.txt`);
    fs.writeFileSync(caseInput, `${c.query}\n\n${tablesText}`);
    const output = path.join(work, `line${k}.sql`);
    const folder = path.join(work, `line${k}-csv`);
    const args = c.args.map((a) => (a === "--csv-dir" ? `--csv-dir=${folder}` : a.replace("FILE", input)));
    const got = await run(relalgSql, [caseInput, ...args, `--output=${output}`]);
    const left = [output, folder].filter((f) => fs.existsSync(f));
    if (got.status !== c.status || got.stdout !== c.stdout || got.stderr !== c.stderr || left.length > 0) {
      failures.push(`relalg-sql ${c.query} ${args.join(" ")}: status ${got.status}, ` +
        `${JSON.stringify(got.stdout)} ${JSON.stringify(got.stderr)}; left behind: ${left.join(", ")}`);
    }
  }
}
// Queries are drawn in batches and run a few at a time; the draw does not depend on the runs.
while (cases.length < wanted + FIXED.length && attempts < wanted * 5) {
  const batch = [];
  for (let k = 0; k < 64; ++k) {
    ++attempts;
    if (attempts % 25 === 0) database = tables();
    batch.push([attempts, expression(1 + Math.floor(random() * 3)).text, database]);
  }
  const outcomes = await runCases(batch, engines, (k) => k % 4 === 0);
  for (const outcome of outcomes) {
    if (outcome.failing) ++failing;
    else if (!outcome.refused && cases.length < wanted + FIXED.length) cases.push({ id: cases.length, ...outcome });
  }
}
const timings = { "relalg and relalg-sql": Date.now() - generationStarted };

function compare(engine, c, names, rows) {
  const expectedNames = c.result.attrs.map((a) => a.name);
  const got = rows.map((values) => formatRow(values, c.result.attrs));
  const namesAgree = names === null || JSON.stringify(names) === JSON.stringify(expectedNames);
  if (!namesAgree || JSON.stringify(got) !== JSON.stringify(c.result.rows)) {
    failures.push(`${engine} disagrees on case ${c.id}: ${c.query}\n--- input tables\n${c.database}` +
      `--- relalg\n${[c.result.header, ...c.result.rows].join("\n")}\n--- ${engine} (${names})\n${got.join("\n")}\n` +
      `--- script\n${c.scripts[engine]}`);
  }
}

// A shell's CSV answer: the header line when it printed one (sqlite3 prints none for no rows).
function compareCsv(engine, run, list) {
  for (const c of list) {
    const text = run.results.get(c.id);
    if (text === undefined) {
      failures.push(`${engine} gave no result for case ${c.id}: ${c.query}`);
      continue;
    }
    const records = parseCsvLines(text);
    const names = records.length > 0 ? records.shift() : (engine.startsWith("sqlite") ? null : []);
    compare(engine, c, names, records);
  }
  if (run.errors) failures.push(`${engine} reported errors:\n${run.errors.slice(0, 4000)}`);
}

let started = Date.now();
// The cases translated with --csv-dir too, for `engine`'s dialect, marked for that translation.
const csvCases = (engine) => cases.filter((c) => c.scripts[`${engine}-csv`] !== undefined)
  .map((c) => ({ ...c, engine: `${engine}-csv` }));
const csvCounts = {};
if (engines.includes("sqlite")) {
  compareCsv("sqlite", runSqlite(cases.map((c) => ({ ...c, engine: "sqlite" }))), cases);
  const loaded = csvCases("sqlite");
  compareCsv("sqlite-csv", runSqlite(loaded), loaded);
  csvCounts.sqlite = loaded.length;
  timings.sqlite = Date.now() - started;
}
if (engines.includes("postgres")) {
  started = Date.now();
  const server = await startPostgres();
  timings["postgres start"] = Date.now() - started;
  console.log(`PostgreSQL default collation: ${server.locale}`);
  try {
    compareCsv("postgres", runPostgres(server, cases.map((c) => ({ ...c, engine: "postgres" }))), cases);
    const loaded = csvCases("postgres");
    compareCsv("postgres-csv", runPostgres(server, loaded), loaded);
    csvCounts.postgres = loaded.length;
  } finally {
    server.stop();
  }
  timings.postgres = Date.now() - started;
}
if (engines.includes("duckdb")) {
  started = Date.now();
  const run = await runDuckdb(cases);
  for (const c of cases) {
    const answer = run.results.get(c.id);
    if (answer) compare("duckdb", c, answer.names, answer.rows);
  }
  if (run.errors) failures.push(`duckdb reported errors:\n${run.errors.slice(0, 4000)}`);
  const loaded = csvCases("duckdb");
  const bulk = await runDuckdb(loaded, "duckdb-csv");
  for (const c of loaded) {
    const answer = bulk.results.get(c.id);
    if (answer) compare("duckdb-csv", c, answer.names, answer.rows);
    else failures.push(`duckdb gave no result for case ${c.id} (--csv-dir): ${c.query}`);
  }
  if (bulk.errors) failures.push(`duckdb reported errors (--csv-dir):\n${bulk.errors.slice(0, 4000)}`);
  csvCounts.duckdb = loaded.length;
  const standard = await runDuckdb(cases.filter((c) => c.scripts.standard !== undefined), "standard");
  for (const c of cases) {
    const answer = standard.results.get(c.id);
    if (answer) compare("standard", c, answer.names, answer.rows);
  }
  if (standard.errors) failures.push(`duckdb reported errors (standard dialect):\n${standard.errors.slice(0, 4000)}`);
  console.log(`the standard dialect on DuckDB: ${standard.results.size} queries`);
  timings.duckdb = Date.now() - started;
}
fs.rmSync(work, { recursive: true, force: true });

const rows = cases.reduce((n, c) => n + c.result.rows.length, 0);
console.log(`queries relalg evaluates: ${cases.length} (${rows} result rows), each on ${engines.join(", ")}; ` +
  `queries relalg cannot evaluate: ${failing}, each checked for relalg's message and status`);
console.log(`of them loaded from CSV files (--csv-dir) too: ${JSON.stringify(csvCounts)}`);
console.log(`engine time (ms): ${JSON.stringify(timings)}`);
console.log(`mismatches: ${failures.length}`);
for (const failure of failures.slice(0, 10)) console.log(`\n${failure}`);
process.exit(failures.length === 0 ? 0 : 1);
