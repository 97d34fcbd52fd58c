// The language server's relalg.showSql command driven by the protocol packages of VS Code's
// language client: the script it returns for an open document is relalg-sql's, runs on sqlite3
// with relalg's rows, follows the document's edits, and is withheld when relalg fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  createProtocolConnection, StreamMessageReader, StreamMessageWriter,
  InitializeRequest, DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  PublishDiagnosticsNotification, ExecuteCommandRequest, ShutdownRequest, ExitNotification,
} from 'vscode-languageserver-protocol/node.js';
import { checkBinary } from './support.mjs';

const buildDir = path.dirname(checkBinary);
const relalgBinary = process.env.RELALG || path.join(buildDir, 'relalg');
const sqlBinary = process.env.RELALG_SQL || path.join(buildDir, 'relalg-sql');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-showsql-'));
const uri = 'file:///tmp/courses.ra';

const tables = "\nStudent(id int, name char(20), city char(12))\n" +
  "1,'Kiss Anna','Szeged'\n2,'Nagy Bence','szeged'\n3,'Kiss Anna','Szeged '\n4,'Toth Cili','Pecs'\n" +
  "\nCourse(code char(6), credits int)\n'MAT1',5\n'mat1',-3\n";

// relalg's result rows for `text`, as lines.
function relalgRows(text) {
  const input = path.join(scratch, 'input.txt');
  const report = path.join(scratch, 'report.txt');
  fs.writeFileSync(input, text);
  execFileSync(relalgBinary, [input, report]);
  const lines = fs.readFileSync(report, 'utf8').split('\n');
  if (lines.at(-1) === '') lines.pop();
  return lines.slice(lines.lastIndexOf('') + 2);
}

// The rows the script gives on sqlite3, in its quote mode, which writes these rows as relalg does.
function sqliteRows(script) {
  const out = execFileSync('sqlite3', [':memory:'], { input: '.mode quote\n' + script, encoding: 'utf8' });
  return out.split('\n').filter((line) => line !== '');
}

// relalg-sql's script for `text`, but for the heading's first line, which names the input.
function relalgSqlScript(text, dialect) {
  const input = path.join(scratch, 'input.txt');
  fs.writeFileSync(input, text);
  const script = execFileSync(sqlBinary, [input, `--dialect=${dialect}`], { encoding: 'utf8' });
  return script.slice(script.indexOf('\n'));
}

test('relalg.showSql: the script of the document as edited', async () => {
  const child = spawn(checkBinary, ['--lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const connection = createProtocolConnection(
    new StreamMessageReader(child.stdout), new StreamMessageWriter(child.stdin));
  const published = new Map();
  connection.onNotification(PublishDiagnosticsNotification.type, (p) => published.set(p.version, p.diagnostics));
  connection.listen();
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));

  const init = await connection.sendRequest(InitializeRequest.type,
    { processId: process.pid, rootUri: null, capabilities: {} });
  assert.deepEqual(init.capabilities.executeCommandProvider.commands, ['relalg.showSql']);
  connection.sendNotification('initialized', {});

  let text = "project(select(product(Student, Course), GT(credits, -4)), name, code)\n" + tables;
  connection.sendNotification(DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'relalg', version: 1, text } });
  const showSql = (dialect) => connection.sendRequest(ExecuteCommandRequest.type,
    { command: 'relalg.showSql', arguments: dialect ? [uri, { dialect }] : [uri] });

  for (const dialect of ['sqlite', 'postgres', 'duckdb', 'standard']) {
    const answer = await showSql(dialect);
    assert.equal(answer.dialect, dialect);
    assert.ok(answer.sql.startsWith(`-- The query of ${uri} in SQL (${dialect})`), answer.sql.slice(0, 80));
    assert.equal(answer.sql.slice(answer.sql.indexOf('\n')), relalgSqlScript(text, dialect));
  }
  let answer = await showSql('sqlite');
  assert.deepEqual(sqliteRows(answer.sql), relalgRows(text));
  assert.ok(relalgRows(text).length >= 4);

  // An incremental edit, as an editor sends one: GT(credits, -4) becomes GT(credits, 0).
  const column = text.indexOf('-4');
  text = text.slice(0, column) + '0' + text.slice(column + 2);
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ range: { start: { line: 0, character: column }, end: { line: 0, character: column + 2 } }, text: '0' }],
  });
  answer = await showSql('sqlite');
  const rows = sqliteRows(answer.sql);
  assert.deepEqual(rows, relalgRows(text));
  assert.ok(rows.every((row) => row.endsWith("'MAT1'")), rows.join('\n'));

  // Without a dialect, relalg-sql's default.
  answer = await showSql();
  assert.equal(answer.dialect, 'standard');
  assert.equal(answer.sql.slice(answer.sql.indexOf('\n')), relalgSqlScript(text, 'standard'));

  // A query relalg cannot evaluate: no script; the diagnostics say why.
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ range: { start: { line: 0, character: 23 }, end: { line: 0, character: 30 } }, text: 'student' }],
  });
  answer = await showSql('sqlite');
  assert.equal(answer.sql, null);
  assert.equal(answer.reason, 'relalg cannot evaluate the query; its errors say why');
  await new Promise((resolve) => { const look = () => (published.has(3) ? resolve() : setTimeout(look, 20)); look(); });
  assert.ok(published.get(3).some((d) => d.severity === 1 && /'student'/.test(d.message)));

  await assert.rejects(showSql('mysql'), (error) => error.code === -32602 && /dialect/.test(error.message));
  await assert.rejects(connection.sendRequest(ExecuteCommandRequest.type,
    { command: 'relalg.showSql', arguments: ['file:///never/opened.ra'] }),
  (error) => error.code === -32602 && /no open document/.test(error.message));

  await connection.sendRequest(ShutdownRequest.type);
  await connection.sendNotification(ExitNotification.type);
  assert.equal(await exited, 0);
  connection.dispose();
  assert.equal(stderr, '');
  fs.rmSync(scratch, { recursive: true, force: true });
});
