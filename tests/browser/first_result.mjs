// How soon the playground shows its first result: from the start of navigation to the moment the
// run on opening has set #status, for a page opened from disk in a browser with a fresh profile
// (no cache of any kind, no stored input: the page runs its first example).
//
//   node tests/browser/first_result.mjs [--runs=5] [--cores=0,1] [--width=1280 --height=800]
//        PAGE [PAGE...]
//
// Each load is a fresh Chromium with a fresh profile. With more than one page the loads take turns
// (A B A B ...), so that a machine that grows busier or quieter weighs on each page alike; the
// medians of each page are printed, with each page's ratio to the first. --cores pins Chromium to
// those processors (taskset), to stand for a small machine on a larger one.
//
// run.mjs uses timeFirstResult for its figure; this script is the side-by-side benchmark.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const kTimeoutMs = 60000;

// Chromium started through taskset, so that it and every process it starts run on `cores`.
function pinnedChromium(cores, scratch) {
  const wrapper = path.join(scratch, 'chromium-pinned');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cores} ${chromium} "$@"\n`, {mode: 0o755});
  return wrapper;
}

// Installed before the page's own scripts: notes the time #status first gets a text, seen by a
// mutation observer from the moment the element exists.
function watchForFirstResult() {
  const note = () => {
    const status = document.getElementById('status');
    if (!status || window.relalgFirstResult !== undefined) return false;
    if (status.textContent !== '') {
      window.relalgFirstResult = performance.now();
      return true;
    }
    return false;
  };
  const observer = new MutationObserver(() => { if (note()) observer.disconnect(); });
  observer.observe(document, {childList: true, subtree: true, characterData: true});
}

// The milestones of one load, in ms from the start of navigation.
function milestones() {
  const [navigation] = performance.getEntriesByType('navigation');
  const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
  return {
    firstResult: window.relalgFirstResult,
    parsed: navigation.domInteractive,
    domContentLoaded: navigation.domContentLoadedEventEnd,
    runStart: mark('relalg-run-start'),
    resultArrived: mark('relalg-result-arrived'),
    status: document.getElementById('status').textContent,
  };
}

// One load of `pageUrl` in a fresh browser with a fresh profile.
export async function loadOnce(pageUrl, {cores = null, width = 1280, height = 800, screenshot = null} = {}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'relalg-first-result-'));
  const browser = await puppeteer.launch({
    executablePath: cores ? pinnedChromium(cores, scratch) : chromium,
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({width, height});
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.evaluateOnNewDocument(watchForFirstResult);
    await page.goto(pageUrl, {waitUntil: 'domcontentloaded', timeout: kTimeoutMs});
    await page.waitForFunction(() => window.relalgFirstResult !== undefined, {timeout: kTimeoutMs});
    const times = await page.evaluate(milestones);
    if (screenshot) await page.screenshot({path: screenshot});
    if (errors.length > 0) throw new Error(`errors in the page: ${errors.join('; ')}`);
    return times;
  } finally {
    await browser.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// `runs` loads of each page, taking turns; the loads of each page in order.
export async function timeFirstResult(pageUrls, {runs = 5, ...options} = {}) {
  const loads = pageUrls.map(() => []);
  for (let run = 0; run < runs; ++run) {
    for (const [i, url] of pageUrls.entries()) loads[i].push(await loadOnce(url, options));
  }
  return loads;
}

function summary(loads) {
  const of = (key) => median(loads.map((load) => load[key]));
  return {
    firstResult: of('firstResult'),
    parsed: of('parsed'),
    runStart: of('runStart'),
    resultArrived: of('resultArrived'),
  };
}

async function main() {
  const options = {runs: 5, cores: null, width: 1280, height: 800};
  const pages = [];
  for (const arg of process.argv.slice(2)) {
    const option = /^--(runs|cores|width|height)=(.+)$/.exec(arg);
    if (option) options[option[1]] = option[1] === 'cores' ? option[2] : Number(option[2]);
    else pages.push(path.resolve(arg));
  }
  if (pages.length === 0) {
    console.error('usage: first_result.mjs [--runs=N] [--cores=LIST] [--width=W --height=H] PAGE...');
    process.exit(2);
  }
  if (options.cores && spawnSync('taskset', ['-c', options.cores, 'true']).status !== 0) {
    console.error(`cannot pin to processors ${options.cores} with taskset`);
    process.exit(2);
  }
  const loads = await timeFirstResult(pages.map((p) => pathToFileURL(p).href), options);
  const ms = (t) => `${Math.round(t)} ms`;
  console.log(`${options.runs} fresh loads of each page, taking turns, at ${options.width}x${options.height}` +
              (options.cores ? `, Chromium on processors ${options.cores}` : '') +
              '; times from the start of navigation, medians');
  const first = summary(loads[0]);
  for (const [i, page] of pages.entries()) {
    const s = summary(loads[i]);
    console.log(`${page}: ${fs.statSync(page).size.toLocaleString('en-US')} bytes`);
    console.log(`  first result ${ms(s.firstResult)} (each: ${loads[i].map((l) => Math.round(l.firstResult)).join(', ')})` +
                (i > 0 ? `, ${(s.firstResult / first.firstResult).toFixed(2)}x the first page's` : ''));
    console.log(`  parsed ${ms(s.parsed)}, run asked ${ms(s.runStart)}, result arrived ${ms(s.resultArrived)}`);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
