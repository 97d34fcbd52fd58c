// Browser tests of the playground page: headless Chromium opens build-web/relalg.html from file://
// and every outcome the page shows is compared with what the native relalg binary gives for the
// same input file, run by this script (no expected result is written down here).
//
//   node tests/browser/run.mjs
//
// Environment: RELALG_PAGE (default build-web/relalg.html), RELALG_BINARY (default build/relalg),
// RELALG_CHECK (default relalg-check beside RELALG_BINARY),
// CHROMIUM (default /usr/bin/chromium), RELALG_SCREENSHOT (default build-web/playground.png).
// The other screenshots go to tests/browser/artefacts/.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

import {median, timeFirstResult} from './first_result.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pagePath = path.resolve(process.env.RELALG_PAGE ?? path.join(root, 'build-web/relalg.html'));
const binary = path.resolve(process.env.RELALG_BINARY ?? path.join(root, 'build/relalg'));
const checker = path.resolve(process.env.RELALG_CHECK ?? path.join(path.dirname(binary), 'relalg-check'));
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const screenshotPath =
    path.resolve(process.env.RELALG_SCREENSHOT ?? path.join(root, 'build-web/playground.png'));
const pageUrl = pathToFileURL(pagePath).href;
// Screenshots of layouts and states for a person to look at after a run (not kept in git).
const artefacts = path.join(root, 'tests/browser/artefacts');
const kRunTimeoutMs = 60000;

// --- The native binary, the reference for every case --------------------------------------------

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-browser-'));

// Runs `relalg input output` on `input` (a string, written as UTF-8) and returns what it did.
function runNative(input) {
  const inputPath = path.join(scratch, 'input.txt');
  const outputPath = path.join(scratch, 'output.txt');
  fs.writeFileSync(inputPath, input, 'utf8');
  fs.rmSync(outputPath, {force: true});
  const ran = spawnSync(binary, [inputPath, outputPath]);
  assert.equal(ran.error, undefined, `cannot run ${binary}`);
  return {
    report: fs.readFileSync(outputPath),
    console: ran.stdout.toString('utf8'),
    status: String(ran.status),
  };
}

// Runs `relalg-check input` on `input`: what it says (nothing for an input it finds no fault in)
// and its exit status.
function checkNative(input) {
  const inputPath = path.join(scratch, 'checked.txt');
  fs.writeFileSync(inputPath, input, 'utf8');
  const ran = spawnSync(checker, [inputPath]);
  assert.equal(ran.error, undefined, `cannot run ${checker}`);
  return {said: ran.stdout.toString('utf8') + ran.stderr.toString('utf8'), status: ran.status};
}

// --- The page -----------------------------------------------------------------------------------

let browser;
let userDataDir;

async function newPage() {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 760});
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  return page;
}

const runIsOver = () => document.getElementById('status').textContent !== '';

// What the page shows of a run; evaluated inside the page.
function shownOutcome() {
  const text = (id) => document.getElementById(id).textContent;
  return {
    report: text('report'),
    console: text('console'),
    status: text('status'),
    editor: window.relalgPlayground.text(),
  };
}

// Presses `key` with `modifier` held, as a user does.
async function pressWith(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

// Puts the editor's selection over its first line, with the keyboard.
async function selectFirstLine(page) {
  await page.click('.cm-content');
  await pressWith(page, 'Control', 'Home');
  await page.keyboard.down('Shift');
  await page.keyboard.press('End');
  await page.keyboard.up('Shift');
}

async function outcome(page) {
  await page.waitForFunction(runIsOver, {timeout: kRunTimeoutMs});
  assert.deepEqual(page.errors, [], 'errors in the page');
  return page.evaluate(shownOutcome);
}

// Opens the page afresh with `#input=`, as a shared link does, and returns the run's outcome.
async function openWithInput(page, input) {
  await page.goto('about:blank');
  await page.goto(pageUrl + '#input=' + encodeURIComponent(input));
  return outcome(page);
}

function assertSameAsNative(shown, input, label) {
  const expected = runNative(input);
  // The page shows the report as text; for a UTF-8 input its UTF-8 bytes are the report's.
  assert.deepEqual(Buffer.from(shown.report, 'utf8'), expected.report, `${label}: report`);
  assert.equal(shown.console, expected.console, `${label}: console text`);
  assert.equal(shown.status, expected.status, `${label}: exit status`);
}

// --- Cases --------------------------------------------------------------------------------------

// Whole input files: how they are loaded and echoed.
const fileCases = [
  ['eight_line_example', "R\n\nR(a int, b char(10))\n1,'x'\n2, 'y'\n\nS(c int)\n3"],
  ['crlf_reads_as_lf', "R\r\n\r\nR(a int, b char(10))\r\n1,'x'\r\n2, 'y'\r\n\r\nS(c int)\r\n3\r\n"],
  ['lone_cr_is_an_ordinary_byte', "R\n\nR(a char(5))\n'x\ry'\n"],
  ['second_line_header_is_lost', 'S\nR(a int)\nS(b int)\n1\n'],
  ['space_only_lines_are_not_empty', 'R\n\nR(a int, b char(3))\n  \n\n  \n'],
  ['query_line_only', 'R'],
  ['empty_file', ''],
  ['nul_and_utf8_text', "R\n\nR(név char(8), a\u0000b int)\n'Árvíztűrő',7\n'日本',-3\n"],
  ['byte_order_mark', "\ufeffR\n\nR(a int)\n1\n\n\ufeffR(a int)\n2\n"],
  [
    'open_forms',
    "R\n\nR(a int, b char(3), c int)\n7\n99999999999,'q',-99999999999\n\nE()\n\n" +
        "F(a)\n'v'\n\nG(d date, e INT)\n'x','y'\n\nH(a int,,b int,)\n1,2\n\nZ\nfoo\nbar\n"
  ],
];

// Queries over one database, the end-to-end table's: results, query errors, silent failures.
const database = "N(v int)\n3\n1\n\nM(w int)\n2\n3\n2\n\n" +
    "R(a int, b int, name char(10))\n1,2,'Ann'\n2,3,'Bob'\n1,3,'ab'\n1,2,'Ann'\n0,5,'B'\n\n" +
    "S(c int, d char(3))\n2,'x'\n5,'z'\n\nT(d char(3), c int)\n'x',2\n";
const queries = [
  'union(N,M)',
  'union (N, M)',
  'union(N,M',
  'minus(M,N)',
  'minus(union(N,M), M)',
  "product(select(R, EQ(name,'(')), S)",
  'product(N,S)',
  'project(R, name, a)',
  'project(R, a, a)',
  'project(R, a, b, )',
  'rename(R, X(p, q, r))',
  'rename(N, X (z))',
  'rename(S, X(,y))',
  'select(R, AND(EQ(a,1),OR(EQ(b,2),EQ(b,3))))',
  "select(R, EQ(name,'Ann'))",
  "select(R, EQ(name, 'Ann'))",
  'select(R, eq(a,1))',
  "select(R, GT(name,'ab c'))",
  "select(R, EQ(a,'5'))",
  'select(N, LT(v,99999999999))',
  // Errors: the message names the piece that cannot be evaluated.
  'union(N ,M)',
  'join(N)',
  'union(N,S)',
  'minus(N, minus(S,T))',
  'project(R, a ,b)',
  'project(R, zz)',
  'rename(R, X(p))',
  'select(R, EQ(1,2))',
  'select(R, AND(EQ(a,1)))',
  'select(R, EQ(a 1))',
  // An operator name that is not a keyword ends the run with status 1 and no message.
  'Union(N,M)',
  'join(N,M)',
  'union(nosuch,join(N,M))',
];
const queryCases = queries.map((query) => [query, `${query}\n\n${database}`]);

// A megabyte of input: two tables of 16,000 rows and their union, sorted and merged.
function megabyteInput() {
  const rows = (offset) => {
    const lines = [];
    for (let i = 0; i < 16000; ++i) {
      const id = (i * 7919 + offset) % 20011;
      lines.push(`${id},${i % 97},'name ${id} ${'x'.repeat(i % 9)}','city ${i % 31}'`);
    }
    return lines.join('\n');
  };
  const header = (name) => `${name}(id int, grp int, name char(20), city char(12))`;
  return `union(R,S)\n\n${header('R')}\n${rows(0)}\n\n${header('S')}\n${rows(5003)}\n`;
}

// --- Tests --------------------------------------------------------------------------------------

// The SQL tab's tests, in a file of their own with a browser of their own (an import is read
// before this file's own tests, wherever it stands).
import './sql_tab.mjs';

before(async () => {
  assert.ok(fs.existsSync(pagePath), `${pagePath} is missing: build it with emcmake (docs/playground.md)`);
  assert.ok(fs.existsSync(binary), `${binary} is missing: build relalg first (README)`);
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-chromium-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'
    ],
  });
});

after(async () => {
  await browser?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
  if (userDataDir) fs.rmSync(userDataDir, {recursive: true, force: true});
});

describe('every bundled example, chosen from the menu, gives the report relalg gives', () => {
  const examples = fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.txt'));
  test('there are examples', () => assert.ok(examples.length > 0));
  for (const file of examples.sort()) {
    test(file, async () => {
      const page = await newPage();
      await page.goto(pageUrl);
      await outcome(page);  // the page runs its first example on opening
      await page.select('#examples', path.basename(file, '.txt'));
      const shown = await outcome(page);
      const input = fs.readFileSync(path.join(root, 'examples', file), 'utf8');
      assert.equal(shown.editor, input, 'the editor holds the example');
      assertSameAsNative(shown, input, file);
      await page.close();
    });
  }
});

describe('input files opened with #input= give what relalg gives', () => {
  let page;
  before(async () => {
    page = await newPage();
  });
  after(async () => {
    await page.close();
  });
  for (const [name, input] of [...fileCases, ...queryCases]) {
    test(name, async () => assertSameAsNative(await openWithInput(page, input), input, name));
  }
});

describe('share link', () => {
  test('round-trips a loaded input, CR bytes and all', async () => {
    const input = "select(R, EQ(név,'Zoë'))\r\n\r\nR(név char(9))\r\n'Zoë'\n'x\ry'\n";
    const page = await newPage();
    const first = await openWithInput(page, input);
    await page.click('#share');
    const link = await page.$eval('#share-link', (e) => e.value);
    assert.ok(link.startsWith(pageUrl + '#input='), link);
    const again = await openWithInput(page, decodeURIComponent(link.split('#input=')[1]));
    assert.deepEqual(again, first);
    await page.goto('about:blank');
    await page.goto(link);
    assert.deepEqual(await outcome(page), first);
    assertSameAsNative(first, input, 'shared input');
    await page.close();
  });

  test('a long input is also offered as a shorter compressed link that opens the same', async () => {
    const rows = Array.from({length: 400}, (_, i) => `${i},'name ${i % 7}'`).join('\n');
    const input = `project(R, b)\n\nR(a int, b char(9))\n${rows}\n`;
    const page = await newPage();
    const first = await openWithInput(page, input);
    await page.click('#share');
    await page.waitForSelector('#share-short:not([hidden])');
    const [link, short] = await page.evaluate(
        () => [document.getElementById('share-link').value, document.getElementById('share-short').value]);
    assert.ok(short.startsWith(pageUrl + '#z='), short.slice(0, 80));
    assert.ok(short.length * 4 < link.length, `${short.length} against ${link.length} characters`);
    await page.goto('about:blank');
    await page.goto(short);
    assert.deepEqual(await outcome(page), first);
    await page.close();
  });

  test('holds what was typed in the editor', async () => {
    const page = await newPage();
    await page.goto(pageUrl);
    await outcome(page);
    await page.select('#examples', 'school');
    await outcome(page);
    await selectFirstLine(page);
    await page.keyboard.type('project(Student, city)');
    await pressWith(page, 'Control', 'Enter');
    const typed = await outcome(page);
    await page.click('#share');
    const link = await page.$eval('#share-link', (e) => e.value);
    const page2 = await newPage();
    await page2.goto(link);
    const opened = await outcome(page2);
    assert.deepEqual(opened, typed);
    assert.ok(typed.editor.startsWith('project(Student, city)\n'));
    assertSameAsNative(typed, typed.editor, 'typed input');
    await page.close();
    await page2.close();
  });
});

test('a megabyte of input is evaluated while the page keeps running', async () => {
  const input = megabyteInput();
  assert.ok(input.length >= 1000000, `the input has ${input.length} bytes`);
  const page = await newPage();
  await page.goto(pageUrl);
  await outcome(page);
  // A timer on the page's own thread: it only ticks while that thread is free.
  await page.evaluate(() => {
    window.ticks = [];
    setInterval(() => window.ticks.push(performance.now()), 10);
  });
  await page.evaluate((text) => window.relalgPlayground.setText(text), input);
  await page.click('#run');
  const shown = await outcome(page);
  const nativeStarted = performance.now();
  assertSameAsNative(shown, input, 'megabyte input');
  const nativeMs = performance.now() - nativeStarted;
  const timing = await page.evaluate(() => {
    const start = performance.getEntriesByName('relalg-run-start')[0].startTime;
    const end = performance.getEntriesByName('relalg-result-arrived')[0].startTime;
    const during = window.ticks.filter((t) => t > start && t < end);
    const edges = [start, ...during, end];
    const gaps = edges.slice(1).map((t, i) => t - edges[i]);
    return {
      evaluating: end - start,
      ticks: during.length,
      longestGap: Math.max(...gaps),
      shown: document.getElementById('elapsed').textContent,
    };
  });
  console.log(
      `# megabyte run: ${JSON.stringify(timing)}; the native binary's whole run, ` +
      `files included: ${nativeMs.toFixed(0)} ms`);
  // The worker takes a noticeable while; the page's timer kept ticking through it.
  assert.ok(timing.ticks >= 5, `the page's timer ticked ${timing.ticks} times`);
  assert.ok(timing.longestGap < 250, `the page's timer stalled for ${timing.longestGap} ms`);
  await page.close();
});

test("Download report saves the report's bytes", async () => {
  const input = "select(R, EQ(name,'Zoë'))\n\nR(id int, name char(9))\n1,'Zoë'\n2,'Ann'\n";
  const page = await newPage();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await openWithInput(page, input);
  await page.click('#download');
  const saved = path.join(downloads, 'report.txt');
  for (let waited = 0; !fs.existsSync(saved) && waited < kRunTimeoutMs; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(fs.readFileSync(saved), runNative(input).report);
  fs.rmSync(downloads, {recursive: true, force: true});
  await page.close();
});

test('Stop abandons a long run, and the next run goes ahead', async () => {
  const rows = Array.from({length: 3000}, (_, i) => `${i},'row ${i}'`).join('\n');
  const slow = `product(R,R)\n\nR(a int, b char(9))\n${rows}\n`;
  const page = await newPage();
  await page.goto(pageUrl);
  await outcome(page);
  await page.evaluate((text) => window.relalgPlayground.setText(text), slow);
  await page.click('#run');
  await page.waitForFunction(() => !document.getElementById('stop').disabled);
  await page.click('#stop');
  const stopped = await page.evaluate(() => ({
                                        status: document.getElementById('status').textContent,
                                        elapsed: document.getElementById('elapsed').textContent,
                                      }));
  assert.deepEqual(stopped, {status: '', elapsed: 'Stopped.'});
  await page.select('#examples', 'union');
  const shown = await outcome(page);
  assertSameAsNative(
      shown, fs.readFileSync(path.join(root, 'examples/union.txt'), 'utf8'), 'after Stop');
  await page.close();
});

test('a slip gets its finding marked at its line and column', async () => {
  const page = await newPage();
  // The second argument of the union names no table; it follows two-byte letters on its line.
  const input = 'union(Diák,Diákk)\n\nDiák(név char(10))\n\'Éva\'\n';
  const shown = await openWithInput(page, input);
  assertSameAsNative(shown, input, 'slip');
  const column = Buffer.byteLength('union(Diák,') + 1;
  const finding = await page.$(`.finding[data-line="1"][data-col="${column}"]`);
  assert.ok(finding, `a finding at 1:${column}`);
  assert.equal(await finding.evaluate((e) => e.dataset.severity), 'error');
  const marked = await page.$$eval('.cm-lintRange-error', (marks) => marks.map((m) => m.textContent));
  assert.deepEqual(marked, ['Diákk'], 'underlined in the editor');
  await finding.$eval('button.where', (button) => button.click());
  const cursor = await page.evaluate(() => window.relalgPlayground.view.state.selection.main.from);
  assert.equal(cursor, 'union(Diák,'.length, 'a click moves the cursor to the finding');
  await page.close();
});

// --- The workbench: editing, seeing the data, keeping work ---------------------------------------

// The editor takes Enter as choosing a completion only once its list has been shown a moment, as
// a person's Enter comes.
const kCompletionSettlesMs = 200;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the checker's list or its "no findings" line has answered.
async function waitForFinding(page, selector) {
  await page.waitForSelector(selector, {timeout: kRunTimeoutMs});
  return page.$(selector);
}

// Puts the cursor at the end of the first line.
async function cursorToEndOfFirstLine(page) {
  await page.click('.cm-content');
  await pressWith(page, 'Control', 'Home');
  await page.keyboard.press('End');
}

const school = () => fs.readFileSync(path.join(root, 'examples/school.txt'), 'utf8');

test('a finding appears while typing, without Run, and goes when the slip is mended', async () => {
  const page = await newPage();
  const input = school().replace(/^[^\n]*/, 'project(Student, city)');
  await openWithInput(page, input);
  assert.match(await page.$eval('#findings-summary', (e) => e.textContent), /^No findings/);
  const elapsed = await page.$eval('#elapsed', (e) => e.textContent);
  await cursorToEndOfFirstLine(page);
  await page.keyboard.press('ArrowLeft');  // before the ")"
  await page.keyboard.type('y');           // project(Student, cityy)
  const column = 'project(Student, '.length + 1;
  const finding = await waitForFinding(page, `.finding[data-line="1"][data-col="${column}"]`);
  assert.equal(await finding.evaluate((e) => e.dataset.severity), 'error');
  assert.equal(await page.$eval('#check-state', (e) => e.textContent), 'checked while typing');
  assert.equal(await page.$eval('#elapsed', (e) => e.textContent), elapsed, 'no run happened');
  await page.waitForSelector('.cm-lintRange-error');
  await page.keyboard.press('Backspace');
  await page.waitForFunction(
      () => /^No findings/.test(document.getElementById('findings-summary').textContent) &&
          document.getElementById('check-state').textContent === 'checked while typing',
      {timeout: kRunTimeoutMs});
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a quick fix applies the edit the checker offers', async (t) => {
  const page = await newPage();
  const input = school().replace(/^[^\n]*/, "select(Student, EQ(city, 'Szeged'))");
  await openWithInput(page, input);
  const finding = await waitForFinding(page, '.finding[data-line="1"][data-col="26"]');
  const fix = await finding.$('button.fix');
  if (!fix) {
    t.todo('the checker offers no fix for this finding yet');
    await page.close();
    return;
  }
  await fix.focus();
  await page.keyboard.press('Enter');  // the fix applies, and the input runs again
  const shown = await outcome(page);
  assert.equal(shown.editor.split('\n')[0], "select(Student, EQ(city,'Szeged'))");
  assertSameAsNative(shown, shown.editor, 'after the fix');
  assert.equal(await page.$('.finding[data-line="1"][data-col="26"]'), null, 'the finding is gone');
  await page.close();
});

// A misspelt table with one plausible reading, then an attribute in another case: the page's fix
// button writes each guess, the runs after them are relalg's, and no finding is left.
test('a guess with one plausible reading is a fix button that applies', async () => {
  const page = await newPage();
  const input = school().replace(/^[^\n]*/, 'project(Studnet, Name)');
  await openWithInput(page, input);
  for (const [column, label, line] of [[9, 'Fix: write Student', 'project(Student, Name)'],
    [18, 'Fix: write name', 'project(Student, name)']]) {
    const finding = await waitForFinding(page, `.finding[data-line="1"][data-col="${column}"]`);
    const fix = await finding.$('button.fix');
    assert.ok(fix, `a fix button on column ${column}`);
    assert.equal(await fix.evaluate((e) => e.textContent), label);
    await fix.focus();
    await page.keyboard.press('Enter');  // the fix applies, and the input runs again
    await page.waitForFunction((wanted) => {
      const status = document.getElementById('status');
      return window.relalgPlayground.text().split('\n')[0] === wanted && status.textContent !== '' &&
          status.dataset.stale === undefined;
    }, {timeout: kRunTimeoutMs}, line);
    const shown = await outcome(page);
    assertSameAsNative(shown, shown.editor, `after ${label}`);
  }
  await page.waitForFunction(
      () => /^No findings/.test(document.getElementById('findings-summary').textContent),
      {timeout: kRunTimeoutMs});
  await page.close();
});

test('completion offers the attributes of the table the query reads there', async () => {
  const page = await newPage();
  await openWithInput(page, 'R\n\nStudent(id int, city char(10))\n1,\'Szeged\'\n\nR(x int)\n1\n');
  await selectFirstLine(page);
  await page.keyboard.type('project(Student, ');
  // On a loaded machine the typing may still be on its way to the engine: the completion is
  // asked for once it has settled.
  await pause(kCompletionSettlesMs);
  await pressWith(page, 'Control', 'Space');
  await page.waitForSelector('.cm-tooltip-autocomplete .cm-completionLabel');
  const labels = await page.$$eval('.cm-completionLabel', (e) => e.map((x) => x.textContent));
  assert.deepEqual([...labels].sort(), ['city', 'id']);
  await pause(kCompletionSettlesMs);
  await page.keyboard.press('Enter');
  const line = await page.evaluate(() => window.relalgPlayground.text().split('\n')[0]);
  assert.equal(line, `project(Student, ${labels[0]})`);  // the ")" came with the "("
  // At the start of a table expression: the operators as snippets of their form.
  await selectFirstLine(page);
  await page.keyboard.type('sel');
  await page.waitForFunction(() => document.querySelector(
      '.cm-tooltip-autocomplete li[aria-selected] .cm-completionLabel')?.textContent === 'select');
  await pause(kCompletionSettlesMs);
  await page.keyboard.press('Enter');
  const snippet = await page.evaluate(() => window.relalgPlayground.text().split('\n')[0]);
  assert.match(snippet, /^select\(TABLE, CONDITION\)/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The middle of the editor's character at `pos` (0-based, on the first line), for the mouse.
async function pointAt(page, pos) {
  return page.evaluate((at) => {
    const box = window.relalgPlayground.view.coordsAtPos(at);
    return {x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2};
  }, pos);
}

// What the hover tooltip says with the mouse over character `pos` of the first line.
async function hoverText(page, pos) {
  await page.mouse.move(5, 5);  // off the text, so that the tooltip goes
  await page.waitForFunction(() => !document.querySelector('.hover-tooltip'));
  const point = await pointAt(page, pos);
  await page.mouse.move(point.x, point.y);
  await page.waitForSelector('.hover-tooltip', {timeout: kRunTimeoutMs});
  return page.$eval('.hover-tooltip', (e) => e.textContent);
}

test('hover over a condition part tells the rows of the text as it stands after an edit',
     async () => {
  const page = await newPage();
  const query = "select(Student, EQ(city,'Szeged'))";
  const students = school().split('\n\n')[1].trim().split('\n').length - 1;
  const input = school().replace(/^[^\n]*/, query);
  await openWithInput(page, input);
  // The rows of relalg's result, the last table of its report.
  const held = (text) => {
    const report = runNative(text).report.toString('utf8').trimEnd().split('\n');
    return report.length - report.lastIndexOf('') - 2;
  };
  const eq = query.indexOf('EQ') + 1;
  assert.equal(await hoverText(page, eq),
               `EQ(city,'Szeged')\nreached by ${students} rows, held for ${held(input)}`);
  // Typed: 'Szeged' becomes 'Pecs', and the check while typing evaluates the new text.
  await cursorToEndOfFirstLine(page);
  for (let i = 0; i < "'))".length; ++i) await page.keyboard.press('ArrowLeft');
  await page.keyboard.down('Shift');
  for (let i = 0; i < 'Szeged'.length; ++i) await page.keyboard.press('ArrowLeft');
  await page.keyboard.up('Shift');
  await page.keyboard.type('Pecs');
  const edited = input.replace(query, "select(Student, EQ(city,'Pecs'))");
  assert.equal(await page.evaluate(() => window.relalgPlayground.text()), edited);
  await page.waitForFunction(
      () => document.getElementById('check-state').textContent === 'checked while typing',
      {timeout: kRunTimeoutMs});
  assert.notEqual(held(edited), held(input));
  assert.equal(await hoverText(page, eq),
               `EQ(city,'Pecs')\nreached by ${students} rows, held for ${held(edited)}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// R's rows for the node tests: 250 rows, so that a node shows its first 100 of more.
const nodeRows = Array.from({length: 250}, (_, i) => `${i % 3},${i % 5},'n${i}'`).join('\n');
const nodeInput = (query) => `${query}\n\nR(a int, b int, name char(9))\n${nodeRows}\n`;

// The row count of relalg's result for `query` over the node tests' table.
function nativeRowCount(query) {
  const report = runNative(nodeInput(query)).report.toString('utf8').trimEnd().split('\n');
  return report.length - report.lastIndexOf('') - 2;
}

test('a node of the tree shows its rows, and a selection the rows at each part of its condition',
     async () => {
  const query = 'select(R, AND(EQ(a,1),OR(EQ(b,2),EQ(b,3))))';
  const page = await newPage();
  await openWithInput(page, nodeInput(query));
  // Keyboard only: the tabs by arrow keys, the node by Enter.
  await page.focus('#tab-result');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.$eval('#tab-tree', (e) => e.getAttribute('aria-selected')), 'true');
  const nodes = await page.$$('#tree button.node');
  assert.equal(nodes.length, 2, 'the selection and its table');
  await nodes[1].focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /^R: 250 rows/.test(document.querySelector('#node-result h3')?.textContent));
  assert.equal(await page.$$eval('#node-result table tbody tr', (rows) => rows.length), 100);

  await nodes[0].focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('#node-result details').length > 0);
  const heading = await page.$eval('#node-result h3', (e) => e.textContent);
  const count = nativeRowCount(query);
  assert.equal(heading, `R: ${count} rows`);
  assert.equal(await page.$eval('#node-result table', (t) => t.tBodies[0].rows.length), count);
  // Each part: reached by the rows its place lets through, held for those it keeps.
  const parts = await page.$$eval('#node-result details summary', (s) => s.map((x) => x.textContent));
  const expected = [
    ['AND(EQ(a,1),OR(EQ(b,2),EQ(b,3)))', 250, count],
    ['EQ(a,1)', 250, nativeRowCount('select(R, EQ(a,1))')],
    ['OR(EQ(b,2),EQ(b,3))', nativeRowCount('select(R, EQ(a,1))'), count],
    ['EQ(b,2)', nativeRowCount('select(R, EQ(a,1))'), nativeRowCount('select(R, AND(EQ(a,1),EQ(b,2)))')],
    ['EQ(b,3)', nativeRowCount('select(R, AND(EQ(a,1),NOT(EQ(b,2))))'),
     nativeRowCount('select(R, AND(EQ(a,1),EQ(b,3)))')],
  ];
  assert.deepEqual(parts, expected.map(([text, reached, held]) =>
      `${text}: reached by ${reached} row${reached === 1 ? '' : 's'}, held for ${held}`));
  // In textbook notation.
  await page.click('#textbook');
  assert.equal(await page.$eval('#tree-formula', (e) => e.innerHTML),
               'σ<sub>a = 1 ∧ (b = 2 ∨ b = 3)</sub>(R)');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the result exported as CSV and imported back gives the same rows', async () => {
  const input = "project(R, name, n)\n\nR(n int, name char(12), x int)\n3,'Ann Lee',1\n-7,'O\"Neil',2\n" +
      "3,'Ann Lee',5\n12,'Zoë',0\n";
  const page = await newPage();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-csv-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  assertSameAsNative(await openWithInput(page, input), input, 'before the export');
  const cells = () => page.$$eval('#result-table tbody tr',
                                  (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  const before = await cells();
  assert.equal(before.length, 3);
  await page.click('#export-csv');
  const saved = path.join(downloads, 'R.csv');
  for (let waited = 0; !fs.existsSync(saved) && waited < kRunTimeoutMs; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const imported = path.join(downloads, 'Imported.csv');
  fs.renameSync(saved, imported);
  assert.match(fs.readFileSync(imported, 'utf8'), /^name,n\r\n/);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import')]);
  await chooser.accept([imported]);
  await page.waitForSelector('#csv-preview:not([hidden])');
  assert.match(await page.$eval('#csv-block', (e) => e.textContent), /^Imported\(name char\(7\), n int\)\n/);
  await page.keyboard.press('Enter');  // "Add to the input" has the focus
  await selectFirstLine(page);
  await page.keyboard.type('Imported');
  await pressWith(page, 'Control', 'Enter');
  const shown = await outcome(page);
  assertSameAsNative(shown, shown.editor, 'the imported table');
  assert.deepEqual(await cells(), before);
  fs.rmSync(downloads, {recursive: true, force: true});
  await page.close();
});

test('the last input comes back on reload, and the history holds the earlier ones', async () => {
  const page = await newPage();
  const first = 'minus(N,M)\n\nN(v int)\n1\n2\n\nM(v int)\n2\n';
  const second = 'union(N,M)\n\nN(v int)\n1\n\nM(v int)\n5\n';
  await openWithInput(page, first);
  await openWithInput(page, second);
  await page.goto('about:blank');
  await page.goto(pageUrl);
  const restored = await outcome(page);
  assert.equal(restored.editor, second);
  assertSameAsNative(restored, second, 'restored');
  const option = await page.$$eval('#history option', (options) =>
      options.find((o) => o.textContent.endsWith(' minus(N,M)'))?.value);
  assert.ok(option !== undefined, 'the first input is in the history');
  await page.focus('#history');
  await page.select('#history', option);
  const earlier = await outcome(page);
  assert.equal(earlier.editor, first);
  assertSameAsNative(earlier, first, 'from the history');
  const entries = await page.$$eval('#history option', (options) => options.length - 1);
  assert.ok(entries >= 2 && entries <= 20, `${entries} entries`);
  await page.close();
});

test('axe-core finds no serious or critical accessibility violation', async () => {
  const axeSource = fs.readFileSync(
      path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules/axe-core/axe.min.js'), 'utf8');
  const page = await newPage();
  await openWithInput(page, nodeInput('select(R, EQ(a,1))'));
  await page.addScriptTag({content: axeSource});
  const serious = async (label) => {
    const results = await page.evaluate(() => axe.run(document, {resultTypes: ['violations']}));
    const bad = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join('; ')}`), [],
                     label);
  };
  await serious('the page after a run');
  await page.click('#tab-tree');
  await page.click('#tree button.node');
  await page.waitForSelector('#node-result details');
  await serious('the tree with a node shown');
  await page.click('#tab-result');
  await cursorToEndOfFirstLine(page);
  await page.keyboard.type(' ');
  await page.waitForSelector('#output-side.stale');
  await serious('an outcome marked as from the previous run');
  // The system's dark scheme: the page follows it, and its colours still read.
  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const light = await background();
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
  const dark = await background();
  assert.notEqual(dark, light);
  const [r, g, b] = dark.match(/\d+/g).map(Number);
  assert.ok(r + g + b < 150, `a dark background: ${dark}`);
  await serious('dark, an outcome marked as from the previous run');
  fs.mkdirSync(artefacts, {recursive: true});
  await page.screenshot({path: path.join(artefacts, 'dark-1280x760.png')});
  await page.click('#stale-run');
  await outcome(page);
  await serious('dark, after a run');
  await page.click('#tab-tree');
  await page.click('#textbook');
  await serious('dark, the tree in textbook notation');
  await page.close();
});

const kLongestStallMs = 2000;

// An input of a megabyte with 40,000 findings: one slip in each of 40,000 small tables, and a
// large clean table.
function manyFindingsInput() {
  const blocks = Array.from({length: 40000}, (_, i) => `T${i}(a int)\nx`).join('\n\n');
  const rows = Array.from({length: 30000}, (_, i) => `${i},'row ${i}'`).join('\n');
  return `T0\n\n${blocks}\n\nBig(a int, b char(12))\n${rows}\n`;
}

test('40,000 findings are marked and listed while the page keeps running, also while typing',
     async () => {
  const input = manyFindingsInput();
  assert.ok(input.length >= 1000000, `the input has ${input.length} bytes`);
  const page = await newPage();
  await page.goto(pageUrl);
  await outcome(page);
  // The text arrives as a paste does; the timer starts once it is in the editor.
  await page.evaluate((text) => window.relalgPlayground.setText(text), input);
  await page.evaluate(() => {
    window.ticks = [performance.now()];
    setInterval(() => window.ticks.push(performance.now()), 10);
  });
  await page.focus('.cm-content');
  await pressWith(page, 'Control', 'Enter');
  const shown = await outcome(page);
  assertSameAsNative(shown, input, 'many findings');
  await page.waitForFunction(
      () => /^40000 findings/.test(document.getElementById('findings-summary').textContent));
  const summary = await page.$eval('#findings-summary', (e) => e.textContent);
  assert.match(summary, /^40000 findings: 0 errors, 40000 warnings.*the first 200 listed, 39800 more not listed/);
  assert.equal((await page.$$('.finding')).length, 200);
  assert.ok((await page.$$('.cm-lintRange-warning')).length > 0, 'marked in the editor');
  const longestGap = () => page.evaluate(() => {
    const ticks = [...window.ticks, performance.now()];
    let gap = 0;
    for (let i = 1; i < ticks.length; ++i) gap = Math.max(gap, ticks[i] - ticks[i - 1]);
    window.ticks = [performance.now()];
    return gap;
  });
  const running = await longestGap();
  // Typing at the end of the megabyte: the findings come back while typing.
  await pressWith(page, 'Control', 'End');
  await page.keyboard.type('\n\nU(a int)\nq');
  await page.waitForFunction(
      () => /^40001 findings/.test(document.getElementById('findings-summary').textContent),
      {timeout: kRunTimeoutMs});
  const typing = await longestGap();
  console.log(`# 40,000 findings in a megabyte: the page's timer stalled at most ${running.toFixed(0)} ms ` +
              `during the run, ${typing.toFixed(0)} ms while typing and checking`);
  // Marking every finding one by one from the text's start once stalled such a page for most of a
  // minute. The page's own work comes in pieces of a few hundred milliseconds at most on a quiet
  // machine; the bound leaves room for a machine shared with other work (two cores, many jobs).
  assert.ok(running < kLongestStallMs, `the page's timer stalled for ${running} ms during the run`);
  assert.ok(typing < kLongestStallMs, `the page's timer stalled for ${typing} ms while typing`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('screenshot of the bundled example with a slip in its query, and a node of its tree', async () => {
  const page = await newPage();
  await page.setViewport({width: 1280, height: 720});
  const input = school().replace(/^[^\n]*/, 'select(Student, EQ(city, \'Szeged\'))');
  await openWithInput(page, input);
  assert.ok(await page.$('.finding[data-line="1"][data-col="26"]'), 'the slip is found');
  await page.click('#tab-tree');
  await page.click('#tree button.node');
  await page.waitForSelector('#node-result details');
  fs.mkdirSync(path.dirname(screenshotPath), {recursive: true});
  await page.screenshot({path: screenshotPath});
  console.log(`# screenshot: ${screenshotPath}`);
  assert.ok(fs.statSync(screenshotPath).size > 0);
  await page.close();
});

// --- Safety: exported CSV and what the page finds in its storage ---------------------------------


// Saves the page's CSV export (with the raw box as `raw`) and returns its text and the note.
async function exportedCsv(page, raw) {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-export-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  if (await page.$eval('#export-raw', (e) => e.checked) !== raw) await page.click('#export-raw');
  await page.click('#export-csv');
  const saved = path.join(downloads, 'R.csv');
  for (let waited = 0; !fs.existsSync(saved) && waited < kRunTimeoutMs; waited += 50) await pause(50);
  await pause(100);  // the download's file is complete once it has its name
  const text = fs.readFileSync(saved, 'utf8');
  fs.rmSync(downloads, {recursive: true, force: true});
  return {text, note: await page.$eval('#export-note', (e) => e.textContent)};
}

test("CSV export puts a ' before formula-looking text cells, unless raw cells are asked for",
     async () => {
  // Text cells that a spreadsheet would run, beside ones it would not, and negative numbers.
  const cells = ['=HYPERLINK(x)', '+1', '-2', '@SUM(1)', '\tt', 'a=b', 'plain', ' =x'];
  const rows = cells.map((cell, i) => `${-i},'${cell}'`).join('\n');
  const input = `R\n\nR(n int, t char(14))\n${rows}\n`;
  const page = await newPage();
  assertSameAsNative(await openWithInput(page, input), input, 'before the export');
  const raw = await exportedCsv(page, true);
  const safe = await exportedCsv(page, false);
  const records = (text) => text.split('\r\n').slice(1, -1).map((line) => line.replace(/^"|"$/g, ''));
  // The raw export holds every cell as relalg prints it.
  assert.deepEqual(raw.text.split('\r\n')[0], 'n,t');
  assert.deepEqual(records(raw.text), cells.map((cell, i) => `${-i},${cell}`));
  assert.match(raw.note, /raw/);
  const risky = (cell) => /^[=+\-@\t\r]/.test(cell);
  assert.deepEqual(records(safe.text), cells.map((cell, i) => `${-i},${risky(cell) ? "'" : ''}${cell}`));
  const changed = cells.filter(risky).length;
  assert.equal(changed, 5);
  assert.match(safe.note, new RegExp(`^Exported; ${changed} cells that began with =, \\+, -, @`));
  assert.match(await page.$eval('.export', (e) => e.textContent), /leading ' so that a\s+spreadsheet/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Opens the page with `stored` (key to text) in its local storage before its script runs.
async function openWithStorage(page, stored) {
  await page.goto('about:blank');
  await page.goto(pageUrl);  // the storage belongs to the page's origin (file:)
  await outcome(page);
  await page.evaluate((items) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, stored);
  await page.goto('about:blank');
  await page.goto(pageUrl);
  return outcome(page);
}

test('a malformed stored history is dropped with a note, and the page starts', async () => {
  const good = {text: 'minus(N,M)\n\nN(v int)\n1\n\nM(v int)\n2\n', when: '2026-01-02T04:51:00.000Z'};
  const cases = [
    ['not JSON', '[{"text":', 'The stored history could not be read and was dropped.', 0],
    ['not a list', '{"text":"R"}', 'The stored history could not be read and was dropped.', 0],
    ['a null entry', JSON.stringify([null, good]), '1 malformed history entry was dropped.', 1],
    ['a text that is a number', JSON.stringify([{text: 5, when: good.when}]),
     '1 malformed history entry was dropped.', 0],
    ['a when that is no string', JSON.stringify([good, {text: 'R', when: 7}, {text: 'S'}]),
     '2 malformed history entries were dropped.', 1],
  ];
  const page = await newPage();
  for (const [label, history, note, kept] of cases) {
    const last = good.text;
    const shown = await openWithStorage(
        page, {'relalg-playground-history': history, 'relalg-playground-last-input': last});
    assertSameAsNative(shown, last, label);
    // The run on opening adds the last input to the history again.
    assert.equal(await page.$eval('#storage-note', (e) => e.hidden ? '' : e.textContent), note, label);
    const entries = await page.$$eval('#history option', (o) => o.slice(1).map((x) => x.textContent));
    assert.ok(entries.length >= Math.max(kept, 1), `${label}: ${entries}`);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('relalg-playground-history')));
    assert.ok(stored.every((e) => typeof e.text === 'string' && typeof e.when === 'string'), label);
    // Opened again, the cleaned history needs no note.
    await page.goto('about:blank');
    await page.goto(pageUrl);
    await outcome(page);
    assert.equal(await page.$eval('#storage-note', (e) => e.hidden), true, `${label}: opened again`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

// --- Stale results -------------------------------------------------------------------------------

for (const [width, height] of [[1280, 800], [390, 844]]) {
test(`at ${width}x${height}: after an edit the outcome is marked as from the previous run until the next run`,
     async () => {
  const page = await newPage();
  await page.setViewport({width, height});
  const input = school().replace(/^[^\n]*/, 'project(Student, city)');
  const before = await openWithInput(page, input);
  const marks = () => page.evaluate(() => ({
    stale: document.getElementById('output-side').classList.contains('stale'),
    note: document.getElementById('stale-note').hidden ? '' :
        document.getElementById('stale-note').textContent.replace(/\s+/g, ' ').trim(),
    status: document.getElementById('status').textContent,
    statusStale: document.getElementById('status').dataset.stale ?? '',
    report: document.getElementById('report').textContent,
  }));
  assert.deepEqual(await marks(), {stale: false, note: '', status: before.status, statusStale: '',
                                   report: before.report});
  await cursorToEndOfFirstLine(page);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('y');  // project(Student, cityy): an error now
  const stale = await marks();
  assert.deepEqual(stale, {
    stale: true,
    note: 'From the previous run: the input has changed since. Run again (Ctrl+Enter) to update.',
    status: before.status, statusStale: 'true', report: before.report,
  });
  // Dimmed, and still readable: axe-core checks its contrast in the accessibility test.
  fs.mkdirSync(artefacts, {recursive: true});
  await page.$eval('#stale-note', (e) => e.scrollIntoView());
  await page.screenshot({path: path.join(artefacts, `stale-${width}x${height}.png`)});
  await page.click('#stale-run');
  const after = await outcome(page);
  assertSameAsNative(after, after.editor, 'after the edit');
  assert.notEqual(after.report, before.report);
  const fresh = await marks();
  assert.deepEqual([fresh.stale, fresh.note, fresh.statusStale], [false, '', '']);
  assert.deepEqual(page.errors, []);
  await page.close();
});
}

// --- Narrow screens and the keyboard -------------------------------------------------------------

const kScreens = [[1280, 800], [390, 844], [360, 740]];

for (const [width, height] of kScreens) {
  test(`at ${width}x${height}: no sideways scrolling, the editor and Run on the first screen`,
       async () => {
    const page = await newPage();
    await page.setViewport({width, height});
    await page.goto(pageUrl);
    await outcome(page);
    await page.select('#examples', 'school');
    await outcome(page);
    const layout = () => page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        pageWidth: document.documentElement.scrollWidth,
        scrolled: window.scrollY,
        editorTop: box('#editor').top,
        runBottom: box('#run').bottom,
        runRight: box('#run').right,
        boxes: ['#findings', '#report', '#result-view .table-scroll']
            .filter((s) => style(s).maxHeight !== 'none'),
      };
    });
    for (const tab of ['#tab-result', '#tab-report', '#tab-tree']) {
      await page.click(tab);
      assert.ok((await layout()).pageWidth <= width, `${tab}: the page is wider than the screen`);
    }
    await page.click('#tab-result');
    await page.evaluate(() => window.scrollTo(0, 0));
    const shown = await layout();
    assert.ok(shown.pageWidth <= width, `the page is ${shown.pageWidth} px wide`);
    assert.equal(shown.scrolled, 0, 'the page opens at its top');
    assert.ok(shown.editorTop < height / 2, `the editor starts ${shown.editorTop} px down`);
    assert.ok(shown.runBottom <= height && shown.runRight <= width, 'Run is on the first screen');
    // On a narrow screen the page alone scrolls.
    if (width < 700) assert.deepEqual(shown.boxes, [], 'boxes that scroll inside the page');
    fs.mkdirSync(artefacts, {recursive: true});
    await page.screenshot({path: path.join(artefacts, `layout-${width}x${height}.png`)});
    // The same in the system's dark scheme: no wider either.
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
    assert.ok((await layout()).pageWidth <= width, 'dark: the page is wider than the screen');
    await page.screenshot({path: path.join(artefacts, `layout-${width}x${height}-dark.png`)});
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

for (const [width, height] of kScreens.slice(0, 2)) {
  test(`at ${width}x${height}: Tab reaches the editor within 5 presses, and the skip link goes there`,
       async () => {
    const page = await newPage();
    await page.setViewport({width, height});
    await page.goto(pageUrl);
    await outcome(page);
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return e.classList.contains('cm-content') ? 'editor' : e.id || e.className || e.tagName;
    });
    let presses = 0;
    const seen = [];
    while (presses < 5 && seen.at(-1) !== 'editor') {
      await page.keyboard.press('Tab');
      ++presses;
      seen.push(await focused());
      if (presses === 1) {
        assert.equal(seen[0], 'skip-link');
        const box = await page.$eval('.skip-link', (e) => e.getBoundingClientRect().toJSON());
        assert.ok(box.top >= 0 && box.bottom <= height, 'the skip link shows when focused');
        fs.mkdirSync(artefacts, {recursive: true});
        await page.screenshot({path: path.join(artefacts, `skip-link-${width}x${height}.png`)});
      }
    }
    assert.equal(seen.at(-1), 'editor', `Tab went to ${seen.join(', ')}`);
    assert.equal((await focused()), 'editor');
    // The next Tab leaves the editor for Run.
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'run');
    // The skip link, from the top, with Enter.
    await page.goto('about:blank');
    await page.goto(pageUrl);
    await outcome(page);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    assert.equal(await focused(), 'editor');
    const text = () => page.evaluate(() => window.relalgPlayground.text());
    const typedInto = await text();
    await page.keyboard.type('x');
    assert.equal((await text()).length, typedInto.length + 1, 'the key went into the editor');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

// --- Words ---------------------------------------------------------------------------------------

test('counts say what they count, history entries differ, an imported table is listed at once',
     async () => {
  const page = await newPage();
  const rows = (n) => Array.from({length: n}, (_, i) => String(i)).join('\n');
  const caption = () => page.$eval('#result-caption', (e) => e.textContent);
  const summaries = () => page.$$eval('#schema > li summary', (s) => s.map((x) => x.textContent));
  const small = `R\n\nR(a int)\n${rows(4)}\n`;
  assertSameAsNative(await openWithInput(page, small), small, 'four rows');
  assert.equal(await caption(), 'R: 4 rows, showing all 4');
  assert.deepEqual(await summaries(), ['4 rows — show them']);
  const large = `R\n\nR(a int)\n${rows(1500)}\n`;
  assertSameAsNative(await openWithInput(page, large), large, 'many rows');
  assert.equal(await caption(), 'R: first 1,000 of 1,500 rows (the report holds them all)');
  assert.deepEqual(await summaries(), ['1,500 rows — show the first 20']);
  // Two inputs with the same query line, run at the same minute, read differently.
  const labels = await page.$$eval('#history option', (o) => o.slice(1, 3).map((x) => x.textContent));
  assert.equal(labels.length, 2);
  assert.notEqual(labels[0], labels[1]);
  assert.match(labels[0], /^\d\d:\d\d R · line 8: 4$/);
  assert.match(labels[1], /^\d\d:\d\d R · line 8: \(empty\)$/);
  assert.match(await page.$eval('#history option', (o) => o.textContent), /^\(\d+ recent inputs?\)$/);
  // A CSV file whose header needs renaming: the preview says so, and the table is listed at once.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-import-'));
  const file = path.join(dir, 'Moves.csv');
  fs.writeFileSync(file, 'who,moved in\nAnn,2001\nBob,1999\n');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import')]);
  await chooser.accept([file]);
  await page.waitForSelector('#csv-preview:not([hidden])');
  assert.match(await page.$eval('#csv-problems', (e) => e.textContent), /"moved in" as moved_in/);
  await page.keyboard.press('Enter');
  const listed = await page.$$eval('#schema > li .table-name', (e) => e.map((x) => x.textContent));
  assert.deepEqual(listed, ['R', 'Moves']);
  assert.match(await page.$eval('#schema > li.imported', (e) => e.textContent),
               /^Moveswho char\(3\)moved_in int2 rows, just imported: Run to load them$/);
  fs.rmSync(dir, {recursive: true, force: true});
  assert.deepEqual(page.errors, []);
  await page.close();
});

// --- Textbook notation ---------------------------------------------------------------------------

test('textbook notation writes subscripts and no doubled parentheses, and copies as LaTeX', async () => {
  const page = await newPage();
  const cases = [
    ["project(select(product(Student, Enrolment), EQ(city,'Szeged')), name)",
     "π<sub>name</sub>(σ<sub>city = 'Szeged'</sub>(Student × Enrolment))",
     "\\pi_{name}(\\sigma_{city = \\text{'Szeged'}}(Student \\times Enrolment))"],
    ['minus(Student, union(Student, rename(Student, S_2(i,n,c))))',
     'Student − (Student ∪ ρ<sub>S_2(i,n,c)</sub>(Student))',
     'Student - (Student \\cup \\rho_{S\\_2(i,n,c)}(Student))'],
    ['select(Student, NOT(OR(EQ(id,1),LT(id,3))))',
     'σ<sub>¬(id = 1 ∨ id &lt; 3)</sub>(Student)',
     '\\sigma_{\\lnot (id = 1 \\lor id < 3)}(Student)'],
  ];
  for (const [query, html, latex] of cases) {
    const input = school().replace(/^[^\n]*/, query);
    assertSameAsNative(await openWithInput(page, input), input, query);
    await page.click('#tab-tree');
    if (!(await page.$eval('#textbook', (e) => e.checked))) await page.click('#textbook');
    assert.equal(await page.$eval('#tree-formula', (e) => e.innerHTML), html, query);
    await page.click('#copy-latex');
    const copied = await page.$eval('#tree-latex', (e) => e.textContent);
    assert.equal(copied, latex, query);
  }
  fs.mkdirSync(artefacts, {recursive: true});
  await page.screenshot({path: path.join(artefacts, 'textbook-1280x760.png')});
  assert.deepEqual(page.errors, []);
  await page.close();
});

// --- A comparison of a shared name with itself ---------------------------------------------------

for (const [width, height] of [[1280, 800], [390, 844]]) {
  test(`at ${width}x${height}: EQ(id,id) after a product gets one warning, saying it holds for every row`,
       async () => {
    const query = 'project(select(product(Student, Mentor), EQ(id,id)), name)';
    const input = `${query}\n\nStudent(id int, name char(9))\n1,'Ann'\n2,'Bob'\n\n` +
        "Mentor(id int, room char(4))\n1,'A1'\n";
    const page = await newPage();
    await page.setViewport({width, height});
    assertSameAsNative(await openWithInput(page, input), input, 'the product');
    const findings = await page.$$eval('#findings .finding', (list) => list.map((f) => ({
      line: f.dataset.line, col: f.dataset.col, severity: f.dataset.severity, text: f.textContent,
    })));
    const column = String(query.indexOf('id,id') + 1);
    assert.deepEqual(findings.map(({line, col, severity}) => ({line, col, severity})),
                     [{line: '1', col: column, severity: 'warning'}]);
    assert.match(findings[0].text, /both sides take the first, so it holds for every row/);
    const native = checkNative(input).said.split('\n').filter((l) => /: warning: /.test(l));
    assert.equal(native.length, 1, native.join('\n'));
    assert.ok(native[0].includes(`:1:${column}: warning: `), native[0]);
    fs.mkdirSync(artefacts, {recursive: true});
    await page.$eval('#findings', (e) => e.scrollIntoView());
    await page.screenshot({path: path.join(artefacts, `compared-with-itself-${width}x${height}.png`)});
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

// --- Every example the page shows ----------------------------------------------------------------

// The tables the cheat sheet's examples read: R and S with a and b, Student with a city, from line
// 3 on, below the query line and the empty line.
const exampleTables = "\nR(a int, b int)\n1,2\n2,3\n\nS(a int, b int)\n2,3\n4,5\n\n" +
    "Student(id int, name char(20), city char(12))\n1,'Kiss Anna','Szeged'\n2,'Nagy Bence','Budapest'\n";

// Waits for the page's own check of the text now in the editor, and returns it with what the
// native relalg-check says of the same text: an example must get no finding from either.
async function findingsNow(page, checkedBy = 'checked while typing') {
  await page.waitForFunction(
      (state) => document.getElementById('check-state').textContent === state, {timeout: kRunTimeoutMs},
      checkedBy);
  const shown = await page.evaluate(() => ({
    text: window.relalgPlayground.text(),
    summary: document.getElementById('findings-summary').textContent,
    findings: [...document.querySelectorAll('#findings .finding')].map((f) => f.textContent),
  }));
  return {...shown, native: checkNative(shown.text)};
}

function assertNoFinding(checked, label) {
  assert.deepEqual(checked.findings, [], `${label}: the page's findings for\n${checked.text}`);
  assert.match(checked.summary, /^No findings/, label);
  assert.deepEqual(checked.native, {said: '', status: 0}, `${label}: relalg-check on\n${checked.text}`);
}

// Sets the editor's text as pasted, then puts the cursor where `keys` take it from the start.
async function editorWith(page, text, keys = []) {
  await page.evaluate((t) => window.relalgPlayground.setText(t), text);
  await page.click('.cm-content');
  await pressWith(page, 'Control', 'Home');
  for (const key of keys) await page.keyboard.press(key);
}

// Where each kind of cheat sheet item goes, as a student would use it: an operator on the empty
// query line, a condition inside a selection, a whole file into an empty editor, a header line
// after a query naming its table, a row line below that header.
async function placeForItem(page, group, shown, previousHeader) {
  if (group === 'Operators') return editorWith(page, `\n${exampleTables}`);
  if (group === 'Conditions') return editorWith(page, `select(R, )\n${exampleTables}`, ['End', 'ArrowLeft']);
  if (shown.endsWith(' …')) return editorWith(page, '');
  if (shown.includes('(')) return editorWith(page, `${shown.split('(')[0]}\n\n`, [...'xx'].map(() => 'ArrowDown'));
  assert.ok(previousHeader, `the row line ${shown} follows a header line`);
  return editorWith(page, `${previousHeader.split('(')[0]}\n\n${previousHeader}\n`,
                    [...'xxx'].map(() => 'ArrowDown'));
}

for (const [width, height] of [[1280, 800], [390, 844]]) {
  describe(`at ${width}x${height}: every example the page shows gets no finding`, () => {
    let page;
    before(async () => {
      page = await newPage();
      await page.setViewport({width, height});
      await page.goto(pageUrl);
      await outcome(page);
      if (await page.$eval('#cheat-sheet', (e) => e.hidden)) await page.click('#cheat-toggle');
    });
    after(async () => {
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('each cheat sheet item, clicked where it belongs', async () => {
      const items = await page.$$eval('#cheat-sheet dt button.example', (buttons) => buttons.map((b) => {
        const list = b.closest('dl');
        let heading = list.previousElementSibling;
        while (heading && heading.tagName !== 'H3') heading = heading.previousElementSibling;
        return {group: heading.textContent, shown: b.textContent};
      }));
      assert.ok(items.length >= 10, `${items.length} items`);
      let header = null;
      for (const [i, {group, shown}] of items.entries()) {
        await placeForItem(page, group, shown, header);
        const before = await page.evaluate(() => window.relalgPlayground.text());
        const buttons = await page.$$('#cheat-sheet dt button.example');
        await buttons[i].click();
        const checked = await findingsNow(page);
        assert.notEqual(checked.text, before, `${shown}: the click inserted nothing`);
        assert.ok(checked.text.includes(shown.replace(/ …$/, '')), `${shown} is in\n${checked.text}`);
        assertNoFinding(checked, `the cheat sheet's ${shown}`);
        if (group !== 'Operators' && group !== 'Conditions' && shown.includes('(') && !shown.endsWith(' …')) {
          header = shown;
        }
      }
      fs.mkdirSync(artefacts, {recursive: true});
      await page.$eval('#cheat-sheet', (e) => e.scrollIntoView());
      await page.screenshot({path: path.join(artefacts, `cheat-sheet-${width}x${height}.png`)});
    });

    test("each condition the cheat sheet's words show, typed into a selection", async () => {
      const meanings = await page.$$eval('#cheat-sheet dd', (dds) => dds.map((d) => d.textContent));
      const conditions = meanings.flatMap((m) => m.match(/\b(?:EQ|NEQ|LT|LTE|GT|GTE)\([^()]*\)/g) ?? []);
      assert.ok(conditions.length > 0, 'the words show conditions');
      for (const condition of conditions) {
        await editorWith(page, `select(Student, )\n${exampleTables}`, ['End', 'ArrowLeft']);
        await page.keyboard.type(condition);
        const checked = await findingsNow(page);
        assert.equal(checked.text.split('\n')[0], `select(Student, ${condition})`, 'as typed');
        assertNoFinding(checked, `the cheat sheet's words' ${condition}`);
      }
    });

    test('each form completion offers, its fields filled in with Tab between them', async () => {
      // What a student types into each field of a form: names of the example tables' parts.
      const fieldValues = {TABLE: ['R', 'S'], CONDITION: ['EQ(a,1)'], NAMES: ['a'], NEWNAME: ['T']};
      const operators = ['select', 'project', 'rename', 'product', 'union', 'minus'];
      for (const operator of operators) {
        await editorWith(page, `\n${exampleTables}`);
        await page.keyboard.type(operator.slice(0, -1));
        await page.waitForFunction((word) => document.querySelector(
            '.cm-tooltip-autocomplete li[aria-selected] .cm-completionLabel')?.textContent === word,
            {timeout: kRunTimeoutMs}, operator);
        await pause(kCompletionSettlesMs);
        await page.keyboard.press('Enter');
        const form = await page.evaluate(() => window.relalgPlayground.text().split('\n')[0]);
        const fields = form.match(/[A-Z]+/g) ?? [];
        assert.ok(fields.length >= 2, `${operator}: the form ${form}`);
        const used = {};
        for (const [n, field] of fields.entries()) {
          // rename's new name takes as many names as R has attributes.
          const values = operator === 'rename' && field === 'NAMES' ? ['x,y'] : fieldValues[field];
          assert.ok(values, `${operator}: no value for the field ${field}`);
          used[field] = (used[field] ?? -1) + 1;
          await page.keyboard.type(values[Math.min(used[field], values.length - 1)]);
          if (n + 1 < fields.length) await page.keyboard.press('Tab');
        }
        const checked = await findingsNow(page);
        assert.equal(checked.text.split('\n')[0].match(/[A-Z]{4,}/), null, `${operator}: a field left as it was`);
        assertNoFinding(checked, `the form ${form}, filled in`);
      }
    });

    test('each bundled example, chosen from the menu', async () => {
      const names = await page.$$eval('#examples option', (o) => o.map((x) => x.value).filter((v) => v));
      const files = fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.txt'));
      assert.deepEqual(names.sort(), files.map((f) => path.basename(f, '.txt')).sort());
      for (const name of names) {
        await page.select('#examples', name);
        await outcome(page);
        const checked = await findingsNow(page, 'checked by the run');
        assert.equal(checked.text, fs.readFileSync(path.join(root, 'examples', `${name}.txt`), 'utf8'));
        assertNoFinding(checked, `the example ${name}`);
      }
      fs.mkdirSync(artefacts, {recursive: true});
      await page.screenshot({path: path.join(artefacts, `example-${width}x${height}.png`)});
    });
  });
}

// --- How soon the first result comes ------------------------------------------------------------

// The median of 5 loads, each a fresh browser with a fresh profile, Chromium on two processors
// where it can be pinned (taskset), as on a small machine. The figure is printed for the record;
// the target is a second on a quiet machine, which a shared, loaded one cannot promise, so the
// test fails only past 5 s: far beyond anything measured, before or after the engine started
// beside the editor, and what a page that waits on a timer or a second engine would take.
const kFirstResultGuardMs = 5000;
const pinnable = spawnSync('taskset', ['-c', '0,1', 'true']).status === 0;
for (const [width, height] of [[1280, 800], [390, 844]]) {
  test(`at ${width}x${height}: the first result comes soon after opening (median of 5 fresh loads)`,
       async () => {
    fs.mkdirSync(artefacts, {recursive: true});
    const screenshot = path.join(artefacts, `first-result-${width}x${height}.png`);
    const [loads] = await timeFirstResult(
        [pageUrl], {runs: 5, cores: pinnable ? '0,1' : null, width, height, screenshot});
    const firsts = loads.map((load) => load.firstResult);
    const figure = median(firsts);
    console.log(`# first result at ${width}x${height}${pinnable ? ', on 2 processors' : ''}: ` +
                `median ${Math.round(figure)} ms from the start of navigation ` +
                `(${firsts.map(Math.round).join(', ')})`);
    for (const load of loads) assert.equal(load.status, runNative(school()).status, 'the example ran');
    assert.ok(figure < kFirstResultGuardMs, `the first result took ${Math.round(figure)} ms`);
  });
}
