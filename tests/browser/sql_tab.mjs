// The page's SQL tab in headless Chromium: it shows relalg-sql's translation of the query that
// ran, in the dialect chosen; the sqlite script it shows runs on sqlite3 and gives the rows the
// native relalg gives; it follows an edit once it is run; Copy SQL puts the whole script on the
// clipboard; a query relalg cannot evaluate gets no SQL; axe-core stays clean on the tab.
//
//   node --test tests/browser/sql_tab.mjs     (run.mjs runs it too)
//
// Environment as for run.mjs, and RELALG_SQL (default build/relalg-sql).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const pagePath = path.resolve(process.env.RELALG_PAGE ?? path.join(root, 'build-web/relalg.html'));
const binary = path.resolve(process.env.RELALG_BINARY ?? path.join(root, 'build/relalg'));
const sqlBinary = path.resolve(process.env.RELALG_SQL ?? path.join(root, 'build/relalg-sql'));
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const kRunTimeoutMs = 60000;

const tables = "Student(id int, name char(20), city char(12))\n" +
    "1,'Kiss Anna','Szeged'\n2,'Nagy Bence','szeged'\n3,'Kiss Anna','Szeged '\n4,'Toth Cili','Pecs'\n\n" +
    "Course(code char(6), credits int)\n'MAT1',5\n'mat1',-3\n'INF2',-1\n";
const firstQuery = "project(select(product(Student, Course), GT(credits, -2)), name, code)";
const secondQuery = "minus(project(Student, name), project(select(Student, EQ(city,'Szeged')), name))";
const input = (query) => `${query}\n\n${tables}`;

let scratch;
let browser;
let userDataDir;

// relalg's result rows for `text`, as lines.
function nativeRows(text) {
  const inputPath = path.join(scratch, 'input.txt');
  fs.writeFileSync(inputPath, text);
  const ran = spawnSync(binary, [inputPath, path.join(scratch, 'report.txt')]);
  assert.equal(ran.status, 0, ran.stdout.toString());
  const lines = fs.readFileSync(path.join(scratch, 'report.txt'), 'utf8').split('\n');
  if (lines.at(-1) === '') lines.pop();
  return lines.slice(lines.lastIndexOf('') + 2);
}

// relalg-sql's script for `text` without its first line, which names the input.
function relalgSql(text, dialect) {
  const inputPath = path.join(scratch, 'input.txt');
  fs.writeFileSync(inputPath, text);
  const script = execFileSync(sqlBinary, [inputPath, `--dialect=${dialect}`], {encoding: 'utf8'});
  return script.slice(script.indexOf('\n'));
}

// The rows `script` gives on sqlite3, in its quote mode, which writes these rows as relalg does.
function sqliteRows(script) {
  const out = execFileSync('sqlite3', [':memory:'], {input: '.mode quote\n' + script, encoding: 'utf8'});
  return out.split('\n').filter((line) => line !== '');
}

const runIsOver = () => document.getElementById('status').textContent !== '';
const shownSql = (page) => page.$eval('#sql', (e) => e.textContent);

async function pressWith(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

// Waits until the tab shows a script whose heading names `dialect`, other than `previous`.
async function scriptIn(page, dialect, previous = null) {
  await page.waitForFunction((dialect, previous) => {
    const text = document.getElementById('sql').textContent;
    return text !== previous && text.startsWith(`-- The query of the playground in SQL (${dialect})`);
  }, {timeout: kRunTimeoutMs}, dialect, previous);
  return shownSql(page);
}

// Replaces the editor's first line by `query`, typed, and runs it with Ctrl+Enter.
async function typeQueryAndRun(page, query) {
  await page.click('.cm-content');
  await pressWith(page, 'Control', 'Home');
  await page.keyboard.down('Shift');
  await page.keyboard.press('End');
  await page.keyboard.up('Shift');
  await page.keyboard.type(query);
  assert.equal(await page.evaluate(() => window.relalgPlayground.text().split('\n')[0]), query);
  await pressWith(page, 'Control', 'Enter');
  await page.waitForFunction(runIsOver, {timeout: kRunTimeoutMs});
}

async function assertNoSeriousViolations(page, label) {
  const results = await page.evaluate(() => axe.run(document, {resultTypes: ['violations']}));
  const bad = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join('; ')}`), [],
                   label);
}

describe('the SQL tab', () => {
  before(async () => {
    assert.ok(fs.existsSync(pagePath), `${pagePath} is missing: build it with emcmake (docs/playground.md)`);
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-sql-tab-'));
    userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-chromium-'));
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync'],
    });
  });

  after(async () => {
    await browser?.close();
    for (const dir of [scratch, userDataDir]) if (dir) fs.rmSync(dir, {recursive: true, force: true});
  });

  test("shows relalg-sql's script, runs on sqlite3 with relalg's rows, follows a run, copies", async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 760});
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(pathToFileURL(pagePath).href + '#input=' + encodeURIComponent(input(firstQuery)));
    await page.waitForFunction(runIsOver, {timeout: kRunTimeoutMs});

    // The tab, chosen with the keyboard from the Result tab, shows the standard dialect first.
    await page.click('#tab-result');
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('#tab-sql', (e) => e.getAttribute('aria-selected')), 'true');
    let shown = await scriptIn(page, 'standard');
    assert.equal(shown.slice(shown.indexOf('\n')), relalgSql(input(firstQuery), 'standard'));

    await page.select('#sql-dialect', 'sqlite');
    shown = await scriptIn(page, 'sqlite');
    assert.equal(shown.slice(shown.indexOf('\n')), relalgSql(input(firstQuery), 'sqlite'));
    const firstRows = nativeRows(input(firstQuery));
    assert.ok(firstRows.length >= 5, firstRows.join('\n'));
    assert.deepEqual(sqliteRows(shown), firstRows);

    // An edit leaves the script of the last run on show; the run replaces it.
    const before = shown;
    await typeQueryAndRun(page, secondQuery);
    shown = await scriptIn(page, 'sqlite', before);
    assert.equal(shown.slice(shown.indexOf('\n')), relalgSql(input(secondQuery), 'sqlite'));
    assert.deepEqual(sqliteRows(shown), nativeRows(input(secondQuery)));

    // Copy SQL puts the whole script on the clipboard.
    // A page from file:// has an opaque origin, which puppeteer grants nothing: the grant goes
    // to every origin, through the browser's own protocol.
    const session = await browser.target().createCDPSession();
    await session.send('Browser.grantPermissions',
                       {permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite']});
    await page.evaluate(() => navigator.clipboard.writeText('something else'));
    await page.click('#copy-sql');
    await page.waitForFunction(() => document.getElementById('sql-note').textContent.startsWith('Copied'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shown);

    // axe-core on the tab, in the light and the dark scheme.
    await page.addScriptTag({content: fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8')});
    await assertNoSeriousViolations(page, 'the SQL tab');
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
    await assertNoSeriousViolations(page, 'the SQL tab, dark');
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);

    // A query relalg cannot evaluate: no script, a note, nothing to copy.
    await typeQueryAndRun(page, 'project(Student, nmae)');
    await page.waitForFunction(() => document.getElementById('sql-note').textContent.startsWith('No SQL'),
                               {timeout: kRunTimeoutMs});
    assert.equal(await shownSql(page), '');
    assert.equal(await page.$eval('#sql-note', (e) => e.textContent),
                 'No SQL: relalg cannot evaluate the query; its errors say why.');
    assert.equal(await page.$eval('#copy-sql', (e) => e.disabled), true);
    assert.ok(await page.$('.finding[data-severity="error"]'), 'the error is among the findings');
    await assertNoSeriousViolations(page, 'the SQL tab without SQL');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('on a narrow screen the script scrolls sideways in its box, never the page', async () => {
    const page = await browser.newPage();
    const [width, height] = [360, 740];
    await page.setViewport({width, height});
    await page.goto(pathToFileURL(pagePath).href + '#input=' + encodeURIComponent(input(firstQuery)));
    await page.waitForFunction(runIsOver, {timeout: kRunTimeoutMs});
    await page.click('#tab-sql');
    await scriptIn(page, 'standard');
    const layout = await page.evaluate(() => {
      const sql = document.getElementById('sql');
      return {pageWidth: document.documentElement.scrollWidth, boxWidth: sql.clientWidth,
              scriptWidth: sql.scrollWidth, maxHeight: getComputedStyle(sql).maxHeight};
    });
    assert.ok(layout.pageWidth <= width, `the page is ${layout.pageWidth} px wide`);
    assert.ok(layout.scriptWidth > layout.boxWidth, 'the script has lines wider than the screen');
    assert.equal(layout.maxHeight, 'none', 'the script grows with the page');
    const artefacts = path.join(here, 'artefacts');
    fs.mkdirSync(artefacts, {recursive: true});
    await page.screenshot({path: path.join(artefacts, `sql-tab-${width}x${height}.png`)});
    await page.setViewport({width: 1280, height: 800});
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({path: path.join(artefacts, 'sql-tab-1280x800.png')});
    await page.close();
  });
});
