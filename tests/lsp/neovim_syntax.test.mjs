// editors/neovim/syntax/relalg.vim against the VS Code grammar: Neovim (headless, the package on
// its runtimepath) highlights the bundled examples and a file with every kind of piece, and at
// every byte that is not white space the syntax item it gives must be the one the TextMate scope
// there stands for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { root } from './support.mjs';
import { tokenize } from './textmate.mjs';

// Each scope of the grammar and the syntax items of relalg.vim that stand for it.
const itemsOfScope = {
  'keyword.other.operator.relalg': ['relalgOperator'],
  'keyword.operator.comparison.relalg': ['relalgComparison'],
  'keyword.operator.logical.relalg': ['relalgLogical'],
  'constant.numeric.integer.relalg': ['relalgNumber'],
  'punctuation.section.parens.begin.relalg': ['relalgParen'],
  'punctuation.section.parens.end.relalg': ['relalgParen'],
  'punctuation.separator.comma.relalg': ['relalgComma', 'relalgComma2'],
  'variable.other.name.relalg': ['relalgName'],
  'string.quoted.single.relalg': ['relalgString'],
  'comment.line.separator.relalg': ['relalgSeparator'],
  'entity.name.type.table.relalg': ['relalgTable'],
  'variable.parameter.attribute.relalg': ['relalgAttribute'],
  'storage.type.numeric.relalg': ['relalgNumericType'],
  'storage.type.text.relalg': ['relalgTextType'],
  'string.quoted.single.cell.relalg': ['relalgCellString'],
  'constant.numeric.integer.cell.relalg': ['relalgCellNumber'],
  'string.unquoted.cell.relalg': ['relalgCellText'],
};

// The syntax item at every byte of every line, as Neovim gives them.
function neovimItems(file, dir) {
  const out = path.join(dir, 'items.json');
  execFileSync('nvim', ['--headless', '--clean', '-i', 'NONE',
    '--cmd', `set rtp^=${path.join(root, 'editors', 'neovim')}`,
    '-c', 'syntax on', '-c', 'set filetype=relalg',
    '-c', `luafile ${path.join(root, 'tests', 'lsp', 'syntax_dump.lua')}`, '-c', 'qa!', file],
  { env: { ...process.env, RELALG_SYNTAX_OUT: out }, stdio: 'ignore', timeout: 30000 });
  return JSON.parse(readFileSync(out, 'utf8'));
}

// The TextMate scope at every byte of every line.
function textmateScopes(text) {
  return tokenize(text).map((tokens) => tokens.flatMap(([piece, scope]) =>
    [...piece].flatMap((char) => Array(Buffer.byteLength(char)).fill([char, scope]))));
}

const everyPiece =
  "project(select(product(Student, Enrolment), AND(EQ(id,student),NOT(GT(grade, -4)))), name)\n" +
  'anything at all\n' +
  'Student(id int, name char(20), city varchar(12))\n' +
  "1,'Kiss Anna','Szeged'\n" +
  "2,Nagy Bence, -7 ,'x'y\n" +
  '\n' +
  '\n' +
  'Course(code char(6), credits integer, x)\n' +
  "'MAT1',5\n" +
  '\n' +
  "R(a\n1\n\n" +
  "rename(union(R,minus(S,T)), X(a,b)) 'unclosed\n";

test('Neovim highlights each piece as the VS Code grammar scopes it', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'relalg-syntax-'));
  try {
    const files = { 'pieces.relalg': everyPiece };
    for (const name of readdirSync(path.join(root, 'examples')).filter((n) => n.endsWith('.txt'))) {
      files[name] = readFileSync(path.join(root, 'examples', name), 'utf8');
    }
    let compared = 0;
    for (const [name, text] of Object.entries(files)) {
      const file = path.join(dir, name);
      writeFileSync(file, text);
      const items = neovimItems(file, dir);
      textmateScopes(text).forEach((line, index) => {
        line.forEach(([char, scope], column) => {
          if (/\s/.test(char)) return;
          const expected = itemsOfScope[scope];
          const got = items[index]?.[column];
          assert.ok(expected?.includes(got),
            `${name}:${index + 1}:${column + 1} '${char}': scope ${scope}, Neovim item ${got}`);
          compared += 1;
        });
      });
    }
    assert.ok(compared > 1000, `compared ${compared} bytes`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
