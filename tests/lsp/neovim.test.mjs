// Neovim's built-in LSP client with relalg-check --lsp, driven by real keystrokes: Neovim runs in
// a detached tmux session, the test types into it with `tmux send-keys`, and reads what the
// editor saw from the log that neovim_init.lua writes and from the screen (`tmux capture-pane`).
// The session: open a file with a misspelt table name, wait for the findings, apply the quick
// fix from the code-action menu, then complete the misspelt attribute from the attributes the
// language server lists. The transcript is printed as the test's diagnostics.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { root, checkBinary, tmuxDriver } from './support.mjs';

const session = `relalg-nvim-${process.pid}`;
const { tmux, keys, screen, waitFor } = tmuxDriver(session);

test('Neovim: findings appear, a quick fix applies, completion lists the attributes', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'relalg-nvim-'));
  const logPath = path.join(dir, 'session.log');
  const file = path.join(dir, 'school.relalg');
  writeFileSync(file, "project(student, nmae)\n\nStudent(id int, name char(20), city char(12))\n" +
    "1,'Kiss Anna','Szeged'\n2,'Nagy Bence','Budapest'\n");
  const log = () => (existsSync(logPath) ? readFileSync(logPath, 'utf8') : '');
  const env = {
    RELALG_NVIM_LOG: logPath, RELALG_ROOT: root, RELALG_CHECK: checkBinary, TERM: 'xterm-256color',
  };
  const exports = Object.entries(env).map(([k, v]) => `${k}='${v}'`).join(' ');
  tmux('new-session', '-d', '-s', session, '-x', '100', '-y', '12',
    `env ${exports} nvim --clean -u '${path.join(root, 'tests/lsp/neovim_init.lua')}' '${file}'`);
  try {
    await waitFor('the findings', () => /diagnostic 1:9 ERROR: 'student' is neither a table/.test(log()));
    await waitFor('the findings on screen', () => screen().includes('is neither a table'));
    const withFindings = screen();

    // On the misspelt name, the code-action menu; its first entry, by number.
    keys('g', 'g', '0', '8', 'l', 'g', 'a');
    await waitFor('the code-action menu', () => screen().includes('write Student'));
    const menu = screen();
    keys('1', 'Enter');
    await waitFor('the fix applied', () => log().includes('line 1: project(Student, nmae)'));
    await waitFor('the findings after the fix', () =>
      /diagnostic 1:18 ERROR: project asks for 'nmae'/.test(log()));

    // Replace the misspelt attribute: omni completion lists the attributes of Student.
    keys('0', 'f', ',', 'w', 'c', 'i', 'w', 'C-x', 'C-o');
    await waitFor('the completion menu', () => log().includes('completion menu: id name city'));
    const completionMenu = screen();
    keys('C-n', 'Escape');
    await waitFor('the completed query', () => log().includes('line 1: project(Student, name)'));
    await waitFor('no findings left', () => log().trimEnd().endsWith('diagnostics: none'));

    t.diagnostic('--- screen with the findings\n' + withFindings);
    t.diagnostic('--- the code-action menu\n' + menu);
    t.diagnostic('--- the completion menu\n' + completionMenu);
    t.diagnostic('--- what the editor saw\n' + log());
    if (process.env.RELALG_NVIM_TRANSCRIPT) {
      writeFileSync(process.env.RELALG_NVIM_TRANSCRIPT,
        `${withFindings}\n${menu}\n${completionMenu}\n${log()}`);
    }
  } finally {
    try { tmux('kill-session', '-t', session); } catch { /* already gone */ }
    rmSync(dir, { recursive: true, force: true });
  }
});

// A misspelt table with one plausible reading and an attribute written in another case: each is a
// code action under the cursor, "write Book" and then "write title", and once both are applied
// the document has no finding.
test('Neovim: a guess with one plausible reading is a code action that applies', async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'relalg-nvim-'));
  const logPath = path.join(dir, 'session.log');
  const file = path.join(dir, 'books.relalg');
  writeFileSync(file, "project(Boook, Title)\n\nBook(title char(20), year int)\n'Dune',1965\n");
  const log = () => (existsSync(logPath) ? readFileSync(logPath, 'utf8') : '');
  const env = {
    RELALG_NVIM_LOG: logPath, RELALG_ROOT: root, RELALG_CHECK: checkBinary, TERM: 'xterm-256color',
  };
  const exports = Object.entries(env).map(([k, v]) => `${k}='${v}'`).join(' ');
  const name = `${session}-guess`;
  const keysTo = (...k) => tmux('send-keys', '-t', name, ...k);
  const screenOf = () => tmux('capture-pane', '-p', '-t', name);
  tmux('new-session', '-d', '-s', name, '-x', '100', '-y', '12',
    `env ${exports} nvim --clean -u '${path.join(root, 'tests/lsp/neovim_init.lua')}' '${file}'`);
  try {
    await waitFor('the finding on the table', () => /diagnostic 1:9 ERROR: 'Boook' is neither/.test(log()));
    // On "Boook": its code action.
    keysTo('g', 'g', '0', 'f', 'B', 'g', 'a');
    await waitFor('the code-action menu', () => screenOf().includes('write Book'));
    const tableMenu = screenOf();
    keysTo('1', 'Enter');
    await waitFor('the table fixed', () => log().includes('line 1: project(Book, Title)'));
    await waitFor('the finding on the attribute', () =>
      /diagnostic 1:15 ERROR: project asks for 'Title'/.test(log()));
    // On "Title": the case-only match, as a code action too.
    keysTo('0', 'f', 'T', 'g', 'a');
    await waitFor('the second code-action menu', () => screenOf().includes('write title'));
    const attributeMenu = screenOf();
    keysTo('1', 'Enter');
    await waitFor('the attribute fixed', () => log().includes('line 1: project(Book, title)'));
    await waitFor('no findings left', () => log().trimEnd().endsWith('diagnostics: none'));
    assert.equal(readFileSync(file, 'utf8').split('\n')[0], 'project(Boook, Title)',
      'the buffer is not written: the fixes are edits in the editor');
    t.diagnostic('--- the code-action menu on the table\n' + tableMenu);
    t.diagnostic('--- the code-action menu on the attribute\n' + attributeMenu);
  } finally {
    try { tmux('kill-session', '-t', name); } catch { /* already gone */ }
    rmSync(dir, { recursive: true, force: true });
  }
});
