// CSV in and out: reading a spreadsheet's CSV file (RFC 4180: fields in double quotes may hold
// commas, quotes and line ends) into a table block of the input file, with the attributes' types
// inferred, and writing the result table as CSV.

// The records of a CSV text: arrays of fields. A trailing empty line is no record.
export function parseCsv(text) {
  const records = [];
  let record = [];
  let field = '';
  let quoted = false;
  let i = 0;
  if (text.charCodeAt(0) === 0xfeff) i = 1;  // a spreadsheet's byte order mark
  for (; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        ++i;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"' && field === '') {
      quoted = true;
    } else if (c === ',') {
      record.push(field);
      field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      record.push(field);
      records.push(record);
      record = [];
      field = '';
    } else {
      field += c;
    }
  }
  if (field !== '' || record.length > 0) {
    record.push(field);
    records.push(record);
  }
  return records;
}

const kInt = /^-?\d+$/;
const fitsInt = (text) => kInt.test(text) && Number(text) >= -2147483648 && Number(text) <= 2147483647;

// A name the header line can hold: no comma, parenthesis, quote or space.
function cleanName(text, fallback) {
  const name = text.trim().replace(/[\s,()']+/g, '_');
  return name === '' ? fallback : name;
}

// A text cell as the input file needs it: in single quotes; a comma always ends a cell and a
// line end a row, so those become a semicolon and a space. Returns [cell, changed].
function textCell(text) {
  const cleaned = text.replace(/,/g, ';').replace(/[\r\n]+/g, ' ');
  return [`'${cleaned}'`, cleaned !== text];
}

// The table block for `records` (the first is the header row): the header line with the types
// inferred (int when every cell of a column is an integer, else char(n) with n the longest text)
// and the row lines; `problems` says what had to change.
export function tableBlock(tableName, records) {
  const [head = [], ...rows] = records;
  const width = Math.max(head.length, ...rows.map((row) => row.length));
  const names = [];
  const used = new Set();
  for (let i = 0; i < width; ++i) {
    let name = cleanName(head[i] ?? '', `c${i + 1}`);
    while (used.has(name)) name += '_';
    used.add(name);
    names.push(name);
  }
  const numeric = names.map((_, i) => rows.length > 0 && rows.every((row) => fitsInt((row[i] ?? '').trim())));
  const longest = names.map((_, i) => Math.max(1, ...rows.map((row) => [...(row[i] ?? '')].length)));
  const types = numeric.map((isInt, i) => (isInt ? 'int' : `char(${longest[i]})`));
  const header = `${cleanName(tableName, 'T')}(${names.map((n, i) => `${n} ${types[i]}`).join(', ')})`;
  let changed = 0;
  const lines = rows.map((row) => names.map((_, i) => {
    const cell = row[i] ?? '';
    if (numeric[i]) return String(Number(cell.trim()));
    const [text, altered] = textCell(cell);
    if (altered) ++changed;
    return text;
  }).join(','));
  const problems = [];
  const renamed = names.map((name, i) => [head[i] ?? '', name]).filter(([given, name]) => given !== name);
  if (renamed.length > 0) {
    problems.push(`renamed, as a header line cannot hold such names: ` +
                  renamed.map(([given, name]) => `"${given}" as ${name}`).join(', '));
  }
  if (changed > 0) {
    problems.push(`${changed} text cell${changed === 1 ? '' : 's'} held a comma or a line end, ` +
                  'which a cell cannot hold: written as ";" and a space');
  }
  return {header, lines, types, names, problems, name: cleanName(tableName, 'T')};
}

// One field of a CSV line.
function csvField(text) {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function csvLine(fields) { return fields.map(csvField).join(','); }

// Cells that a spreadsheet would take as a formula (or strip of a leading tab or CR) when the file
// is opened: text cells that begin with one of these get a leading "'", as spreadsheet makers
// advise, unless the raw export is asked for.
const kFormulaStart = /^[=+\-@\t\r]/;

// The CSV text (as csvLine writes it) with formula-looking text cells neutralised; `numeric` says
// which columns hold numbers, which are never touched (a negative number stays a number). Returns
// the text and how many cells were changed.
export function neutraliseCsv(text, numeric) {
  const [head = [], ...rows] = parseCsv(text);
  let changed = 0;
  const safe = rows.map((row) => row.map((cell, i) => {
    if (numeric[i] || !kFormulaStart.test(cell)) return cell;
    ++changed;
    return `'${cell}`;
  }));
  const lines = [head, ...safe].map((record) => csvLine(record) + '\r\n');
  return {text: text === '' ? '' : lines.join(''), changed};
}
