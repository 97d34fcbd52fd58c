// PrintRowsOf: printing a stream of rows, as a table prints its rows, on two threads when large.
//
// The relational operators can hand their result to the report row by row instead of building it
// as a table first; the report then costs no memory for the result's rows. A cursor yields the
// rows in order: Row Next(), or Skip() to pass one by; copies of it go on independently.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "support/output.h"
#include "support/two_cores.h"
#include "tables/row_line.h"
#include "values/record.h"

// Writes `count` rows of `attributes` cells each, taken from `cursor`, one line per row as
// PrintRow writes it. A large stream is printed in pieces of rows: this thread writes one piece
// while a second one formats the next into text of its own, which follows it.
template <typename Cursor>
void PrintRowsOf(size_t count, size_t attributes, Cursor cursor, Output& out,
                 const WorkTuning& tuning) {
  const size_t piece = std::max<size_t>(tuning.printRows, 1);
  auto printSome = [](Cursor& from, size_t rows, Output& to) {
    for (size_t i = 0; i < rows; ++i) PrintRow(from.Next(), to);
  };
  size_t row = 0;
  if (count * attributes * 8 >= tuning.parallelMinimum) {
    // The calling thread's buffer, named through a reference so that the second thread writes
    // into it rather than into a thread-local buffer of its own.
    thread_local std::string callersText;
    std::string& nextText = callersText;
    for (; count - row >= 2 * piece; row += 2 * piece) {
      Cursor next = cursor;
      for (size_t i = 0; i < piece; ++i) next.Skip();
      nextText.clear();
      RunBoth([&] { printSome(cursor, piece, out); },
              [&] {
                Output to(&nextText);
                printSome(next, piece, to);
                to.Flush();
              });
      out.Write(nextText);
      cursor = next;
    }
  }
  printSome(cursor, count - row, out);
}
