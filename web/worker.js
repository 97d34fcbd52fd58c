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
//   {kind: 'complete', input, line, col}, {kind: 'hover', input, line, col}
// Answers:  {kind: 'answer', id, ...}, or {kind: 'failed', id, message} when the module stopped
//           (the page then starts a fresh worker).
'use strict';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', {ignoreBOM: true});
const enginePromise = createRelalgEngine();

enginePromise.catch((error) => postMessage({kind: 'failed', id: null, message: String(error)}));

// The input reaches the core as the UTF-8 bytes of the editor's text.
function analyse(engine, input) {
  const started = performance.now();
  const ran = engine.analyse(encoder.encode(input));
  const elapsed = performance.now() - started;
  const outcome = JSON.parse(ran.json);
  if (ran.consoleBytes) outcome.console = decoder.decode(ran.consoleBytes);
  return {report: ran.report, outcome, elapsed};
}

// The language-server functions, where this build of the engine has them.
function assist(engine, name, input, line, col) {
  if (typeof engine[name] !== 'function') return {unavailable: true};
  return JSON.parse(engine[name](encoder.encode(input), line, col));
}

const handlers = {
  run: (engine, m) => analyse(engine, m.input),
  check: (engine, m) => JSON.parse(engine.check(encoder.encode(m.input))),
  node: (engine, m) => JSON.parse(engine.nodeResult(m.node)),
  table: (engine, m) => JSON.parse(engine.tableRows(m.index)),
  csv: (engine) => ({text: engine.resultCsv()}),
  complete: (engine, m) => assist(engine, 'complete', m.input, m.line, m.col),
  hover: (engine, m) => assist(engine, 'hover', m.input, m.line, m.col),
};

self.onmessage = async (event) => {
  const message = event.data;
  const handler = handlers[message.kind];
  if (!handler) return;
  try {
    const engine = await enginePromise;
    const answer = handler(engine, message);
    const transfer = answer.report ? [answer.report.buffer] : [];
    postMessage({kind: 'answer', id: message.id, ...answer}, transfer);
  } catch (error) {
    postMessage({kind: 'failed', id: message.id, message: String(error && error.message || error)});
  }
};
