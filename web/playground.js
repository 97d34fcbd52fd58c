// The playground page: an editor for the input file, a Run that hands the text to relalg in a Web
// Worker, and the outcome exactly as the command line gives it.
//
// What the page promises (its tests rely on it):
// - Opened with #input=<encodeURIComponent of the input's text>, it loads that input and runs it.
// - #report's text is the report and #console's the console text, as relalg writes them (for an
//   input that is UTF-8 text); #status receives the exit status last, when the run is over, and is
//   empty while a run goes on.
// - Each checker finding is an element of class "finding" with data-line, data-col (1-based, the
//   column in bytes) and data-severity ("error", "warning" or "note").
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const ui = {
    examples: $('examples'),
    run: $('run'),
    stop: $('stop'),
    share: $('share'),
    shareLink: $('share-link'),
    download: $('download'),
    editor: $('editor'),
    marks: $('marks'),
    findings: $('findings'),
    status: $('status'),
    elapsed: $('elapsed'),
    console: $('console'),
    report: $('report'),
    reportNote: $('report-note'),
    treeNote: $('tree-note'),
    tree: $('tree'),
    resultCaption: $('result-caption'),
    resultTable: $('result-table'),
  };
  const kLineHeight = 18;        // the editor's line height in CSS pixels
  const kRowsShown = 1000;       // the result table shows at most this many rows
  const kLongestLink = 2000000;  // browsers refuse longer addresses
  const kInputPrefix = '#input=';
  const kLongestText = 0x1fffffe8;  // the longest string the browser's JavaScript can hold

  // The decoder keeps a leading byte order mark: the report echoes the query line as it is.
  const decoder = new TextDecoder('utf-8', {ignoreBOM: true});
  const decode = (bytes) => decoder.decode(bytes);

  const state = {
    // The input's text as it was loaded or typed. A textarea turns CR LF and a lone CR into LF, so
    // a loaded input is run from here, not from the editor, until the user edits it.
    input: '',
    worker: null,
    workerUrl: null,
    runId: 0,
    busy: false,
    started: 0,
    ticker: 0,
    reportBytes: null,
  };

  // --- The worker -------------------------------------------------------------------------------

  function workerUrl() {
    if (!state.workerUrl) {
      // Chromium refuses a worker loaded from a file: URL, so the worker comes from a Blob.
      const parts = [$('engine-source').textContent, '\n', $('worker-source').textContent];
      state.workerUrl = URL.createObjectURL(new Blob(parts, {type: 'text/javascript'}));
    }
    return state.workerUrl;
  }

  function startWorker() {
    const worker = new Worker(workerUrl());
    worker.onmessage = (event) => onWorkerMessage(worker, event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      onWorkerMessage(worker, {kind: 'failed', id: state.runId, message: event.message});
    };
    state.worker = worker;
  }

  function stopWorker() {
    if (state.worker) state.worker.terminate();
    state.worker = null;
  }

  function onWorkerMessage(worker, message) {
    if (worker !== state.worker) return;  // a worker that was stopped meanwhile
    if (message.kind === 'done' && message.id === state.runId) {
      finishRun(message);
    } else if (message.kind === 'failed') {
      // The module cannot go on after a failure: the next run gets a fresh worker.
      stopWorker();
      if (state.busy) failRun(message.message);
    }
  }

  // --- Running ----------------------------------------------------------------------------------

  function run() {
    if (state.busy) stopWorker();  // the newest request wins
    if (!state.worker) startWorker();
    const id = ++state.runId;
    clearOutcome();
    state.busy = true;
    // Marks for anyone measuring whether the page stays responsive while the worker evaluates.
    performance.clearMarks();
    performance.mark('relalg-run-start');
    state.started = performance.now();
    ui.stop.disabled = false;
    ui.elapsed.textContent = 'Running…';
    state.ticker = setInterval(() => {
      const seconds = (performance.now() - state.started) / 1000;
      ui.elapsed.textContent = `Running… ${seconds.toFixed(1)} s`;
    }, 100);
    state.worker.postMessage({kind: 'run', id, input: state.input});
  }

  function endRun() {
    state.busy = false;
    clearInterval(state.ticker);
    ui.stop.disabled = true;
  }

  function stop() {
    if (!state.busy) return;
    stopWorker();
    endRun();
    ui.elapsed.textContent = 'Stopped.';
  }

  function clearOutcome() {
    ui.status.textContent = '';
    ui.console.textContent = '';
    ui.report.textContent = '';
    ui.reportNote.textContent = '';
    ui.tree.textContent = '';
    ui.treeNote.textContent = '';
    ui.findings.replaceChildren();
    ui.marks.replaceChildren();
    ui.resultCaption.textContent = '';
    ui.resultTable.replaceChildren();
    ui.download.disabled = true;
    state.reportBytes = null;
  }

  function finishRun(result) {
    performance.mark('relalg-result-arrived');
    endRun();
    const total = performance.now() - state.started;
    state.reportBytes = result.report;
    ui.download.disabled = false;
    const showable = result.report.length <= kLongestText;
    const report = showable ? decode(result.report) : '';
    ui.console.textContent = decode(result.console);
    ui.report.textContent = report;
    ui.reportNote.textContent = showable ? '' : tooLongToShow(result.report.length);
    ui.tree.textContent = decode(result.tree);
    ui.treeNote.textContent = result.tree.length > 0 ? '' : noTreeNote();
    showFindings(result.findings);
    showResultTable(report, result.status);
    ui.elapsed.textContent =
        `Evaluated in ${formatMs(result.elapsed)} (${formatMs(total)} from Run to result)`;
    ui.status.textContent = String(result.status);  // last: the run is over
  }

  function tooLongToShow(bytes) {
    return `The report has ${bytes} bytes, more than a page can show as text; ` +
        'Download report gives it whole.';
  }

  function noTreeNote() { return 'The checker gave no tree for this input.'; }

  function failRun(message) {
    endRun();
    ui.elapsed.textContent = `The engine stopped: ${message}`;
    ui.status.textContent = 'failed';
  }

  const formatMs = (ms) => (ms < 10 ? `${ms.toFixed(1)} ms` : `${Math.round(ms)} ms`);

  // --- The result as a table --------------------------------------------------------------------

  // The result is the report's last table. Its rows are never empty lines unless it has no
  // attributes, in which case every row is one: then it ends the report with empty lines.
  function lastTable(report) {
    const lines = report.split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    const lastEmpty = lines.lastIndexOf('');
    if (lastEmpty === lines.length - 1) {
      let header = lastEmpty;
      while (header >= 0 && lines[header] === '') --header;
      return {header: lines[header] ?? '', rows: lines.slice(header + 1)};
    }
    return {header: lines[lastEmpty + 1], rows: lines.slice(lastEmpty + 2)};
  }

  // "Name(a int, b char(10))": the name ends at the first "(", attributes are joined by ", ".
  function parseHeader(header) {
    const open = header.indexOf('(');
    const inside = open < 0 ? '' : header.slice(open + 1, header.lastIndexOf(')'));
    const attributes = inside === '' ? [] : inside.split(', ').map((piece) => {
      const space = piece.indexOf(' ');
      const name = space < 0 ? piece : piece.slice(0, space);
      const type = space < 0 ? '' : piece.slice(space + 1);
      return {name, type, numeric: type === 'int'};
    });
    return {name: open < 0 ? header : header.slice(0, open), attributes};
  }

  function cellText(cell, numeric) {
    if (numeric || cell.length < 2 || cell[0] !== "'" || cell[cell.length - 1] !== "'") return cell;
    return cell.slice(1, -1);
  }

  function showResultTable(report, status) {
    if (status !== 0) {
      ui.resultCaption.textContent = `No result: the run ended with status ${status}.`;
      return;
    }
    if (report === '' && state.reportBytes.length > 0) {
      ui.resultCaption.textContent =
          'The report is too long to show; Download report gives it whole.';
      return;
    }
    const {header, rows} = lastTable(report);
    const table = parseHeader(header);
    const shown = Math.min(rows.length, kRowsShown);
    const count = `${rows.length} row${rows.length === 1 ? '' : 's'}`;
    ui.resultCaption.textContent = `${table.name}: ${count}` +
        (shown < rows.length ? `, the first ${shown} shown (the report holds them all)` : '');
    const head = document.createElement('tr');
    for (const attribute of table.attributes) {
      const th = document.createElement('th');
      th.append(attribute.name, ' ');
      const type = document.createElement('small');
      type.textContent = attribute.type;
      th.append(type);
      head.append(th);
    }
    const body = document.createDocumentFragment();
    for (let i = 0; i < shown; ++i) {
      const tr = document.createElement('tr');
      const cells = table.attributes.length === 0 ? [] : rows[i].split(',');
      cells.forEach((cell, column) => {
        const numeric = table.attributes[column]?.numeric ?? false;
        const td = document.createElement('td');
        td.textContent = cellText(cell, numeric);
        if (numeric) td.className = 'number';
        tr.append(td);
      });
      body.append(tr);
    }
    ui.resultTable.replaceChildren(head, body);
  }

  // --- Findings ---------------------------------------------------------------------------------

  // The offset in `text` of the byte `byteInLine` (0-based) of line `line` (1-based), as the
  // checker counts them: lines end at LF, columns count the UTF-8 bytes of the line.
  function offsetOfByte(text, line, byteInLine) {
    let start = 0;
    for (let l = 1; l < line; ++l) {
      const end = text.indexOf('\n', start);
      if (end < 0) return text.length;
      start = end + 1;
    }
    let offset = start;
    let bytes = 0;
    while (bytes < byteInLine && offset < text.length && text[offset] !== '\n') {
      const code = text.codePointAt(offset);
      bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
      offset += code > 0xffff ? 2 : 1;
    }
    return offset;
  }

  // The same place in the editor's text, where every CR LF and lone CR became one LF.
  function editorOffset(offset) {
    if (!state.input.includes('\r')) return offset;
    return state.input.slice(0, offset).replace(/\r\n?/g, '\n').length;
  }

  // Where a finding lies in the editor: [start, end).
  function findingRange(finding) {
    const start = offsetOfByte(state.input, finding.line, finding.col - 1);
    const end = offsetOfByte(state.input, finding.line, finding.col - 1 + finding.length);
    return [editorOffset(start), editorOffset(end)];
  }

  function showFindings(findings) {
    const items = findings.map((finding) => {
      const li = document.createElement('li');
      li.className = 'finding';
      li.dataset.line = finding.line;
      li.dataset.col = finding.col;
      li.dataset.length = finding.length;
      li.dataset.severity = finding.severity;
      const where = document.createElement('span');
      where.className = 'where';
      where.textContent = `${finding.line}:${finding.col}`;
      const severity = document.createElement('span');
      severity.className = 'severity';
      severity.textContent = finding.severity;
      li.append(where, ' ', severity, ' ', decode(finding.message));
      if (finding.notes.length > 0) {
        const notes = document.createElement('ul');
        notes.className = 'notes';
        for (const note of finding.notes) {
          const item = document.createElement('li');
          item.textContent = decode(note);
          notes.append(item);
        }
        li.append(notes);
      }
      li.addEventListener('click', () => moveCursorTo(finding));
      return li;
    });
    ui.findings.replaceChildren(...items);
    markFindings(findings);
  }

  // The backdrop holds the editor's text up to the last mark, the marked spans wrapped in <mark>;
  // the text itself is transparent, so only the marks show through the editor.
  function markFindings(findings) {
    const text = ui.editor.value;
    const ranges =
        findings.map((finding) => [...findingRange(finding), finding]).sort((a, b) => a[0] - b[0]);
    const content = document.createElement('div');
    let written = 0;
    for (const [start, end, finding] of ranges) {
      if (start < written) continue;  // overlaps the mark before it
      content.append(text.slice(written, start));
      const mark = document.createElement('mark');
      mark.dataset.line = finding.line;
      mark.dataset.col = finding.col;
      mark.dataset.severity = finding.severity;
      const marked = text.slice(start, end);
      const lineEnd = marked.indexOf('\n');
      const shown = lineEnd < 0 ? marked : marked.slice(0, lineEnd);
      // A finding at the end of a line still gets a visible mark.
      mark.textContent = shown === '' ? ' ' : shown;
      content.append(mark);
      written = start + shown.length;
    }
    ui.marks.replaceChildren(content);
    followEditorScroll();
  }

  function followEditorScroll() {
    const content = ui.marks.firstElementChild;
    if (content) {
      content.style.transform =
          `translate(${- ui.editor.scrollLeft}px, ${- ui.editor.scrollTop}px)`;
    }
  }

  function moveCursorTo(finding) {
    const [start, end] = findingRange(finding);
    const editor = ui.editor;
    editor.focus();
    editor.setSelectionRange(start, Math.max(start, end));
    const line = editor.value.slice(0, start).split('\n').length - 1;
    editor.scrollTop = Math.max(0, line * kLineHeight - editor.clientHeight / 2);
  }

  // --- Input, examples, links, download ---------------------------------------------------------

  function loadInput(text) {
    state.input = text;
    ui.editor.value = text;
    ui.editor.scrollTop = 0;
    ui.marks.replaceChildren();
  }

  function loadFromAddress() {
    const hash = location.hash;
    if (!hash.startsWith(kInputPrefix)) return false;
    let text;
    try {
      text = decodeURIComponent(hash.slice(kInputPrefix.length));
    } catch (error) {
      ui.elapsed.textContent = 'The link\'s input is not valid percent-encoding.';
      return false;
    }
    ui.examples.value = '';
    loadInput(text);
    run();
    return true;
  }

  function exampleElements() {
    return [...document.querySelectorAll('script.example')];
  }

  function fillExampleMenu() {
    const none = new Option('(your own)', '');
    none.disabled = true;
    ui.examples.append(none);
    for (const element of exampleElements()) {
      ui.examples.append(new Option(element.dataset.name, element.dataset.name));
    }
  }

  function loadExample(name) {
    const element = exampleElements().find((e) => e.dataset.name === name);
    if (!element) return;
    ui.examples.value = name;
    loadInput(element.textContent);
    run();
  }

  function share() {
    const link = location.href.split('#')[0] + kInputPrefix + encodeURIComponent(state.input);
    if (link.length > kLongestLink) {
      ui.shareLink.value = '';
      ui.shareLink.placeholder = 'this input is too long for a link';
      return;
    }
    ui.shareLink.value = link;
    ui.shareLink.select();
    navigator.clipboard?.writeText(link).catch(() => {});  // a file: page may not be allowed
  }

  function download() {
    if (!state.reportBytes) return;
    const url = URL.createObjectURL(new Blob([state.reportBytes], {type: 'text/plain'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'report.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  function showView(button) {
    for (const tab of document.querySelectorAll('.tabs button')) {
      const selected = tab === button;
      tab.setAttribute('aria-selected', String(selected));
      $(tab.dataset.view).hidden = !selected;
    }
  }

  // --- Wiring -----------------------------------------------------------------------------------

  ui.run.addEventListener('click', run);
  ui.stop.addEventListener('click', stop);
  ui.share.addEventListener('click', share);
  ui.download.addEventListener('click', download);
  ui.examples.addEventListener('change', () => loadExample(ui.examples.value));
  ui.editor.addEventListener('input', () => {
    state.input = ui.editor.value;
    ui.examples.value = '';
    ui.marks.replaceChildren();  // the marks no longer match the text
  });
  ui.editor.addEventListener('scroll', followEditorScroll);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      run();
    }
  });
  for (const tab of document.querySelectorAll('.tabs button')) {
    tab.addEventListener('click', () => showView(tab));
  }
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(kInputPrefix)) loadFromAddress();
  });

  fillExampleMenu();
  startWorker();
  if (!loadFromAddress()) {
    const names = exampleElements().map((e) => e.dataset.name);
    loadExample(names.includes('school') ? 'school' : names[0]);
  }
})();
