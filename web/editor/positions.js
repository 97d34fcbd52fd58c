// From the engine's places (1-based line, 1-based byte column, lines ending at LF) to places in
// the editor's text, for any number of findings at once in time linear in the text: the line
// starts are found once, each line that holds places is walked once from its start, and the CR
// bytes that the editor drops (a CR LF becomes one line end there) are counted by binary search.

// The offsets in `text` where lines start, as the engine counts lines.
function lineStarts(text) {
  const starts = [0];
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  return starts;
}

// The positions of the CRs that the editor drops: those followed by LF.
function droppedCrs(text) {
  const crs = [];
  if (!text.includes('\r')) return crs;
  for (let at = text.indexOf('\r\n'); at >= 0; at = text.indexOf('\r\n', at + 1)) crs.push(at);
  return crs;
}

function countBelow(sorted, value) {
  let low = 0, high = sorted.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (sorted[mid] < value) low = mid + 1; else high = mid;
  }
  return low;
}

// The order in which to visit the places: by line, then byte. The engine's findings come in that
// order already, so sorting is mostly skipped.
function visitOrder(lines, bytes) {
  const order = new Uint32Array(lines.length);
  let sorted = true;
  for (let i = 0; i < order.length; ++i) {
    order[i] = i;
    if (i > 0 && (lines[i] < lines[i - 1] || (lines[i] === lines[i - 1] && bytes[i] < bytes[i - 1]))) {
      sorted = false;
    }
  }
  if (!sorted) order.sort((a, b) => lines[a] - lines[b] || bytes[a] - bytes[b]);
  return order;
}

// `lines` and `bytes`: each place's 1-based line and 0-based byte in its line. Returns the editor
// offsets of the places.
export function editorOffsets(text, lines, bytes) {
  const starts = lineStarts(text);
  const crs = droppedCrs(text);
  const offsets = new Float64Array(lines.length);
  let line = -1, offset = 0, byte = 0, lineEnd = 0;
  for (const index of visitOrder(lines, bytes)) {
    if (lines[index] !== line) {
      line = lines[index];
      offset = line <= starts.length ? starts[line - 1] : text.length;
      lineEnd = line < starts.length ? starts[line] - 1 : text.length;
      byte = 0;
    }
    // Walk on through the line, counting each code point's UTF-8 bytes.
    while (byte < bytes[index] && offset < lineEnd) {
      const code = text.charCodeAt(offset);
      if (code < 0x80) {
        byte += 1;
        offset += 1;
      } else if (code < 0x800) {
        byte += 2;
        offset += 1;
      } else if (code >= 0xd800 && code < 0xdc00) {
        byte += 4;
        offset += 2;
      } else {
        byte += 3;
        offset += 1;
      }
    }
    offsets[index] = crs.length === 0 ? offset : offset - countBelow(crs, offset);
  }
  return offsets;
}
