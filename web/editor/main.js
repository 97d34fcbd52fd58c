// The playground page: a CodeMirror editor for the input file, findings while typing, a Run that
// hands the text to relalg in a Web Worker, and everything one evaluation gives: the report and
// console text exactly as the command line gives them, the result as a table, the query's tree
// with every node's rows, the loaded tables. Bundled with esbuild into the one-file page.
//
// What the page promises (its tests rely on it):
// - Opened with #input=<encodeURIComponent of the input's text>, it loads that input and runs it
//   (#z=<deflate, base64url> is the compressed form of the same link).
// - #report's text is the report and #console's the console text, as relalg writes them (for an
//   input that is UTF-8 text); #status receives the exit status last, when the run is over, and is
//   empty while a run goes on.
// - Each checker finding in the list is an element of class "finding" with data-line, data-col
//   (1-based, the column in bytes) and data-severity ("error", "warning" or "note").
import {autocompletion, closeBrackets, closeBracketsKeymap, completionKeymap, snippetCompletion}
  from '@codemirror/autocomplete';
import {defaultKeymap, history as undoHistory, historyKeymap} from '@codemirror/commands';
import {bracketMatching, HighlightStyle, syntaxHighlighting} from '@codemirror/language';
import {lintGutter, setDiagnostics} from '@codemirror/lint';
import {EditorState} from '@codemirror/state';
import {EditorView, hoverTooltip, keymap, lineNumbers, highlightActiveLine} from '@codemirror/view';
import {tags} from '@lezer/highlight';

import {neutraliseCsv, parseCsv, tableBlock} from './csv.js';
import {inputLanguage, kCheatSheet} from './language.js';
import {editorOffsets} from './positions.js';
import {SqlTab} from './sql_tab.js';

const $ = (id) => document.getElementById(id);
const ui = Object.fromEntries([
  'examples', 'history', 'run', 'stop', 'import', 'csv-file', 'share', 'share-link', 'share-short',
  'download', 'editor', 'findings', 'findings-summary', 'check-state', 'status', 'outcome-note',
  'elapsed', 'console', 'console-gloss', 'report', 'report-note', 'tree-note', 'tree', 'tree-formula',
  'textbook', 'node-result', 'result-caption', 'result-table', 'export-csv', 'schema', 'schema-note',
  'cheat-sheet', 'cheat-toggle', 'csv-preview', 'csv-name', 'csv-problems', 'csv-block', 'csv-add',
  'csv-cancel', 'export-raw', 'export-note', 'storage-note', 'stale-note', 'stale-run', 'output-side',
  'tree-latex', 'copy-latex',
].map((id) => [id.replace(/-(.)/g, (_, c) => c.toUpperCase()), $(id)]));

const kLongestLink = 2000000;   // browsers refuse longer addresses
const kShortLinkFrom = 2000;    // links longer than this are also offered compressed
const kInputPrefix = '#input=';
const kCompressedPrefix = '#z=';
const kLongestText = 0x1fffffe8;  // the longest string the browser's JavaScript can hold
const kFindingsListed = 200;    // the list shows this many findings and counts the rest
const kCheckPauseMs = 300;      // findings are checked this long after the last keystroke
const kHistoryLength = 20;
const kHistoryLongest = 200000; // longer inputs are not kept in the history
const kHistoryKey = 'relalg-playground-history';
const kLastInputKey = 'relalg-playground-last-input';
const kTreeNodesShown = 2000;

// The decoder keeps a leading byte order mark: the report echoes the query line as it is.
const decoder = new TextDecoder('utf-8', {ignoreBOM: true});
const decode = (bytes) => decoder.decode(bytes);
const count = (n) => n.toLocaleString('en-US');  // 1,000
const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
const rowCount = (n) => `${count(n)} row${n === 1 ? '' : 's'}`;
// "4 rows, showing all 4", "first 20 of 1,000 rows".
const rowsShowing = (shown, total) => (shown >= total ? `${rowCount(total)}, showing all ${count(total)}` :
                                       `first ${count(shown)} of ${rowCount(total)}`);
const kTableRowsShown = 20;  // the rows of a loaded table the engine sends (playground.cpp)
const element = (tag, props = {}, ...children) => {
  const e = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (key === 'dataset') Object.assign(e.dataset, value);
    else if (key in e) e[key] = value;
    else e.setAttribute(key, value);
  }
  e.append(...children);
  return e;
};

const state = {
  // The input's text as it was loaded; a loaded input keeps its CR bytes until the user edits it
  // (the editor turns CR LF and a lone CR into LF).
  loaded: '',
  edited: false,
  busy: false,
  started: 0,
  ticker: 0,
  reportBytes: null,
  outcome: null,     // the last run's structured outcome
  textbook: false,
  checkTimer: 0,
  checkVersion: 0,   // the number of the newest check asked for
  docVersion: 0,     // bumped at every edit
  resultSort: null,  // {column, descending}
  runNumber: 0,      // the number of the newest run
};

// --- Workers -------------------------------------------------------------------------------------

// The worker the page's first lines started (playground.html), taken by the first EngineWorker.
let startedWorker = window.relalgEngineStarted ?? null;
let workerUrl = startedWorker?.url ?? null;
function makeWorkerUrl() {
  if (!workerUrl) {
    // Chromium refuses a worker loaded from a file: URL, so the worker comes from a Blob.
    const parts = [$('engine-source').textContent, '\n', $('worker-source').textContent];
    workerUrl = URL.createObjectURL(new Blob(parts, {type: 'text/javascript'}));
  }
  return workerUrl;
}

// The run the page's first lines asked for (playground.html): the first run asked of the worker
// takes its answer when it is for the same text.
class OpeningRun {
  constructor(text) {
    this.text = text;
    this.taken = false;
    this.answer = new Promise((resolve, reject) => {
      this.resolve = resolve;
      this.reject = reject;
    });
    this.answer.catch(() => {});  // an opening run that nothing took may fail unheard
  }
}

// A worker that answers requests in turn; `restart` drops the one running and what it was asked.
class EngineWorker {
  constructor() {
    this.nextId = 0;
    this.pending = new Map();
    this.start();
  }
  start() {
    const adopted = startedWorker;
    startedWorker = null;
    this.opening = typeof adopted?.opening === 'string' ? new OpeningRun(adopted.opening) : null;
    this.worker = adopted ? adopted.worker : new Worker(makeWorkerUrl());
    const worker = this.worker;
    worker.onmessage = (event) => this.answer(worker, event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      this.answer(worker, {kind: 'failed', id: null, message: event.message});
    };
    for (const message of adopted?.said ?? []) this.answer(worker, message);
  }
  restart() {
    this.worker.terminate();
    for (const {reject} of this.pending.values()) reject(new Error('stopped'));
    this.pending.clear();
    this.opening?.reject(new Error('stopped'));
    this.start();
  }
  get busy() { return this.pending.size > 0; }
  // The opening run's answer when `text` is what it ran; null otherwise, or once a run was asked.
  takeOpening(text) {
    const opening = this.opening;
    if (!opening || opening.taken) return null;
    opening.taken = true;
    return opening.text === text ? opening.answer : null;
  }
  ask(message) {
    const id = ++this.nextId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject});
      this.worker.postMessage({...message, id});
    });
  }
  answer(worker, message) {
    if (worker !== this.worker) return;
    if (message.kind === 'failed') {
      // The module cannot go on after a failure: every request fails and a fresh worker starts.
      const error = new Error(message.message);
      const pending = [...this.pending.values()];
      this.pending.clear();
      this.opening?.reject(error);
      this.worker.terminate();
      this.start();
      for (const {reject} of pending) reject(error);
      return;
    }
    if (message.id === 'opening') {
      this.opening?.resolve(message);
      return;
    }
    const request = this.pending.get(message.id);
    if (!request) return;
    this.pending.delete(message.id);
    request.resolve(message);
  }
}

const runner = new EngineWorker();    // Run and the questions about its outcome
const sqlTab = new SqlTab((question) => runner.ask(question));
// Findings while typing, completion, hover: started once the first run has its result, so that
// the first result does not wait for a second engine to compile.
let assistantWorker = null;
const assistant = () => (assistantWorker ??= new EngineWorker());

// --- The editor ----------------------------------------------------------------------------------

// The colours are the page's (playground.css), which follow the system's light or dark scheme.
const highlight = HighlightStyle.define([
  {tag: tags.keyword, color: 'var(--hl-keyword)', fontWeight: 'bold'},
  {tag: tags.operatorKeyword, color: 'var(--hl-operator)', fontWeight: 'bold'},
  {tag: tags.string, color: 'var(--hl-string)'},
  {tag: tags.number, color: 'var(--hl-number)'},
  {tag: tags.variableName, color: 'var(--fg)'},
  {tag: tags.className, color: 'var(--hl-class)', fontWeight: 'bold'},
  {tag: tags.propertyName, color: 'var(--hl-property)'},
  {tag: tags.typeName, color: 'var(--hl-quiet)', fontStyle: 'italic'},
  {tag: tags.comment, color: 'var(--hl-quiet)'},
  {tag: tags.invalid, color: 'var(--hl-invalid)'},
  {tag: tags.paren, color: 'var(--hl-quiet)'},
]);

function onEdit(update) {
  if (update.viewportChanged && !update.docChanged) setTimeout(markAroundViewport, 0);
  if (!update.docChanged) return;
  state.edited = true;
  state.docVersion += 1;
  if (state.outcome && !state.busy) markStale(true);
  ui.examples.value = '';
  scheduleCheck();
  saveLastInputSoon();
}

const view = new EditorView({
  parent: ui.editor,
  state: EditorState.create({
    doc: '',
    extensions: [
      lineNumbers(),
      highlightActiveLine(),
      undoHistory(),
      bracketMatching(),
      closeBrackets(),
      inputLanguage,
      syntaxHighlighting(highlight),
      lintGutter(),
      autocompletion({override: [completeFromEngine], activateOnTyping: true}),
      hoverTooltip(hoverFromEngine, {hoverTime: 350}),
      keymap.of([
        {key: 'Mod-Enter', run: () => (run(), true)},
        ...closeBracketsKeymap, ...completionKeymap, ...historyKeymap, ...defaultKeymap,
      ]),
      // An explicit tabindex tells accessibility checkers, as well as browsers, that the text is
      // reached with the keyboard.
      EditorView.contentAttributes.of({'aria-label': 'Input file', 'spellcheck': 'false',
                                       'autocapitalize': 'off', 'tabindex': '0'}),
      EditorView.updateListener.of(onEdit),
    ],
  }),
});

// The text the engine gets: the loaded text (CR bytes and all) until the user edits it.
function inputText() {
  return state.edited ? view.state.doc.toString() : state.loaded;
}

function loadInput(text) {
  state.loaded = text;
  view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: text},
                 selection: {anchor: 0}, scrollIntoView: true});
  state.edited = false;  // after the dispatch, whose update marks the text edited
  view.dispatch(setDiagnostics(view.state, []));
}

function insertAtCursor(text) {
  const {from, to} = view.state.selection.main;
  view.dispatch({changes: {from, to, insert: text}, selection: {anchor: from + text.length}});
  view.focus();
}

// The UTF-8 byte offset of an editor position, as the engine counts places in the text.
function byteOffset(pos) {
  return new TextEncoder().encode(view.state.doc.sliceString(0, pos)).length;
}

// The editor position of a byte offset on the first line (where completion replaces words).
function firstLinePosition(text, byte) {
  return editorOffsets(text, [1], [byte])[0];
}

// --- Findings ------------------------------------------------------------------------------------

const kSeverity = {error: 'error', warning: 'warning', note: 'info'};

const kSeverityName = {e: 'error', w: 'warning', n: 'note'};

// The engine's findings come as columns (see playground.cpp); each finding's object is made only
// when it is shown.
function findingAt(columns, i, fixes) {
  const notes = columns.notes[i];
  return {
    line: columns.line[i], col: columns.col[i], length: columns.length[i],
    severity: kSeverityName[columns.severity[i]] ?? 'note', message: columns.message[i],
    id: columns.id[i], notes: notes === '' ? [] : notes.split('\n'), fixes: fixes.get(i) ?? [],
  };
}

// Where each finding, and each of its fixes, lies in the editor, worked out for all at once into
// one array of offsets (finding i's start and end at first[i], then its fixes' starts and ends).
function placeFindings(columns, text) {
  const fixes = new Map();
  for (const [index, line, col, length, replacement] of columns.fixes) {
    if (!fixes.has(index)) fixes.set(index, []);
    fixes.get(index).push({line, col, length, replacement});
  }
  const count = columns.line.length;
  const first = new Uint32Array(count + 1);
  let places = 0;
  for (let i = 0; i < count; ++i) {
    first[i] = places;
    places += 2 + 2 * (fixes.get(i)?.length ?? 0);
  }
  first[count] = places;
  const lines = new Float64Array(places);
  const bytes = new Float64Array(places);
  let at = 0;
  const add = (line, byte) => {
    lines[at] = line;
    bytes[at++] = byte;
  };
  for (let i = 0; i < count; ++i) {
    add(columns.line[i], columns.col[i] - 1);
    add(columns.line[i], columns.col[i] - 1 + columns.length[i]);
    for (const fix of fixes.get(i) ?? []) {
      add(fix.line, fix.col - 1);
      add(fix.line, fix.col - 1 + fix.length);
    }
  }
  return {columns, fixes, count, first, offsets: editorOffsets(text, lines, bytes)};
}

const placedFrom = (placed, i) => placed.offsets[placed.first[i]];

// Finding i with its place in the editor: `from`, `to` and `editorFixes`.
function placedFinding(placed, i) {
  const f = findingAt(placed.columns, i, placed.fixes);
  const at = placed.first[i];
  const o = placed.offsets;
  const editorFixes = f.fixes.map((fix, j) => ({from: o[at + 2 + 2 * j], to: o[at + 3 + 2 * j],
                                                insert: fix.replacement}));
  return {...f, from: o[at], to: o[at + 1], editorFixes};
}

// How many findings of each severity.
function severityCounts(columns) {
  const counts = {error: 0, warning: 0, note: 0};
  for (const letter of columns.severity) counts[kSeverityName[letter]] += 1;
  return counts;
}

function fixLabel(finding) {
  const fix = finding.fixes[0];
  if (!fix) return '';
  return fix.replacement === '' ? 'Fix: delete' : `Fix: write ${fix.replacement}`;
}

function applyFix(placed) {
  if (placed.editorFixes.length === 0) return;
  view.dispatch({changes: placed.editorFixes.map((f) => ({from: f.from, to: f.to, insert: f.insert}))});
  view.focus();
  run();
}

function renderMessage(finding) {
  const box = element('div', {className: 'finding-tooltip'},
                      element('b', {}, `${finding.severity}: `), finding.message);
  if (finding.id) box.append(' ', element('code', {}, `[${finding.id}]`));
  if (finding.notes.length > 0) {
    box.append(element('ul', {}, ...finding.notes.map((n) => element('li', {}, `note: ${n}`))));
  }
  return box;
}

// The editor is given the findings around what it shows (kMarkedAround lines either side), and
// again as it scrolls, so that marking costs what is on the screen however many findings there
// are; the list and the outcome line count them all.
const kMarkedAround = 1000;
const kNoFindings = {line: [], col: [], length: [], severity: '', message: [], id: [], notes: [], fixes: []};
const marking = {placed: placeFindings(kNoFindings, ''), window: null, version: -1};

function diagnosticOf(p, size) {
  const from = Math.min(p.from, size);
  return {
    from,
    to: Math.min(Math.max(p.to, from), size),
    severity: kSeverity[p.severity] ?? 'info',
    message: p.message,
    renderMessage: () => renderMessage(p),
    actions: p.editorFixes.length > 0 ? [{name: fixLabel(p), apply: () => applyFix(p)}] : [],
  };
}

// The first index of `placed` (sorted by `from`) at or after `pos`.
function firstPlacedFrom(placed, pos) {
  let low = 0, high = placed.count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (placedFrom(placed, mid) < pos) low = mid + 1; else high = mid;
  }
  return low;
}

function markAroundViewport(force = false) {
  const {doc} = view.state;
  const {from, to} = view.viewport;
  const current = marking.window;
  if (!force && (marking.version !== state.docVersion ||
                 (current && current.from <= from && to <= current.to))) {
    return;
  }
  const lineFrom = Math.max(1, doc.lineAt(from).number - kMarkedAround);
  const lineTo = Math.min(doc.lines, doc.lineAt(to).number + kMarkedAround);
  const window = {from: doc.line(lineFrom).from, to: doc.line(lineTo).to};
  if (lineFrom === 1) window.from = 0;
  if (lineTo === doc.lines) window.to = doc.length;
  const placed = marking.placed;
  const diagnostics = [];
  const count = placed.count;
  for (let i = firstPlacedFrom(placed, window.from); i < count && placedFrom(placed, i) <= window.to; ++i) {
    diagnostics.push(diagnosticOf(placedFinding(placed, i), doc.length));
  }
  marking.window = window;
  view.dispatch(setDiagnostics(view.state, diagnostics));
}

// Lets the page's other work (a timer, a keystroke) run between the stages of a large update.
const breath = () => new Promise((resolve) => setTimeout(resolve, 0));

async function showFindings(columns, total, text) {
  const placed = placeFindings(columns, text);
  const large = placed.count > 1000;
  if (large) await breath();
  // The engine lists findings by line and column, which is their order in the editor too.
  marking.placed = placed;
  marking.version = state.docVersion;
  markAroundViewport(true);
  if (large) await breath();
  listFindings(placed, total);
}

function listFindings(placed, total) {
  if (total === 0) {
    ui.findingsSummary.textContent = 'No findings: the checker found nothing to say about this input.';
    ui.findings.replaceChildren();
    return;
  }
  const listed = Math.min(placed.count, kFindingsListed);
  const shown = Array.from({length: listed}, (_, i) => placedFinding(placed, i));
  const counts = severityCounts(placed.columns);
  const rest = total - shown.length;
  ui.findingsSummary.textContent =
      `${plural(total, 'finding')}: ${plural(counts.error, 'error')}, ${plural(counts.warning, 'warning')}, ` +
      `${plural(counts.note, 'note')}` + (rest > 0 ? `; the first ${shown.length} listed, ${rest} more not listed` : '');
  ui.findings.replaceChildren(...shown.map((finding) => {
    const go = element('button', {className: 'where', title: 'Show it in the editor'},
                       `${finding.line}:${finding.col}`);
    go.addEventListener('click', () => moveCursorTo(finding));
    const li = element('li', {className: 'finding',
                              dataset: {line: finding.line, col: finding.col, length: finding.length,
                                        severity: finding.severity, id: finding.id}},
                       go, ' ', element('span', {className: 'severity'}, finding.severity), ' ',
                       finding.message);
    if (finding.id) li.append(' ', element('code', {className: 'finding-id'}, `[${finding.id}]`));
    if (finding.editorFixes.length > 0) {
      const fix = element('button', {className: 'fix'}, fixLabel(finding));
      fix.addEventListener('click', () => applyFix(finding));
      li.append(' ', fix);
    }
    if (finding.notes.length > 0) {
      li.append(element('ul', {className: 'notes'}, ...finding.notes.map((n) => element('li', {}, n))));
    }
    return li;
  }));
}

function moveCursorTo(placed) {
  const size = view.state.doc.length;
  view.dispatch({selection: {anchor: Math.min(placed.from, size), head: Math.min(Math.max(placed.to, placed.from), size)},
                 scrollIntoView: true});
  view.focus();
}

function scheduleCheck() {
  clearTimeout(state.checkTimer);
  ui.checkState.textContent = '';
  state.checkTimer = setTimeout(checkNow, kCheckPauseMs);
}

// A newer text cancels the check of an older one that is still running.
async function checkNow() {
  const version = state.docVersion;
  const number = ++state.checkVersion;
  if (assistant().busy) assistant().restart();
  const text = inputText();
  ui.checkState.textContent = 'checking…';
  let answer;
  try {
    answer = await assistant().ask({kind: 'check', input: text});
  } catch (error) {
    return;  // cancelled by a newer check, or the engine stopped: the next edit checks again
  }
  if (number !== state.checkVersion || version !== state.docVersion) return;
  const checked = JSON.parse(answer.json);
  if (checked.findings.line.length > 1000) await breath();
  if (number !== state.checkVersion || version !== state.docVersion) return;
  await showFindings(checked.findings, checked.findingCount, text);
  if (number === state.checkVersion) ui.checkState.textContent = 'checked while typing';
}

// --- Completion and hover, from the engine's language-server functions ---------------------------

// A completion's detail on one short line (a subquery's text may be long).
function shortDetail(detail) {
  if (typeof detail !== 'string') return detail;
  const line = detail.split('\n')[0];
  return line.length > 40 ? `${line.slice(0, 39)}…` : line;
}

async function completeFromEngine(context) {
  const word = context.matchBefore(/[^\s(),']*/);
  if (!context.explicit && (!word || word.from === word.to)) return null;
  const text = context.state.doc.toString();
  let answer;
  try {
    answer = await assistant().ask({kind: 'complete', input: text, offset: byteOffset(context.pos)});
  } catch (error) {
    return null;
  }
  if (!Array.isArray(answer.items) || answer.items.length === 0) return null;
  const first = answer.items[0];
  const from = firstLinePosition(text, first.replaceBegin);
  const options = answer.items.map((item) => {
    const option = {label: item.label, detail: shortDetail(item.detail), type: item.kind,
                    info: item.documentation || undefined};
    return item.snippet ? snippetCompletion(item.insert, option) : {...option, apply: item.insert};
  });
  return {from, options, validFor: /^[^\s(),']*$/};
}

async function hoverFromEngine(editorView, pos) {
  const text = editorView.state.doc.toString();
  let answer;
  try {
    answer = await assistant().ask({kind: 'hover', input: text, offset: byteOffset(pos)});
  } catch (error) {
    return null;
  }
  if (answer.text === undefined) return null;
  const [from, to] = bytesToPositions(text, answer.begin, answer.end);
  return {
    pos: from,
    end: to,
    above: true,
    create: () => ({dom: element('div', {className: 'hover-tooltip'}, answer.text)}),
  };
}

// Editor positions of two byte offsets into `text` (which has no CR: it is the editor's).
function bytesToPositions(text, ...bytes) {
  const encoded = new TextEncoder().encode(text);
  const decoderAt = new TextDecoder();
  return bytes.map((byte) => decoderAt.decode(encoded.subarray(0, byte)).length);
}

// --- Running -------------------------------------------------------------------------------------

function run() {
  runText(inputText());
}

// Opening an input: the run is asked for before the editor takes the text, because laying out
// the editor is the longest step of opening a page and the engine need not wait for it.
function loadAndRun(text) {
  const asked = runText(text);
  loadInput(text);
  asked.version = state.docVersion;  // loading is no edit of the text that runs
  clearTimeout(state.checkTimer);    // the run checks it
  clearTimeout(saveTimer);           // and has saved it
}

// Returns what the run will compare with the editor's version when its answer comes.
function runText(text) {
  if (state.busy || runner.busy) runner.restart();  // the newest request wins
  clearTimeout(state.checkTimer);
  clearOutcome();
  state.busy = true;
  // Marks for anyone measuring whether the page stays responsive while the worker evaluates.
  performance.clearMarks();
  performance.mark('relalg-run-start');
  state.started = performance.now();
  ui.stop.disabled = false;
  ui.elapsed.textContent = 'Running…';
  state.ticker = setInterval(() => {
    ui.elapsed.textContent = `Running… ${((performance.now() - state.started) / 1000).toFixed(1)} s`;
  }, 100);
  const asked = {version: state.docVersion};
  const id = ++state.runNumber;
  (runner.takeOpening(text) ?? runner.ask({kind: 'run', input: text})).then(
      (answer) => finishRun(answer, text, asked.version, id),
      (error) => { if (error.message !== 'stopped') failRun(error.message); });
  // Kept while the engine works: the stored history is read and written here.
  rememberInput(text);
  clearTimeout(saveTimer);
  saveLastInput(text);
  return asked;
}

function endRun() {
  state.busy = false;
  clearInterval(state.ticker);
  ui.stop.disabled = true;
}

function stop() {
  if (!state.busy) return;
  state.runNumber += 1;
  runner.restart();
  endRun();
  ui.elapsed.textContent = 'Stopped.';
}

// After an edit the outcome on show belongs to the text before it: it is dimmed, with a note and
// a Run button, until the next run replaces it.
function markStale(stale) {
  ui.outputSide.classList.toggle('stale', stale);
  ui.staleNote.hidden = !stale;
  if (stale) ui.status.dataset.stale = 'true';
  else delete ui.status.dataset.stale;
}

function clearOutcome() {
  markStale(false);
  for (const e of [ui.status, ui.outcomeNote, ui.console, ui.consoleGloss, ui.report, ui.reportNote,
                   ui.tree, ui.treeNote, ui.treeFormula, ui.treeLatex, ui.nodeResult, ui.resultCaption,
                   ui.resultTable, ui.exportNote]) {
    e.replaceChildren();
  }
  ui.download.disabled = true;
  ui.exportCsv.disabled = true;
  ui.copyLatex.hidden = true;
  sqlTab.clear();
  state.reportBytes = null;
  state.outcome = null;
}

// The outcome is shown in stages with breaths between them, so that a large one never holds the
// page; #status is set last.
async function finishRun(answer, text, version, id) {
  performance.mark('relalg-result-arrived');
  const current = () => id === state.runNumber;
  endRun();
  const total = performance.now() - state.started;
  const large = answer.json.length > 1000000 || answer.report.length > 1000000;
  const outcome = JSON.parse(answer.json);
  if (answer.console !== undefined) outcome.console = answer.console;
  if (large) await breath();
  if (!current()) return;
  state.outcome = outcome;
  state.reportBytes = answer.report;
  ui.download.disabled = false;
  const showable = answer.report.length <= kLongestText;
  ui.report.textContent = showable ? decode(answer.report) : '';
  ui.reportNote.textContent = showable ? '' :
      `The report has ${answer.report.length} bytes, more than a page can show as text; ` +
      'Download report gives it whole.';
  ui.console.textContent = outcome.console;
  ui.consoleGloss.textContent = gloss(outcome.console, outcome.status);
  if (large) await breath();
  if (!current()) return;
  if (version === state.docVersion) await showFindings(outcome.findings, outcome.findingCount, text);
  if (!current()) return;
  ui.checkState.textContent = 'checked by the run';
  showSchema(outcome.tables, outcome.tableCount);
  showResult(outcome);
  showTree();
  sqlTab.ranWith(text);
  ui.elapsed.textContent =
      `Evaluated in ${formatMs(answer.elapsed)} (${formatMs(total)} from Run to result)`;
  ui.outcomeNote.textContent = outcomeNote(outcome);
  if (version !== state.docVersion) markStale(true);  // edited while it ran
  ui.status.textContent = String(outcome.status);  // last: the run is over
  setTimeout(assistant, 0);
}

function failRun(message) {
  endRun();
  ui.elapsed.textContent = `The engine stopped: ${message}`;
  ui.status.textContent = 'failed';
}

const formatMs = (ms) => (ms < 10 ? `${ms.toFixed(1)} ms` : `${Math.round(ms)} ms`);

// "— ran, 1 warning: the result is probably not what you meant".
function outcomeNote(outcome) {
  const counts = severityCounts(outcome.findings);
  if (outcome.status === 0) {
    if (counts.warning > 0) {
      return `— ran, ${plural(counts.warning, 'warning')}: the result is probably not what you meant`;
    }
    return outcome.findingCount === 0 ? '— ran, no findings' : '— ran';
  }
  return counts.error > 0 ? `— failed, ${plural(counts.error, 'error')}: see the checker` : '— failed';
}

// The console's Hungarian messages in English.
function gloss(console, status) {
  const known = [
    ['Sikeres vegrehajtas.', 'Successful run: the report is complete.'],
    ['Nincs eleg parameter!', 'Not enough parameters (two paths are needed).'],
    ['Hiba az inputfajllal!', 'Error with the input file: it cannot be read.'],
    ['Hiba az outputfajllal!', 'Error with the output file: it cannot be written.'],
    ['Nincs eleg memoria!', 'Not enough memory: the tables or the result do not fit.'],
  ];
  const text = console.replace(/\n$/, '');
  for (const [hungarian, english] of known) if (text === hungarian) return english;
  const queryError = 'Hiba a lekerdezesben: ';
  if (text.startsWith(queryError)) {
    return `Error in the query: this piece cannot be evaluated: ${text.slice(queryError.length)}`;
  }
  if (text === '' && status === 1) {
    return 'No message: an operator name that is not one of the six keywords ends the run ' +
           'silently with status 1.';
  }
  return text === '' ? '' : '(no translation for this message)';
}

// A scrolled box of rows, reachable with the keyboard so that it can be scrolled without a mouse.
function scrollBox(...children) {
  return element('div', {className: 'table-scroll', tabIndex: 0, role: 'region', 'aria-label': 'Rows'},
                 ...children);
}

// --- Result table --------------------------------------------------------------------------------

// A printed cell for the table: a text loses its single quotes.
function cellText(cell, numeric) {
  if (numeric || cell.length < 2 || cell[0] !== "'" || cell[cell.length - 1] !== "'") return cell;
  return cell.slice(1, -1);
}

function tableElement(header, rows, {sortable = false} = {}) {
  const head = element('tr');
  header.forEach((attribute, column) => {
    const label = [attribute.name, ' ', element('small', {}, attribute.type)];
    if (!sortable) {
      head.append(element('th', {scope: 'col'}, ...label));
      return;
    }
    const sort = state.resultSort;
    const sorted = sort && sort.column === column;
    const button = element('button', {className: 'sort', title: `Sort by ${attribute.name}`}, ...label,
                           sorted ? (sort.descending ? ' ▼' : ' ▲') : '');
    button.addEventListener('click', () => sortResult(column));
    head.append(element('th', {scope: 'col',
                               'aria-sort': sorted ? (sort.descending ? 'descending' : 'ascending') : 'none'},
                        button));
  });
  const body = rows.map((cells) => element('tr', {}, ...cells.map((cell, column) => {
    const numeric = header[column]?.numeric ?? false;
    return element('td', {className: numeric ? 'number' : ''}, cellText(cell, numeric));
  })));
  return [element('thead', {}, head), element('tbody', {}, ...body)];
}

function showResult(outcome) {
  state.resultSort = null;
  if (!outcome.result) {
    ui.resultCaption.textContent = outcome.status === 0 ? '' :
        `No result: the run ended with status ${outcome.status}.`;
    return;
  }
  renderResult();
  ui.exportCsv.disabled = false;
}

function renderResult() {
  const result = state.outcome.result;
  let rows = result.rows;
  const sort = state.resultSort;
  if (sort) {
    const numeric = result.header[sort.column]?.numeric;
    const compare = numeric ? (a, b) => Number(a) - Number(b) : (a, b) => (a < b ? -1 : a > b ? 1 : 0);
    rows = [...rows].sort((a, b) => compare(a[sort.column], b[sort.column]) * (sort.descending ? -1 : 1));
  }
  const all = rows.length < result.count ? ' (the report holds them all)' : '';
  ui.resultCaption.textContent = `${result.name}: ${rowsShowing(rows.length, result.count)}${all}` +
      (sort ? ` — sorted by ${result.header[sort.column].name}` : '');
  ui.resultTable.replaceChildren(...tableElement(result.header, rows, {sortable: true}));
}

function sortResult(column) {
  const sort = state.resultSort;
  state.resultSort = {column, descending: sort?.column === column && !sort.descending};
  renderResult();
  ui.resultTable.querySelectorAll('th button')[column]?.focus();
}

async function exportCsv() {
  const result = state.outcome?.result;
  const answer = await runner.ask({kind: 'csv'});
  let text = answer.text;
  if (ui.exportRaw.checked) {
    ui.exportNote.textContent = 'Exported raw: every cell as it is.';
  } else {
    const safe = neutraliseCsv(text, (result?.header ?? []).map((a) => a.numeric));
    text = safe.text;
    ui.exportNote.textContent = safe.changed === 0 ? 'Exported; no cell looked like a formula.' :
        `Exported; ${plural(safe.changed, 'cell')} that began with =, +, -, @, a tab or a CR ` +
        `${safe.changed === 1 ? 'was' : 'were'} written with a leading '.`;
  }
  saveFile(new Blob([text], {type: 'text/csv'}), `${result?.name || 'result'}.csv`);
}

// --- The tree ------------------------------------------------------------------------------------

const kRelation = {EQ: '=', NEQ: '≠', LT: '<', LTE: '≤', GT: '>', GTE: '≥'};
const kTextbookOperator = {union: '∪', minus: '−', product: '×'};

// A node's own label: in the query's words, or in textbook notation.
function nodeLabel(node, nodes) {
  if (!state.textbook) {
    if (node.kind === 'project' || node.kind === 'rename') {
      return `${node.kind} ${nodes[node.children[1]]?.text ?? ''}`;
    }
    if (['union', 'minus', 'product', 'select', 'NOT', 'AND', 'OR'].includes(node.kind)) {
      return node.kind;
    }
    return node.text;
  }
  switch (node.kind) {
    case 'union': case 'minus': case 'product': return kTextbookOperator[node.kind];
    case 'project': return ['π', element('sub', {}, nodes[node.children[1]]?.names.join(', ') ?? '')];
    case 'rename': return ['ρ', element('sub', {}, nodes[node.children[1]]?.text ?? '')];
    case 'select': return ['σ', element('sub', {}, conditionText(nodes, node.children[1]))];
    case 'NOT': return '¬';
    case 'AND': return '∧';
    case 'OR': return '∨';
    case 'comparison': return conditionText(nodes, node.id);
    default: return node.text;
  }
}

// A condition in textbook notation, built without recursion.
function conditionText(nodes, root) {
  if (root === undefined) return '';
  const out = [];
  const stack = [root];
  while (stack.length > 0 && out.length < 400) {
    const item = stack.pop();
    if (typeof item === 'string') { out.push(item); continue; }
    const node = nodes[item];
    if (node.kind === 'comparison') {
      const relation = kRelation[node.name.trim()];
      out.push(relation ? `${node.left.trim()} ${relation} ${node.right.trim()}` : node.text);
    } else if (node.kind === 'NOT') {
      // AND and OR bring their own parentheses.
      const child = nodes[node.children[0]];
      if (child && (child.kind === 'AND' || child.kind === 'OR')) stack.push(node.children[0], '¬');
      else stack.push(')', node.children[0], '¬(');
    } else if (node.kind === 'AND' || node.kind === 'OR') {
      stack.push(')', node.children[1], node.kind === 'AND' ? ' ∧ ' : ' ∨ ', node.children[0], '(');
    } else {
      out.push(node.text);
    }
  }
  return out.join('');
}

// Applications of operators carry the engine's "operator" flag; the rest are named here.
const isTableNode = (node) =>
    node.operator === true || ['table', 'unsplittable', 'unknown-operator'].includes(node.kind);

// The tree as nested lists of buttons: a table expression's button shows its result.
function showTree() {
  const outcome = state.outcome;
  const nodes = outcome.nodes;
  ui.tree.replaceChildren();
  ui.treeNote.textContent = nodes.length === 0 ? 'There is no tree for this input.' :
      'Choose a node to see its rows.';
  if (nodes.length === 0) return;
  const stack = [[outcome.root, ui.tree, 1]];
  let shown = 0;
  while (stack.length > 0) {
    const [id, parent, level] = stack.pop();
    const node = nodes[id];
    if (!node) continue;
    if (++shown > kTreeNodesShown) {
      parent.append(element('li', {}, `… the tree is shown up to ${kTreeNodesShown} nodes`));
      break;
    }
    const item = element('li', {role: 'treeitem', 'aria-level': level});
    const label = [].concat(nodeLabel(node, nodes));
    if (isTableNode(node)) {
      const rows = node.result ? ` — ${node.result.name}: ${plural(node.result.rows, 'row')}` : ' — not evaluated';
      const button = element('button', {className: 'node', dataset: {node: id}}, ...label,
                             element('span', {className: 'muted'}, rows));
      button.addEventListener('click', () => showNode(id));
      item.append(button);
      const children = node.children.filter((child) => isTableNode(nodes[child]) ||
                                                       (node.kind === 'select' && !state.textbook));
      if (node.kind === 'select' && state.textbook) children.splice(0, children.length, node.children[0]);
      if (node.kind === 'project' || node.kind === 'rename') children.splice(1);
      if (children.length > 0) {
        const group = element('ul', {role: 'group'});
        item.append(group);
        for (let i = children.length - 1; i >= 0; --i) stack.push([children[i], group, level + 1]);
      }
    } else {
      const counts = node.reached !== undefined ? ` — reached by ${plural(node.reached, 'row')}, held for ${node.held}` : '';
      item.append(element('span', {className: 'condition'}, ...label, element('span', {className: 'muted'}, counts)));
      if (node.kind === 'NOT' || node.kind === 'AND' || node.kind === 'OR') {
        const group = element('ul', {role: 'group'});
        item.append(group);
        for (let i = node.children.length - 1; i >= 0; --i) stack.push([node.children[i], group, level + 1]);
      }
    }
    parent.append(item);
  }
  ui.treeLatex.textContent = '';
  ui.copyLatex.hidden = true;
  if (state.textbook) showFormula(nodes, outcome.root);
  else ui.treeFormula.replaceChildren();
}

// The whole query in textbook notation, one line, built without recursion: strings, and
// {sub} for a subscript (π's attributes, σ's condition, ρ's new name). Only an operand of ×, ∪
// or − that is itself one of them gets parentheses of its own.
function formulaParts(nodes, root) {
  const out = [];
  const stack = [{id: root, wrap: false}];
  while (stack.length > 0 && out.length < 2000) {
    const item = stack.pop();
    if (typeof item === 'string' || item.sub !== undefined) { out.push(item); continue; }
    const node = nodes[item.id];
    if (!node) continue;
    const [first, second] = node.children;
    switch (node.kind) {
      case 'union': case 'minus': case 'product':
        if (item.wrap) stack.push(')');
        stack.push({id: second, wrap: true}, ` ${kTextbookOperator[node.kind]} `, {id: first, wrap: true});
        if (item.wrap) stack.push('(');
        break;
      case 'project':
        stack.push(')', {id: first, wrap: false}, '(', {sub: nodes[second]?.names.join(', ') ?? ''}, 'π');
        break;
      case 'rename':
        stack.push(')', {id: first, wrap: false}, '(', {sub: nodes[second]?.text ?? ''}, 'ρ');
        break;
      case 'select':
        stack.push(')', {id: first, wrap: false}, '(', {sub: unwrapped(conditionText(nodes, second))}, 'σ');
        break;
      default: out.push(node.text);
    }
  }
  return out;
}

// A condition without the parentheses around the whole of it: "a = 1 ∧ (b = 2 ∨ b = 3)".
function unwrapped(text) {
  if (!text.startsWith('(') || !text.endsWith(')')) return text;
  let depth = 0;
  for (let i = 0; i < text.length - 1; ++i) {
    if (text[i] === '(') ++depth;
    else if (text[i] === ')' && --depth === 0) return text;  // the first "(" closes early
  }
  return text.slice(1, -1);
}

const kLatexSymbol = {'π': '\\pi', 'σ': '\\sigma', 'ρ': '\\rho', '×': '\\times', '∪': '\\cup',
                      '−': '-', '∧': '\\land', '∨': '\\lor', '¬': '\\lnot ', '≠': '\\neq',
                      '≤': '\\leq', '≥': '\\geq'};

// A piece of the formula in LaTeX: TeX's special characters escaped, texts upright in \text{}.
function latexOf(text) {
  const escaped = text.replace(/[\\{}_%&#$^~]/g, (c) => ({'\\': '\\textbackslash{}', '^': '\\^{}',
                                                          '~': '\\~{}'})[c] ?? `\\${c}`);
  return escaped.replace(/'[^']*'/g, (quoted) => `\\text{${quoted}}`)
      .replace(/[πσρ×∪−∧∨¬≠≤≥]/g, (c) => kLatexSymbol[c]);
}

function formulaLatex(parts) {
  return parts.map((p) => (typeof p === 'string' ? latexOf(p) : `_{${latexOf(p.sub)}}`)).join('');
}

function showFormula(nodes, root) {
  const parts = formulaParts(nodes, root);
  ui.treeFormula.replaceChildren(...parts.map((p) => (typeof p === 'string' ? p : element('sub', {}, p.sub))));
  state.latex = formulaLatex(parts);
  ui.copyLatex.hidden = false;
}

// The LaTeX is shown as well as copied: a page opened from disk may not reach the clipboard.
function copyLatex() {
  ui.treeLatex.textContent = state.latex;
  navigator.clipboard?.writeText(state.latex).catch(() => {});
}

async function showNode(id) {
  for (const b of ui.tree.querySelectorAll('button.node')) b.setAttribute('aria-pressed', String(b.dataset.node === String(id)));
  ui.nodeResult.replaceChildren(element('p', {className: 'muted'}, 'Working out this node…'));
  let answer;
  try {
    answer = await runner.ask({kind: 'node', node: id});
  } catch (error) {
    ui.nodeResult.replaceChildren(element('p', {}, 'The engine stopped; run again to see the rows.'));
    return;
  }
  if (answer.problem) {
    ui.nodeResult.replaceChildren(element('p', {}, answer.problem));
    return;
  }
  const parts = [element('h3', {}, `${answer.name}: ${plural(answer.count, 'row')}` +
                                    (answer.count > answer.rows.length ? `, the first ${answer.rows.length} shown` : '')),
                 scrollBox(element('table', {className: 'rows'},
                                                                     ...tableElement(answer.header, answer.rows)))];
  if (answer.parts) {
    parts.push(element('h3', {}, `Its condition, part by part (${plural(answer.input.count, 'row')} reach it)`));
    for (const part of answer.parts) {
      const title = part.failed !== undefined ?
          `${part.text}: reached by ${plural(part.reached, 'row')}, cannot be evaluated` :
          `${part.text}: reached by ${plural(part.reached, 'row')}, held for ${part.held}`;
      const details = element('details', {className: 'part'}, element('summary', {}, title));
      if (part.rows && part.rows.length > 0) {
        const inputHeader = state.outcome.nodes[state.outcome.nodes[id].children[0]]?.result?.header ?? answer.header;
        details.append(scrollBox(
                               element('table', {className: 'rows'}, ...tableElement(inputHeader, part.rows))));
      }
      parts.push(details);
    }
  }
  ui.nodeResult.replaceChildren(...parts);
}

// --- Schema --------------------------------------------------------------------------------------

function showSchema(tables, count) {
  ui.schemaNote.textContent = count === 0 ? 'No tables were loaded.' :
      'A name inserts it at the cursor.' + (tables.length < count ?
          ` The first ${tables.length} of ${count} tables are shown.` : '');
  ui.schema.replaceChildren(...tables.map((table, index) => {
    const name = element('button', {className: 'table-name', title: `Insert ${table.name}`}, table.name);
    name.addEventListener('click', () => insertAtCursor(table.name));
    const attributes = element('ul', {className: 'attributes'}, ...table.header.map((a) => {
      const button = element('button', {title: `Insert ${a.name}`}, a.name);
      button.addEventListener('click', () => insertAtCursor(a.name));
      return element('li', {}, button, ' ', element('small', {}, `${a.type} (${a.numeric ? 'number' : 'text'})`));
    }));
    const rows = element('details', {}, element('summary', {},
        `${rowCount(table.rows)} — show ${table.rows <= kTableRowsShown ? 'them' :
                                              `the first ${kTableRowsShown}`}`));
    rows.addEventListener('toggle', async () => {
      if (!rows.open || rows.dataset.loaded) return;
      rows.dataset.loaded = 'yes';
      const answer = await runner.ask({kind: 'table', index});
      if (answer.problem) rows.append(element('p', {}, answer.problem));
      else rows.append(scrollBox(
                                element('table', {className: 'rows'}, ...tableElement(answer.header, answer.rows))));
    });
    return element('li', {}, name, attributes, rows);
  }));
}

// --- Cheat sheet ---------------------------------------------------------------------------------

function fillCheatSheet() {
  for (const {group, items} of kCheatSheet) {
    ui.cheatSheet.append(element('h3', {}, group));
    const list = element('dl');
    for (const [example, meaning, textbook] of items) {
      const insert = element('button', {className: 'example', title: 'Insert at the cursor'},
                             element('code', {}, example.split('\n')[0] + (example.includes('\n') ? ' …' : '')));
      insert.addEventListener('click', () => insertAtCursor(example));
      list.append(element('dt', {}, insert), element('dd', {}, meaning + (textbook ? ` (${textbook})` : '')));
    }
    ui.cheatSheet.append(list);
  }
  ui.cheatToggle.addEventListener('click', () => {
    const open = ui.cheatToggle.getAttribute('aria-expanded') !== 'true';
    ui.cheatToggle.setAttribute('aria-expanded', String(open));
    ui.cheatSheet.hidden = !open;
  });
}

// --- CSV import ----------------------------------------------------------------------------------

let pendingBlock = null;
let pendingTable = null;  // the imported table's name, attributes and row count, for the list

async function importCsvFile(file) {
  const text = await file.text();
  const block = tableBlock(file.name.replace(/\.[^.]*$/, ''), parseCsv(text));
  pendingBlock = [block.header, ...block.lines].join('\n');
  pendingTable = {name: block.name, rows: block.lines.length,
                  header: block.names.map((name, i) => ({name, type: block.types[i]}))};
  ui.csvName.textContent = file.name;
  ui.csvProblems.textContent = [`${plural(block.lines.length, 'row')}; types: ${block.types.join(', ')}`,
                                ...block.problems].join('. ');
  ui.csvBlock.textContent = pendingBlock.split('\n').slice(0, 12).join('\n') +
      (block.lines.length > 11 ? '\n…' : '');
  ui.csvPreview.hidden = false;
  ui.csvAdd.focus();
}

function addImportedBlock() {
  if (pendingBlock === null) return;
  const doc = view.state.doc;
  const text = doc.toString();
  const separator = text === '' ? '\n\n' : text.endsWith('\n\n') ? '' : text.endsWith('\n') ? '\n' : '\n\n';
  view.dispatch({changes: {from: doc.length, insert: separator + pendingBlock + '\n'}});
  pendingBlock = null;
  ui.csvPreview.hidden = true;
  listImportedTable(pendingTable);
  view.focus();
}

// An added table is listed under Tables at once; its rows are there after the next run.
function listImportedTable(table) {
  if (!table) return;
  const attributes = element('ul', {className: 'attributes'}, ...table.header.map((a) =>
      element('li', {}, element('span', {className: 'attribute'}, a.name), ' ', element('small', {}, a.type))));
  ui.schema.append(element('li', {className: 'imported'},
                           element('span', {className: 'table-name'}, table.name), attributes,
                           element('p', {className: 'muted'},
                                   `${rowCount(table.rows)}, just imported: Run to load them`)));
  if (ui.schemaNote.textContent === 'The tables appear after a run.') ui.schemaNote.textContent = '';
}

// --- History, links, files -----------------------------------------------------------------------

const isHistoryEntry = (entry) => entry !== null && typeof entry === 'object' &&
    typeof entry.text === 'string' && typeof entry.when === 'string';

function readStored(key) {
  try {
    return localStorage.getItem(key);
  } catch (error) {
    return null;  // a file: page may have no storage
  }
}

function storeOrForget(key, text) {
  try {
    if (text === null) localStorage.removeItem(key);
    else localStorage.setItem(key, text);
  } catch (error) { /* see rememberInput */ }
}

// The stored history, as far as it is well formed. Other pages opened from disk share this
// storage, so anything in it may be malformed: what is not a list of {text, when} strings is
// dropped from the storage, and `note` says so once.
function readHistory(note = () => {}) {
  const stored = readStored(kHistoryKey);
  if (stored === null) return [];
  let list;
  try {
    list = JSON.parse(stored);
  } catch (error) {
    list = undefined;
  }
  if (!Array.isArray(list)) {
    storeOrForget(kHistoryKey, null);
    note('The stored history could not be read and was dropped.');
    return [];
  }
  const kept = list.filter(isHistoryEntry).slice(0, kHistoryLength);
  if (kept.length < list.length) {
    storeOrForget(kHistoryKey, JSON.stringify(kept));
    const dropped = list.length - kept.length;
    note(`${dropped} malformed history ${dropped === 1 ? 'entry was' : 'entries were'} dropped.`);
  }
  return kept;
}

function noteStorage(text) {
  ui.storageNote.textContent = text;
  ui.storageNote.hidden = false;
}

function rememberInput(text) {
  if (text.length > kHistoryLongest) return;
  const list = readHistory().filter((entry) => entry.text !== text);
  list.unshift({text, when: new Date().toISOString()});
  try {
    localStorage.setItem(kHistoryKey, JSON.stringify(list.slice(0, kHistoryLength)));
  } catch (error) {
    // Storage full or refused (a file: page may not have it): the history is a convenience.
  }
  fillHistoryMenu();
}

// A history entry reads "04:51 project(select(product(Student, Enrolment), …": the time it ran
// and the query's first words.
function historyTime(entry) {
  const when = new Date(entry.when);
  return Number.isNaN(when.getTime()) ? '' : `${entry.when.slice(11, 16)} `;
}

function queryWords(text) {
  const query = text.split('\n')[0];
  return query.length > 48 ? `${query.slice(0, 47)}…` : query;
}

// "line 5: 2,'y'", the first line where `text` differs from `other`.
function firstDifference(text, other) {
  const lines = text.split('\n');
  const others = other.split('\n');
  let i = 0;
  while (i < lines.length && lines[i] === others[i]) ++i;
  if (i === lines.length) return `${plural(lines.length, 'line')}`;
  const line = lines[i];
  const query = i === 0 ? line.slice(47) : line;
  const shown = query === '' ? '(empty)' : query.length > 24 ? `${query.slice(0, 23)}…` : query;
  return `line ${i + 1}: ${shown}`;
}

function fillHistoryMenu() {
  const entries = readHistory(noteStorage);
  const none = new Option(entries.length === 0 ? '(empty)' : `(${plural(entries.length, 'recent input')})`, '');
  none.disabled = true;
  const queries = entries.map((entry) => queryWords(entry.text));
  ui.history.replaceChildren(none, ...entries.map((entry, i) => {
    let label = historyTime(entry) + queries[i];
    // Entries that would read alike say where their text differs from the nearest such one.
    const twin = queries.findIndex((other, j) => j !== i && other === queries[i]);
    if (twin !== -1) label += ` · ${firstDifference(entry.text, entries[twin].text)}`;
    return new Option(label, String(i));
  }));
  ui.history.value = '';
}

// The text the page opens with next time (a long one is not kept).
function saveLastInput(text) {
  try {
    if (text.length <= kHistoryLongest) localStorage.setItem(kLastInputKey, text);
    else localStorage.removeItem(kLastInputKey);
  } catch (error) { /* see rememberInput */ }
}

let saveTimer = 0;
function saveLastInputSoon() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => saveLastInput(inputText()), 500);
}

function lastInput() {
  return readStored(kLastInputKey);
}

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function unbase64url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function streamThrough(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function compressedLink(text) {
  if (typeof CompressionStream !== 'function') return null;
  const packed = await streamThrough(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  return location.href.split('#')[0] + kCompressedPrefix + base64url(packed);
}

async function inputFromAddress() {
  const hash = location.hash;
  if (hash.startsWith(kInputPrefix)) return decodeURIComponent(hash.slice(kInputPrefix.length));
  if (hash.startsWith(kCompressedPrefix)) {
    const bytes = await streamThrough(unbase64url(hash.slice(kCompressedPrefix.length)),
                                      new DecompressionStream('deflate-raw'));
    return new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes);
  }
  return null;
}

async function loadFromAddress() {
  let text;
  try {
    text = await inputFromAddress();
  } catch (error) {
    ui.elapsed.textContent = 'The link\'s input cannot be read (broken percent-encoding or compression).';
    return false;
  }
  if (text === null) return false;
  ui.examples.value = '';
  loadAndRun(text);
  return true;
}

async function share() {
  const text = inputText();
  const link = location.href.split('#')[0] + kInputPrefix + encodeURIComponent(text);
  ui.shareShort.hidden = true;
  if (link.length > kShortLinkFrom) {
    const short = await compressedLink(text);
    if (short && short.length < link.length && short.length <= kLongestLink) {
      ui.shareShort.value = short;
      ui.shareShort.hidden = false;
    }
  }
  if (link.length > kLongestLink) {
    ui.shareLink.value = '';
    ui.shareLink.placeholder = 'this input is too long for a plain link';
    return;
  }
  ui.shareLink.value = link;
  ui.shareLink.select();
  navigator.clipboard?.writeText(ui.shareShort.hidden ? link : ui.shareShort.value).catch(() => {});
}

function saveFile(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = element('a', {href: url, download: name});
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

function download() {
  if (state.reportBytes) saveFile(new Blob([state.reportBytes], {type: 'text/plain'}), 'report.txt');
}

// --- Examples, tabs, wiring ----------------------------------------------------------------------

function exampleElements() { return [...document.querySelectorAll('script.example')]; }

function fillExampleMenu() {
  const none = new Option('(your own)', '');
  none.disabled = true;
  ui.examples.append(none);
  for (const e of exampleElements()) ui.examples.append(new Option(e.dataset.name, e.dataset.name));
}

function loadExample(name) {
  const e = exampleElements().find((x) => x.dataset.name === name);
  if (!e) return;
  loadAndRun(e.textContent);
  ui.examples.value = name;
}

const tabs = [...document.querySelectorAll('.tabs [role="tab"]')];
function showView(tab) {
  for (const t of tabs) {
    const selected = t === tab;
    t.setAttribute('aria-selected', String(selected));
    t.tabIndex = selected ? 0 : -1;
    $(t.dataset.view).hidden = !selected;
  }
}

function wire() {
  ui.run.addEventListener('click', run);
  ui.stop.addEventListener('click', stop);
  ui.share.addEventListener('click', share);
  ui.download.addEventListener('click', download);
  ui.exportCsv.addEventListener('click', exportCsv);
  ui.staleRun.addEventListener('click', run);
  ui.copyLatex.addEventListener('click', copyLatex);
  document.querySelector('.skip-link').addEventListener('click', (event) => {
    event.preventDefault();
    view.focus();
  });
  ui.examples.addEventListener('change', () => loadExample(ui.examples.value));
  ui.history.addEventListener('change', () => {
    const entry = readHistory()[Number(ui.history.value)];
    if (!entry) return;
    loadAndRun(entry.text);
  });
  ui.textbook.addEventListener('change', () => {
    state.textbook = ui.textbook.checked;
    if (state.outcome) showTree();
  });
  ui.import.addEventListener('click', () => ui.csvFile.click());
  ui.csvFile.addEventListener('change', () => {
    if (ui.csvFile.files[0]) importCsvFile(ui.csvFile.files[0]);
    ui.csvFile.value = '';
  });
  ui.csvAdd.addEventListener('click', addImportedBlock);
  ui.csvCancel.addEventListener('click', () => { pendingBlock = null; ui.csvPreview.hidden = true; });
  ui.editor.addEventListener('dragover', (event) => {
    if ([...event.dataTransfer.types].includes('Files')) event.preventDefault();
  });
  ui.editor.addEventListener('drop', (event) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    importCsvFile(file);
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && !event.defaultPrevented) {
      event.preventDefault();
      run();
    }
  });
  for (const tab of tabs) {
    tab.addEventListener('click', () => showView(tab));
    tab.addEventListener('keydown', (event) => {
      const step = {ArrowRight: 1, ArrowLeft: -1}[event.key];
      if (!step) return;
      const next = tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length];
      showView(next);
      next.focus();
    });
  }
  window.addEventListener('hashchange', () => loadFromAddress());
}

// For the browser tests and the curious: the editor's text, and a way to set it as pasted.
window.relalgPlayground = {
  text: () => view.state.doc.toString(),
  setText: (text) => view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: text}}),
  view,
};

// The page opens the input in its address, else the last input, else the school example. The
// page's first lines choose the same way to ask for the opening run early (playground.html); a
// choice that differs only costs that run.
async function start() {
  fillExampleMenu();
  fillHistoryMenu();
  fillCheatSheet();
  wire();
  if (await loadFromAddress()) return;
  const last = lastInput();
  if (last !== null && last !== '') {
    loadAndRun(last);
    return;
  }
  const names = exampleElements().map((e) => e.dataset.name);
  loadExample(names.includes('school') ? 'school' : names[0]);
}

start();

