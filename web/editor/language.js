// Highlighting of the input file in the editor, and the words the cheat sheet explains.
//
// The highlighter only colours: it knows the file's layout (the query line, the separator line,
// header lines after empty lines, row lines below them) and the look of the query's pieces. What
// the input means, and every finding, comes from the engine.
import {StreamLanguage} from '@codemirror/language';

// Written by tools/gen-lists from src/query/operators.h: edit the table, then run it.
export const kOperators = ['union', 'minus', 'product', 'project', 'rename', 'select'];
export const kConditionKeywords = ['NOT', 'AND', 'OR', 'EQ', 'NEQ', 'LT', 'LTE', 'GT', 'GTE'];
// (end of the written lines)

const operatorSet = new Set(kOperators);
const keywordSet = new Set(kConditionKeywords);

// Where a line stands in the file.
const kQuery = 0, kSeparator = 1, kHeader = 2, kRow = 3;

function tokenQuery(stream) {
  if (stream.eatSpace()) return null;
  if (stream.match(/^'[^']*'?/)) return 'string';
  if (stream.match(/^-?\d+\b/)) return 'number';
  if (stream.match(/^[()]/)) return 'paren';
  if (stream.eat(',')) return 'punctuation';
  const word = stream.match(/^[^\s(),']+/);
  if (!word) {
    stream.next();
    return null;
  }
  if (operatorSet.has(word[0])) return 'keyword';
  if (keywordSet.has(word[0])) return 'operatorKeyword';
  return 'variableName';
}

function tokenHeader(stream, state) {
  if (stream.eatSpace()) return null;
  if (stream.match(/^[()]/)) {
    state.inAttributes = true;
    state.expectType = false;
    return 'paren';
  }
  if (stream.eat(',')) {
    state.expectType = false;
    return 'punctuation';
  }
  if (!state.inAttributes) {
    stream.match(/^[^(]+/);
    return 'className';
  }
  stream.match(/^[^\s,()]+(\(\d*\))?/);
  if (state.expectType) return 'typeName';
  state.expectType = true;
  return 'propertyName';
}

function tokenRow(stream) {
  if (stream.eat(',')) return 'punctuation';
  if (stream.match(/^'[^,]*/)) return 'string';
  if (stream.match(/^-?\d+(?=,|$)/)) return 'number';
  stream.match(/^[^,]+/);
  return 'invalid';
}

const inputFile = {
  name: 'relalg-input',
  // `afterBlank`: the next line that is not empty starts a table block (a header line).
  startState: () => ({line: -1, place: kQuery, afterBlank: false, inAttributes: false,
                      expectType: false}),
  copyState: (state) => ({...state}),
  blankLine(state) {
    state.line += 1;
    state.afterBlank = true;
  },
  token(stream, state) {
    if (stream.sol()) {
      state.line += 1;
      if (state.line === 0) {
        state.place = kQuery;
      } else if (state.line === 1) {
        state.place = kSeparator;
        state.afterBlank = true;
      } else {
        state.place = state.afterBlank ? kHeader : kRow;
        state.afterBlank = false;
      }
      state.inAttributes = false;
      state.expectType = false;
    }
    switch (state.place) {
      case kQuery: return tokenQuery(stream);
      case kSeparator: stream.skipToEnd(); return 'comment';
      case kHeader: return tokenHeader(stream, state);
      default: return tokenRow(stream);
    }
  },
};

export const inputLanguage = StreamLanguage.define(inputFile);

// The cheat sheet: every operator and condition keyword, and the file's layout, each with an
// example that a click inserts at the cursor.
export const kCheatSheet = [
  {group: 'Operators', items: [
    ['union(R, S)', 'rows in R or in S (same kinds of attributes)', 'R ∪ S'],
    ['minus(R, S)', 'rows of R that are not in S', 'R − S'],
    ['product(R, S)', 'every row of R joined with every row of S', 'R × S'],
    ['project(R, a, b)', 'only the attributes a and b, duplicates dropped', 'π a,b (R)'],
    ['rename(R, T(x, y))', 'the table called T with its attributes called x and y', 'ρ T(x,y) (R)'],
    ["select(Student, EQ(city,'Szeged'))", 'the rows for which the condition holds', 'σ city=\'Szeged\' (Student)'],
  ]},
  {group: 'Conditions', items: [
    ['EQ(a, 1)', 'equal: a = 1 (texts in single quotes: EQ(name,\'Ann\'))', '='],
    ['NEQ(a,b)', 'not equal', '≠'],
    ['LT(a, 5)', 'less than; LTE less or equal', '< ≤'],
    ['GT(a, 5)', 'greater than; GTE greater or equal', '> ≥'],
    ['AND(EQ(a, 1), GT(b, 2))', 'both hold', '∧'],
    ['OR(EQ(a, 1), EQ(a, 2))', 'either holds', '∨'],
    ['NOT(EQ(a, 1))', 'does not hold', '¬'],
  ]},
  {group: 'The input file', items: [
    ['project(Student, name)\n\nStudent(id int, name char(20))\n1,\'Ann\'\n2,\'Bob\'\n',
     'line 1 the query, line 2 empty, then tables: a header line, its rows, an empty line between tables',
     ''],
    ['Student(id int, name char(20))', 'a header line: the name, then each attribute with its type; int is a number, anything else text', ''],
    ["1,'Ann'", 'a row line: cells in the header\'s order, a comma between them, texts in single quotes', ''],
  ]},
];
