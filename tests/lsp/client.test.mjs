// relalg-check --lsp driven by the protocol packages that VS Code's language client is built on
// (vscode-languageserver-protocol over vscode-jsonrpc), as an editor drives it: open a document,
// get findings, apply a quick fix, complete, hover, type quickly, open a million-row document;
// and raw bytes that no client should send, which must get error answers, never a crash.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  createProtocolConnection, StreamMessageReader, StreamMessageWriter,
  InitializeRequest, DidOpenTextDocumentNotification, DidChangeTextDocumentNotification,
  PublishDiagnosticsNotification, CodeActionRequest, CompletionRequest, HoverRequest,
  ShutdownRequest, ExitNotification,
} from 'vscode-languageserver-protocol/node.js';
import { checkBinary } from './support.mjs';

const uri = 'file:///tmp/school.ra';
const tables = "\nStudent(id int, name char(20), city char(12))\n1,'Kiss Anna','Szeged'\n2,'Nagy Bence','Pecs'\n";

function startServer() {
  const child = spawn(checkBinary, ['--lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const connection = createProtocolConnection(
    new StreamMessageReader(child.stdout), new StreamMessageWriter(child.stdin));
  const published = [];
  const waiters = [];
  connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
    published.push(params);
    for (const waiter of waiters.splice(0)) waiter();
  });
  connection.listen();
  // The next diagnostics for `version`.
  const diagnosticsFor = (version) => new Promise((resolve) => {
    const look = () => {
      const found = published.find((p) => p.version === version);
      if (found) resolve(found.diagnostics); else waiters.push(look);
    };
    look();
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, connection, published, diagnosticsFor, exited, stderr: () => stderr };
}

async function stop(server) {
  await server.connection.sendRequest(ShutdownRequest.type);
  await server.connection.sendNotification(ExitNotification.type);
  const { code, signal } = await server.exited;
  server.connection.dispose();
  assert.equal(signal, null);
  assert.equal(code, 0);
  assert.equal(server.stderr(), '');
}

function applyEdits(text, edits) {
  const lines = text.split('\n');
  for (const edit of [...edits].reverse()) {
    const { start, end } = edit.range;
    assert.equal(start.line, end.line);
    const line = lines[start.line];
    lines[start.line] = line.slice(0, start.character) + edit.newText + line.slice(end.character);
  }
  return lines.join('\n');
}

test('findings, a quick fix, completion and hover', async () => {
  const server = startServer();
  const { connection } = server;
  const init = await connection.sendRequest(InitializeRequest.type,
    { processId: process.pid, rootUri: null, capabilities: {} });
  assert.equal(init.capabilities.hoverProvider, true);
  connection.sendNotification('initialized', {});
  let text = 'project(student, name)\n' + tables;
  connection.sendNotification(DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'relalg', version: 1, text } });
  const diagnostics = await server.diagnosticsFor(1);
  assert.equal(diagnostics.length, 1);
  assert.equal(diagnostics[0].severity, 1);
  assert.match(diagnostics[0].message, /'student' is neither a table/);
  assert.deepEqual(diagnostics[0].range, { start: { line: 0, character: 8 }, end: { line: 0, character: 15 } });

  const actions = await connection.sendRequest(CodeActionRequest.type, {
    textDocument: { uri }, range: diagnostics[0].range, context: { diagnostics },
  });
  assert.equal(actions.length, 1);
  assert.equal(actions[0].kind, 'quickfix');
  const edits = actions[0].edit.changes[uri];
  text = applyEdits(text, edits);
  assert.ok(text.startsWith('project(Student, name)\n'));
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: edits.map((edit) => ({ range: edit.range, text: edit.newText })),
  });
  assert.deepEqual(await server.diagnosticsFor(2), []);

  // Half typed: an unclosed parenthesis still completes the attributes of the table read.
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ text: 'select(Student, AND(EQ(ci\n' + tables }],
  });
  const completion = await connection.sendRequest(CompletionRequest.type,
    { textDocument: { uri }, position: { line: 0, character: 25 } });
  assert.deepEqual(completion.items.map((item) => item.label), ['id', 'name', 'city']);
  assert.deepEqual(completion.items[2].textEdit.range,
    { start: { line: 0, character: 23 }, end: { line: 0, character: 25 } });
  const operators = await connection.sendRequest(CompletionRequest.type,
    { textDocument: { uri }, position: { line: 0, character: 0 } });
  assert.ok(operators.items.some((item) => item.label === 'select' && item.detail === 'select(TABLE, CONDITION)'));

  await server.diagnosticsFor(3);
  const hover = await connection.sendRequest(HoverRequest.type,
    { textDocument: { uri }, position: { line: 0, character: 9 } });
  assert.match(hover.contents.value, /^table Student\(id int, name char\(20\), city char\(12\)\)\n2 rows/);
  await stop(server);
});

// A guess is a code action only where one reading is plausible and the query runs with it: the
// accent-only attribute and the misspelt operator get one, and applying both leaves no finding; a
// name with two plausible readings and an operator no keyword is near get none.
test('a "did you mean" with one plausible reading is a code action; others are not', async () => {
  const server = startServer();
  const { connection } = server;
  await connection.sendRequest(InitializeRequest.type,
    { processId: process.pid, rootUri: null, capabilities: {} });
  connection.sendNotification('initialized', {});
  const places = "\nHely(város char(20), ár1 int, ár2 int)\n'Pécs',1,2\n";
  let text = 'selcet(Hely, EQ(varos,\'Pécs\'))\n' + places;
  connection.sendNotification(DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'relalg', version: 1, text } });
  const actionsAt = async (diagnostic) => connection.sendRequest(CodeActionRequest.type, {
    textDocument: { uri }, range: diagnostic.range, context: { diagnostics: [diagnostic] },
  });
  let version = 1;
  for (const [finding, title] of [[/'selcet' is not one of the six/, 'write select'],
    [/'varos'/, 'write város']]) {
    const diagnostics = await server.diagnosticsFor(version);
    assert.match(diagnostics[0].message, finding);
    const actions = await actionsAt(diagnostics[0]);
    assert.deepEqual(actions.map((action) => action.title), [title]);
    const edits = actions[0].edit.changes[uri];
    text = applyEdits(text, edits);
    version += 1;
    connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version },
      contentChanges: edits.map((edit) => ({ range: edit.range, text: edit.newText })),
    });
  }
  assert.ok(text.startsWith("select(Hely, EQ(város,'Pécs'))\n"));
  assert.deepEqual(await server.diagnosticsFor(version), []);

  for (const query of ['project(Hely, ár)', 'J2(Hely, Hely)']) {
    version += 1;
    connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version }, contentChanges: [{ text: query + '\n' + places }],
    });
    const diagnostics = await server.diagnosticsFor(version);
    assert.equal(diagnostics[0].severity, 1, query);
    assert.deepEqual(await actionsAt(diagnostics[0]), [], query);
  }
  await stop(server);
});

test('a burst of changes is checked once, for its last version', async () => {
  const server = startServer();
  const { connection } = server;
  await connection.sendRequest(InitializeRequest.type, { processId: null, rootUri: null, capabilities: {} });
  connection.sendNotification(DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'relalg', version: 1, text: 'S\n' + tables } });
  const query = 'select(Student, EQ(city,Pecs))';
  for (let i = 1; i <= query.length; ++i) {
    connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: 1 + i },
      contentChanges: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: i - 1 } },
        text: query.slice(0, i) }],
    });
  }
  const last = 1 + query.length;
  const diagnostics = await server.diagnosticsFor(last);
  assert.match(diagnostics[0].message, /'Pecs' is not an attribute/);
  assert.ok(server.published.length < query.length / 2, `${server.published.length} publications`);
  assert.ok(server.published.every((p) => p.version === 1 || p.version === last));
  await stop(server);
});

test('a million-row document: answers come while it is checked', async (t) => {
  const server = startServer();
  const { connection } = server;
  await connection.sendRequest(InitializeRequest.type, { processId: null, rootUri: null, capabilities: {} });
  const rows = [];
  for (let i = 0; i < 1000000; ++i) rows.push(`${i},'name ${i % 977}','city ${i % 13}'`);
  const text = "select(Student, EQ(city, 'city 3'))\n\nStudent(id int, name char(20), city char(12))\n" +
    rows.join('\n') + '\n';
  const opened = Date.now();
  connection.sendNotification(DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'relalg', version: 1, text } });
  const order = [];
  const diagnostics = server.diagnosticsFor(1).then((d) => { order.push('diagnostics'); return d; });
  const completion = await connection.sendRequest(CompletionRequest.type,
    { textDocument: { uri }, position: { line: 0, character: 19 } });
  order.push('completion');
  assert.deepEqual(completion.items.map((item) => item.label), ['id', 'name', 'city']);
  const found = await diagnostics;
  t.diagnostic(`${text.length} bytes: completion answered, diagnostics ${Date.now() - opened} ms after opening`);
  assert.deepEqual(order, ['completion', 'diagnostics']);
  assert.match(found[0].message, /the space after the comma is part of the literal/);
  // Typing in the query of the large document: the change is small, the check is the cost.
  const changed = Date.now();
  connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ range: { start: { line: 0, character: 24 }, end: { line: 0, character: 25 } }, text: '' }],
  });
  assert.deepEqual(await server.diagnosticsFor(2), []);
  t.diagnostic(`after an edit of the query, diagnostics ${Date.now() - changed} ms later`);
  await stop(server);
});

// Raw bytes, framed by hand: each bad message gets its error answer and the server goes on.
test('bad messages get JSON-RPC errors, never a crash', async () => {
  const child = spawn(checkBinary, ['--lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  const messages = [
    '{"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}}',
    '{broken',
    '{"jsonrpc":"2.0","id":2,"method":"initialize","params":{"capabilities":{}}}',
    '{"jsonrpc":"2.0","id":3,"method":"no/such/method"}',
    '{"jsonrpc":"2.0","id":4,"method":"textDocument/completion","params":{"textDocument":{"uri":"file:///x"},"position":{"line":0,"character":0}}}',
    '{"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":7}}}',
    '{"jsonrpc":"2.0","id":6,"method":"shutdown"}',
    '{"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{}}',
  ];
  child.stdin.write('Content-Type: nothing\r\n\r\n');
  for (const message of messages) child.stdin.write(frame(message));
  child.stdin.write(frame('{"jsonrpc":"2.0","method":"exit"}'));
  const { code } = await new Promise((resolve) => child.on('exit', (c) => resolve({ code: c })));
  assert.equal(code, 0);
  const answers = out.split(/Content-Length: \d+\r\n\r\n/).filter(Boolean).map((body) => JSON.parse(body));
  const byId = Object.fromEntries(answers.filter((a) => a.id !== null).map((a) => [a.id, a]));
  const nullIds = answers.filter((a) => a.id === null).map((a) => a.error.code);
  assert.deepEqual(nullIds, [-32700, -32700]);  // the bad header, the broken JSON
  assert.equal(byId[1].error.code, -32002);
  assert.ok(byId[2].result.capabilities);
  assert.equal(byId[3].error.code, -32601);
  assert.equal(byId[4].error.code, -32602);
  assert.equal(byId[5].error.code, -32602);
  assert.equal(byId[6].result, null);
  assert.equal(byId[7].error.code, -32600);
});
