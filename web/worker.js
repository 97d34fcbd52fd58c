// The playground's Web Worker: it runs relalg off the page's thread, so a large input never
// freezes the page. The page builds this worker from a Blob holding the WebAssembly module's
// script (which defines createRelalgEngine) followed by this script. The page keeps two: one for
// Run and the questions about its result, one for the findings while typing, completion and hover.
//
// Messages from the page, each with an `id` the answer repeats:
//   {kind: 'run', input}        one evaluation: report, console, status, findings, tree, schema,
//                               result (the engine's analyse)
//   {kind: 'check', input}      the findings alone
//   {kind: 'node', node}        the result of a node of the last run's tree
//   {kind: 'table', index}      the first rows of a table of the last run
//   {kind: 'csv'}               the last run's result as CSV
//   {kind: 'sql', input, dialect}   the query in SQL, for the SQL tab
//   {kind: 'complete', input, offset}, {kind: 'hover', input, offset}   offset: in UTF-8 bytes
// Answers:  {kind: 'answer', id, ...}, or {kind: 'failed', id, message} when the module stopped
//           (the page then starts a fresh worker). The outcome of a run and of a check comes as
//           JSON text (`json`), which the page parses faster than it receives as many objects.
'use strict';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', {ignoreBOM: true});
const enginePromise = createRelalgEngine();

enginePromise.catch((error) => postMessage({kind: 'failed', id: null, message: String(error)}));

// The browser compiles each of the module's functions when it is first called, so the first
// evaluation pays for compiling most of the engine. A tiny one as soon as the module is ready,
// while the page is still building its editor, takes that off the first answer; not when a
// request is already waiting, which would then wait for it. Its outcome is replaced by the first
// real run's.
const kWarmUpInput = "project(select(R, AND(EQ(a,1),NOT(LT(b,'x')))), b)\n\nR(a int, b char(5))\n1,'x'\n";
let asked = false;
enginePromise.then((engine) => {
  if (asked) return;
  try {
    engine.analyse(encoder.encode(kWarmUpInput));
  } catch (error) {
    // A failure here shows again, and is answered, at the first real request.
  }
});

// The input reaches the core as the UTF-8 bytes of the editor's text.
function analyse(engine, input) {
  const started = performance.now();
  const ran = engine.analyse(encoder.encode(input));
  const elapsed = performance.now() - started;
  const console = ran.consoleBytes ? decoder.decode(ran.consoleBytes) : undefined;
  return {report: ran.report, json: ran.json, console, elapsed};
}

// Completion and hover come from the same functions as the language server's.
function assist(engine, name, input, offset) {
  return JSON.parse(engine[name](encoder.encode(input), offset));
}

const handlers = {
  run: (engine, m) => analyse(engine, m.input),
  check: (engine, m) => ({json: engine.check(encoder.encode(m.input))}),
  node: (engine, m) => JSON.parse(engine.nodeResult(m.node)),
  table: (engine, m) => JSON.parse(engine.tableRows(m.index)),
  csv: (engine) => ({text: engine.resultCsv()}),
  sql: (engine, m) => JSON.parse(engine.sql(encoder.encode(m.input), m.dialect)),
  complete: (engine, m) => assist(engine, 'complete', m.input, m.offset),
  hover: (engine, m) => assist(engine, 'hover', m.input, m.offset),
};

self.onmessage = async (event) => {
  const message = event.data;
  const handler = handlers[message.kind];
  if (!handler) return;
  asked = true;
  try {
    const engine = await enginePromise;
    const answer = handler(engine, message);
    const transfer = answer.report ? [answer.report.buffer] : [];
    postMessage({...answer, kind: 'answer', id: message.id}, transfer);
  } catch (error) {
    postMessage({kind: 'failed', id: message.id, message: String(error && error.message || error)});
  }
};
