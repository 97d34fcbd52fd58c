// The playground's Web Worker: it runs relalg off the page's thread, so a large input never
// freezes the page. The page builds this worker from a Blob holding the WebAssembly module's
// script (which defines createRelalgEngine) followed by this script.
//
// Messages from the page:  {kind: 'run', id, input}     input: the editor's text
// Messages to the page:    {kind: 'done', id, report, console, status, findings, tree, elapsed}
//                          {kind: 'failed', id, message}  the module stopped; the page starts anew
'use strict';

const encoder = new TextEncoder();
const enginePromise = createRelalgEngine();

enginePromise.catch((error) => postMessage({kind: 'failed', id: null, message: String(error)}));

// The input reaches the core as the UTF-8 bytes of the editor's text.
function runOnce(engine, input) {
  const bytes = encoder.encode(input);
  const checked = engine.check(bytes);
  const started = performance.now();
  const ran = engine.run(bytes);
  const elapsed = performance.now() - started;
  return {
    report: ran.report,
    console: ran.console,
    status: ran.status,
    findings: checked.findings,
    tree: checked.tree,
    elapsed,
  };
}

self.onmessage = async (event) => {
  const {kind, id, input} = event.data;
  if (kind !== 'run') return;
  try {
    const engine = await enginePromise;
    const result = runOnce(engine, input);
    postMessage({kind: 'done', id, ...result}, [result.report.buffer]);
  } catch (error) {
    postMessage({kind: 'failed', id, message: String(error && error.message || error)});
  }
};
