// The TextMate grammar of editors/vscode, run by the engine VS Code runs it with (vscode-textmate
// on vscode-oniguruma) over the bundled examples: the query line, the skipped second line, header
// lines and rows each get their scopes, and nothing is left unscoped.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { root } from './support.mjs';
import { tokenize } from './textmate.mjs';

const scopeOf = (lines, lineIndex, piece) => lines[lineIndex].find(([text]) => text === piece)?.[1];

test('the query line, the separator, headers and cells get their scopes', () => {
  const lines = tokenize(
    "project(select(product(Student, Enrolment), AND(EQ(id,student),NOT(GT(grade,4)))), name)\n" +
    'anything at all\n' +
    'Student(id int, name char(20), city varchar(12))\n' +
    "1,'Kiss Anna','Szeged'\n" +
    '2,Nagy Bence,-7\n' +
    '\n' +
    "Course(code char(6), credits integer)\n" +
    "'MAT1',5\n");
  const cases = [
    [0, 'project', 'keyword.other.operator.relalg'],
    [0, 'select', 'keyword.other.operator.relalg'],
    [0, 'product', 'keyword.other.operator.relalg'],
    [0, 'Student', 'variable.other.name.relalg'],
    [0, 'AND', 'keyword.operator.logical.relalg'],
    [0, 'NOT', 'keyword.operator.logical.relalg'],
    [0, 'EQ', 'keyword.operator.comparison.relalg'],
    [0, 'GT', 'keyword.operator.comparison.relalg'],
    [0, '4', 'constant.numeric.integer.relalg'],
    [0, '(', 'punctuation.section.parens.begin.relalg'],
    [1, 'anything at all', 'comment.line.separator.relalg'],
    [2, 'Student', 'entity.name.type.table.relalg'],
    [2, 'id', 'variable.parameter.attribute.relalg'],
    [2, 'int', 'storage.type.numeric.relalg'],
    [2, 'char(20)', 'storage.type.text.relalg'],
    [2, 'varchar(12)', 'storage.type.text.relalg'],
    [3, '1', 'constant.numeric.integer.cell.relalg'],
    [3, "'Kiss Anna'", 'string.quoted.single.cell.relalg'],
    [4, 'Nagy Bence', 'string.unquoted.cell.relalg'],
    [4, '-7', 'constant.numeric.integer.cell.relalg'],
    [6, 'Course', 'entity.name.type.table.relalg'],
    [6, 'integer', 'storage.type.numeric.relalg'],
    [7, "'MAT1'", 'string.quoted.single.cell.relalg'],
    [7, '5', 'constant.numeric.integer.cell.relalg'],
  ];
  for (const [line, piece, scope] of cases) {
    assert.equal(scopeOf(lines, line, piece), scope, `line ${line + 1}: ${piece}`);
  }
  // A literal in a condition, and a misspelt keyword that is no keyword.
  const [query] = tokenize("select(R, AND(eq(city,'Szeged'),EQ(a,'x, y')))\n\nR(a int)\n");
  assert.equal(scopeOf([query], 0, "'Szeged'"), 'string.quoted.single.relalg');
  assert.equal(scopeOf([query], 0, "'x, y'"), 'string.quoted.single.relalg');
  assert.equal(scopeOf([query], 0, 'eq'), 'variable.other.name.relalg');
});

test('every bundled example: each line in its part, nothing unscoped', () => {
  const examples = readdirSync(path.join(root, 'examples')).filter((name) => name.endsWith('.txt'));
  assert.ok(examples.length >= 7);
  for (const name of examples) {
    const text = readFileSync(path.join(root, 'examples', name), 'utf8');
    const lines = tokenize(text);
    let afterEmpty = true;
    text.split('\n').forEach((line, index) => {
      const tokens = lines[index];
      const where = `${name}:${index + 1}`;
      if (index === 0) {
        assert.ok(tokens.some(([, scope]) => scope === 'keyword.other.operator.relalg' ||
          scope === 'variable.other.name.relalg'), where);
        return;
      }
      if (index === 1 || line === '') {
        afterEmpty = true;
        return;
      }
      const scopes = tokens.map(([, scope]) => scope);
      if (afterEmpty) {
        assert.equal(scopes[0], 'entity.name.type.table.relalg', where);
        assert.ok(scopes.includes('variable.parameter.attribute.relalg'), where);
      } else {
        for (const [piece, scope] of tokens) {
          assert.match(scope, /cell|comma/, `${where}: ${piece}`);
        }
      }
      afterEmpty = false;
    });
  }
});
