// Neovim's :RelalgSql (editors/neovim/lua/relalg.lua) with relalg-check --lsp, driven by real
// keystrokes in a detached tmux session, as neovim.test.mjs drives the findings: the script the
// window shows is written out with :w and held to relalg-sql's, and run on sqlite3 against
// relalg's rows, before and after an edit; a query relalg cannot evaluate gets a message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { root, checkBinary, tmuxDriver } from './support.mjs';

const session = `relalg-nvim-sql-${process.pid}`;
const buildDir = path.dirname(checkBinary);
const { tmux, keys, screen, waitFor } = tmuxDriver(session);

const tables = "\nStudent(id int, name char(20), city char(12))\n" +
  "1,'Kiss Anna','Szeged'\n2,'Nagy Bence','szeged'\n3,'Kiss Anna','Szeged '\n4,'Toth Cili','Pecs'\n";

// relalg-sql's script for `text` and relalg's result rows, from files in `dir`.
function native(dir, text, dialect) {
  const input = path.join(dir, 'native.txt');
  writeFileSync(input, text);
  const script = execFileSync(path.join(buildDir, 'relalg-sql'), [input, `--dialect=${dialect}`],
    { encoding: 'utf8' });
  execFileSync(path.join(buildDir, 'relalg'), [input, path.join(dir, 'report.txt')]);
  const lines = readFileSync(path.join(dir, 'report.txt'), 'utf8').split('\n');
  if (lines.at(-1) === '') lines.pop();
  return { script, rows: lines.slice(lines.lastIndexOf('') + 2) };
}

function sqliteRows(script) {
  const out = execFileSync('sqlite3', [':memory:'], { input: '.mode quote\n' + script, encoding: 'utf8' });
  return out.split('\n').filter((line) => line !== '');
}

// Without its first line, which names the input (a path there, a URI here).
const body = (script) => script.slice(script.indexOf('\n'));

test('Neovim: :RelalgSql opens the query in SQL, and follows the edits', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'relalg-nvim-sql-'));
  const logPath = path.join(dir, 'session.log');
  const file = path.join(dir, 'students.relalg');
  let text = "project(Student, name)\n" + tables;
  writeFileSync(file, text);
  const log = () => (existsSync(logPath) ? readFileSync(logPath, 'utf8') : '');
  const env = {
    RELALG_NVIM_LOG: logPath, RELALG_ROOT: root, RELALG_CHECK: checkBinary, TERM: 'xterm-256color',
  };
  const exports = Object.entries(env).map(([k, v]) => `${k}='${v}'`).join(' ');
  tmux('new-session', '-d', '-s', session, '-x', '120', '-y', '30',
    `env ${exports} nvim --clean -u '${path.join(root, 'tests/lsp/neovim_init.lua')}' '${file}'`);
  // :RelalgSql in the input's window, then :w of the script's window to `out`, and back.
  const showAndSave = async (dialect, out) => {
    keys(`:RelalgSql ${dialect}`, 'Enter');
    await waitFor('the script window', () => screen().includes(`in SQL (${dialect}), written by relalg-sql`));
    keys(`:w ${out}`, 'Enter');
    await waitFor(`${out} written`, () => existsSync(out));
    keys(':q', 'Enter');
    await waitFor('the input window alone', () => !screen().includes('written by relalg-sql'));
    return readFileSync(out, 'utf8');
  };
  try {
    await waitFor('the server checked the file', () => log().includes('diagnostics: none'));
    let shown = await showAndSave('sqlite', path.join(dir, 'first.sql'));
    let expected = native(dir, text, 'sqlite');
    assert.ok(shown.startsWith(`-- The query of file://${file} in SQL (sqlite)`), shown.slice(0, 100));
    assert.equal(body(shown), body(expected.script));
    assert.deepEqual(sqliteRows(shown), expected.rows);

    // An edit typed in Normal mode: project(Student, name) becomes project(Student, city).
    keys('g', 'g', '0', 'f', ',', 'w', 'c', 'i', 'w', 'city', 'Escape');
    await waitFor('the edit', () => log().includes('line 1: project(Student, city)'));
    text = "project(Student, city)\n" + tables;
    shown = await showAndSave('postgres', path.join(dir, 'second.sql'));
    expected = native(dir, text, 'postgres');
    assert.equal(body(shown), body(expected.script));

    // A query relalg cannot evaluate: a message, and no window.
    keys('g', 'g', '0', 'f', ',', 'w', 'c', 'i', 'w', 'town', 'Escape');
    await waitFor('the error', () => /diagnostic 1:18 ERROR: project asks for 'town'/.test(log()));
    keys(':RelalgSql', 'Enter');
    await waitFor('the message', () =>
      screen().includes('No SQL: relalg cannot evaluate the query; its errors say why'));
    assert.ok(!screen().includes('written by relalg-sql'));
  } finally {
    try { tmux('kill-session', '-t', session); } catch { /* already gone */ }
    rmSync(dir, { recursive: true, force: true });
  }
});
