// From the engine's places (1-based line, 1-based byte column, lines ending at LF) to places in
// the editor's text, for any number of findings at once in time linear in the text: the line
// starts are found once, each line that holds places is walked once, and the CR bytes that the
// editor drops (a CR LF becomes one line end there) are counted by binary search.

// UTF-8 length of the code point that starts at `text[i]`, and how many UTF-16 units it takes.
function codePointSizes(text, i) {
  const code = text.codePointAt(i);
  if (code < 0x80) return [1, 1];
  if (code < 0x800) return [2, 1];
  if (code < 0x10000) return [3, 1];
  return [4, 2];
}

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

// `places`: [{line, byte}] (byte 0-based in its line). Returns the editor offsets, in order.
export function editorOffsets(text, places) {
  const starts = lineStarts(text);
  const crs = droppedCrs(text);
  const order = places.map((_, i) => i);
  order.sort((a, b) => places[a].line - places[b].line || places[a].byte - places[b].byte);
  const offsets = new Array(places.length);
  let line = -1, offset = 0, bytes = 0, lineEnd = 0;
  for (const index of order) {
    const place = places[index];
    if (place.line !== line) {
      line = place.line;
      offset = starts[Math.min(line, starts.length) - 1] ?? text.length;
      if (line > starts.length) offset = text.length;
      lineEnd = line < starts.length ? starts[line] - 1 : text.length;
      bytes = 0;
    }
    while (bytes < place.byte && offset < lineEnd) {
      const [utf8, utf16] = codePointSizes(text, offset);
      bytes += utf8;
      offset += utf16;
    }
    offsets[index] = offset - countBelow(crs, offset);
  }
  return offsets;
}
