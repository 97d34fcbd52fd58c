// Loading: the input file read once, as events, and relalg's loading built on them.
//
// ReadInput walks the input's grammar: the query line, the separator line, then table blocks,
// each a header line and its row lines, blocks separated by empty lines. It tells an InputEvents
// what it reads, in the input's order, in one pass over the bytes. A consumer chooses how much
// detail it wants for row lines:
//
//   kRuns   row lines come as runs of many complete lines, each with its line end, as the input
//           has been read (RowRun), and the odd single line between runs (RowLine without a line
//           number); no line is counted or split, so loading a large table stays as fast as
//           copying it. relalg's loading (TableLoader) asks for this.
//   kLines  every row line on its own, with its line number (RowLine).
//   kCells  kLines, and then every cell of the line with its kind and form (Cell), and the text
//           after the last attribute's cell when the line has surplus cells (SurplusCells).
//
// Line numbers count from 1: the query line is line 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "support/line_reader.h"
#include "support/output.h"
#include "support/two_cores.h"
#include "tables/database.h"
#include "tables/row_line.h"
#include "tables/table.h"

// Where the reading stands in the input, for consumers that size their memory by it.
struct InputPlace {
  size_t offset = 0;  // bytes handed out so far, the event's own included
  size_t size = 0;    // the input's size when known in advance, otherwise 0
};

class InputEvents {
 public:
  enum class Detail { kRuns, kLines, kCells };
  virtual ~InputEvents() = default;

  virtual Detail RowDetail() const { return Detail::kRuns; }
  // Line 1, and line 2 when the input has one (whatever it holds, it separates).
  virtual void QueryLine(std::string_view /*line*/) {}
  virtual void SeparatorLine(std::string_view /*line*/) {}
  // A block starts with its header line, read into its parts.
  virtual void BlockStart(std::string_view /*line*/, const HeaderLine& /*header*/,
                          size_t /*lineNumber*/, const InputPlace& /*place*/) {}
  // Row lines of the block that started last (see the details above). A line number of 0 means
  // not counted.
  virtual void RowRun(std::string_view /*lines*/, const InputPlace& /*place*/) {}
  virtual void RowLine(std::string_view /*line*/, size_t /*lineNumber*/) {}
  virtual void Cell(size_t /*attribute*/, std::string_view /*cell*/, bool /*numeric*/,
                    CellForm /*form*/) {}
  virtual void SurplusCells(std::string_view /*rest*/) {}
  // The row line told last (kLines, kCells) has had all its events. Views into a line are valid
  // only until this event: the reader reuses its bytes for the lines after it.
  virtual void RowEnd() {}
  // An empty line: the block that started last, if any, ends.
  virtual void BlankLine(size_t /*lineNumber*/) {}
  // The end of the input (or a read error: ask the LineReader).
  virtual void End() {}
};

// Tells two consumers the same events, so that both take what they need from one pass over the
// bytes. Row lines come in the finer detail the two ask for; a consumer that asked for runs then
// gets every row line on its own (RowLine), which it takes as it takes a line between runs.
class BothEvents : public InputEvents {
 public:
  BothEvents(InputEvents& first, InputEvents& second) : first_(first), second_(second) {}

  Detail RowDetail() const override { return std::max(first_.RowDetail(), second_.RowDetail()); }
  void QueryLine(std::string_view line) override {
    first_.QueryLine(line);
    second_.QueryLine(line);
  }
  void SeparatorLine(std::string_view line) override {
    first_.SeparatorLine(line);
    second_.SeparatorLine(line);
  }
  void BlockStart(std::string_view line, const HeaderLine& header, size_t lineNumber,
                  const InputPlace& place) override {
    first_.BlockStart(line, header, lineNumber, place);
    second_.BlockStart(line, header, lineNumber, place);
  }
  void RowRun(std::string_view lines, const InputPlace& place) override {
    first_.RowRun(lines, place);
    second_.RowRun(lines, place);
  }
  void RowLine(std::string_view line, size_t lineNumber) override {
    first_.RowLine(line, lineNumber);
    second_.RowLine(line, lineNumber);
  }
  void Cell(size_t attribute, std::string_view cell, bool numeric, CellForm form) override {
    first_.Cell(attribute, cell, numeric, form);
    second_.Cell(attribute, cell, numeric, form);
  }
  void SurplusCells(std::string_view rest) override {
    first_.SurplusCells(rest);
    second_.SurplusCells(rest);
  }
  void RowEnd() override {
    first_.RowEnd();
    second_.RowEnd();
  }
  void BlankLine(size_t lineNumber) override {
    first_.BlankLine(lineNumber);
    second_.BlankLine(lineNumber);
  }
  void End() override {
    first_.End();
    second_.End();
  }

 private:
  InputEvents& first_;
  InputEvents& second_;
};

// Reads all of `input`, telling `events` what it reads. Runs are read input.BlockSize() bytes at a
// time.
void ReadInput(LineReader& input, InputEvents& events);

// relalg's loading: keeps tables in a Database and, with a report, echoes the input's first part
// to it as it is read (the query line, every table as PrintTable prints it, the empty line after
// them). Large runs of row lines are parsed on two threads, and their echo copies the lines that
// already read as they print.
class TableLoader : public InputEvents {
 public:
  // Given the query line, says whether a table of that name can be used by the query.
  using NameFilter = std::function<bool(std::string_view name)>;
  using FilterForQuery = std::function<NameFilter(std::string_view query)>;

  // Without `filterFor`, keeps every table; with it, keeps the first table of each name that the
  // filter lets through, and echoes the others row by row without keeping them.
  TableLoader(Database& database, Output* report, FilterForQuery filterFor = {},
              const WorkTuning& tuning = kDefaultWorkTuning);

  const std::string& Query() const { return query_; }

  void QueryLine(std::string_view line) override;
  void BlockStart(std::string_view line, const HeaderLine& header, size_t lineNumber,
                  const InputPlace& place) override;
  void RowRun(std::string_view lines, const InputPlace& place) override;
  void RowLine(std::string_view line, size_t lineNumber) override;
  void BlankLine(size_t lineNumber) override;
  void End() override;

 private:
  static constexpr size_t kRowsBeforeEstimate = 4096;
  void FinishBlock();
  void ReserveForRest(const InputPlace& place);

  Database& database_;
  Output* report_;
  FilterForQuery filterFor_;
  const WorkTuning tuning_;
  NameFilter filter_;
  std::string query_;
  std::unordered_set<std::string> seenNames_;
  std::optional<Table> current_;  // the table whose block is being read
  bool keep_ = false;             // whether its rows are kept
  bool reserved_ = false;         // whether room for its rows has been estimated
  size_t blockStart_ = 0;         // input offset of its first row line
};
