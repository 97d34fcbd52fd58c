// relalg-check's JSON and SARIF documents, validated with Ajv against the schemas in schemas/,
// over the bundled examples and a table of inputs that give every kind of finding, a tree and a
// comparison, and an input that cannot be read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import Ajv2020 from 'ajv/dist/2020.js';
import addFormats from 'ajv-formats';
import { root, checkBinary } from './support.mjs';

const ajv = new Ajv2020({ allErrors: true, strict: true });
addFormats(ajv);
const schema = (name) => JSON.parse(readFileSync(path.join(root, 'schemas', name), 'utf8'));
const validateJson = ajv.compile(schema('relalg-check.schema.json'));
const validateSarif = ajv.compile(schema('sarif-2.1.0-subset.schema.json'));

const tables = '\nStudent(id int, name char(20), city char(12))\n1,\'Kiss Anna\',\'Szeged\'\n2,Nagy,\'Pecs\'\n';
const inputs = {
  'typo.txt': 'project(student, nmae)\n' + tables,
  'space.txt': "select(Student, EQ(city, 'Szeged'))\n" + tables,
  'keyword.txt': "select(Student, AND(eq(city,'Szeged'),GT(id,1)))\n" + tables,
  'fails.txt': 'Select(Student, EQ(id,1))\n' + tables,
  'rename.txt': 'rename(project(Student, name), T(x))\n' + tables,
  'bytes \u00e9 & <x>.txt': 'Stud\u00e9nt\n' + tables,
};

function run(args, cwd) {
  try {
    return execFileSync(checkBinary, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    assert.ok(error.status >= 1 && error.status <= 4, `status ${error.status}`);
    return error.stdout;
  }
}

function explain(validate) {
  return JSON.stringify(validate.errors, null, 1);
}

test('JSON and SARIF documents validate against their schemas', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'relalg-schemas-'));
  try {
    for (const [name, text] of Object.entries(inputs)) writeFileSync(path.join(dir, name), text);
    const examples = readdirSync(path.join(root, 'examples'))
      .filter((name) => name.endsWith('.txt'))
      .map((name) => path.join(root, 'examples', name));
    writeFileSync(path.join(dir, 'model.txt'), readFileSync(path.join(root, 'examples', 'school.expected')));
    // The school query with its columns the other way round: a comparison with a column order.
    const school = readFileSync(path.join(root, 'examples', 'school.txt'), 'utf8');
    writeFileSync(path.join(dir, 'columns.txt'), school.replace('name, course)', 'course, name)'));
    const files = [...Object.keys(inputs), 'columns.txt', ...examples, 'missing.txt'];
    const runs = [
      ['--format=json', ...files],
      ['--format=json', '--tree', '--expect', 'model.txt', ...files],
      ['--format=json', '--model', path.join(root, 'examples', 'school.txt'), ...files],
      ['--format=sarif', ...files],
      ['--format=sarif', '--tree', '--expect', 'model.txt', ...files],
    ];
    let findings = 0;
    for (const args of runs) {
      const document = JSON.parse(run(args, dir));
      if (args[0] === '--format=json') {
        assert.ok(validateJson(document), explain(validateJson));
        findings += document.summary.errors + document.summary.warnings;
        if (args.includes('--tree')) {
          assert.ok(document.inputs.some((input) => input.tree && input.tree.nodes.length > 3));
        }
        if (args.includes('--tree') || args.includes('--model')) {
          assert.ok(document.inputs.some((input) => input.comparison?.outcome === 'matches'));
          assert.ok(document.inputs.some((input) => input.comparison?.projection === 'project(..., name, course)'));
        }
      } else {
        assert.ok(validateSarif(document), explain(validateSarif));
        assert.ok(document.runs[0].results.length > 0);
        assert.ok(document.runs[0].results.some((result) => result.fixes));
      }
    }
    assert.ok(findings > 4, 'the inputs give findings');
    // A model answer that cannot be used (a folder) and a usage problem still give one document
    // each, with the reason in it.
    mkdirSync(path.join(dir, 'models'));
    for (const args of [['--model', 'models', '--', 'typo.txt'], ['--bogus', 'typo.txt']]) {
      const document = JSON.parse(run(['--format=json', ...args], dir));
      assert.ok(validateJson(document), explain(validateJson));
      assert.equal(document.status, 4);
      assert.ok(document.error.message.length > 0);
      const sarif = JSON.parse(run(['--format=sarif', ...args], dir));
      assert.ok(validateSarif(sarif), explain(validateSarif));
      assert.ok(sarif.runs[0].invocations[0].toolExecutionNotifications[0].message.text);
    }
    // The schemas are not vacuous: a document with a misspelt field fails.
    const broken = JSON.parse(run(['--format=json', 'typo.txt'], dir));
    broken.inputs[0].findings[0].colum = 1;
    assert.equal(validateJson(broken), false);
    const brokenSarif = JSON.parse(run(['--format=sarif', 'typo.txt'], dir));
    brokenSarif.runs[0].results[0].level = 'fatal';
    assert.equal(validateSarif(brokenSarif), false);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
