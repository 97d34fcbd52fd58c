#include "tables/loader.h"

#include <utility>

#include "support/two_cores.h"

namespace {

// Tells `events` the cells of a row line whose header `kinds` gives.
void TellCells(std::string_view line, const AttributeKinds& kinds, InputEvents& events) {
  const size_t next = ForEachCell(line, kinds.size(), [&](size_t i, std::string_view cell) {
    events.Cell(i, cell, kinds[i] != 0, FormOfCell(cell, kinds[i] != 0));
  });
  if (next < line.size()) events.SurplusCells(line.substr(next));
}

AttributeKinds KindsOf(const HeaderLine& header) {
  AttributeKinds kinds;
  for (const DeclaredAttribute& attribute : header.attributes) {
    kinds.push_back(attribute.type == "int");
  }
  return kinds;
}

}  // namespace

void ReadInput(LineReader& input, InputEvents& events) {
  const InputEvents::Detail detail = events.RowDetail();
  const bool runs = detail == InputEvents::Detail::kRuns;
  const bool cells = detail == InputEvents::Detail::kCells;
  auto place = [&] { return InputPlace{input.Offset(), input.Size()}; };
  std::string_view line;
  size_t lineNumber = 0;
  if (input.Next(line)) {
    ++lineNumber;
    events.QueryLine(line);
  } else {
    events.QueryLine({});
  }
  if (!input.Next(line)) {
    events.End();
    return;
  }
  ++lineNumber;
  events.SeparatorLine(line);
  bool inBlock = false;
  AttributeKinds kinds;  // of the block's header, when cells are wanted
  const size_t runSize = input.BlockSize();
  while (true) {
    if (inBlock && runs) {
      // Row lines are taken as many at a time as the input has read, so that large blocks are
      // parsed and echoed in large runs.
      std::string_view run = input.NextLines(runSize);
      if (!run.empty()) {
        events.RowRun(run, place());
        continue;
      }
    }
    if (!input.Next(line)) break;
    if (!runs) ++lineNumber;
    if (line.empty()) {
      inBlock = false;
      events.BlankLine(runs ? 0 : lineNumber);
    } else if (!inBlock) {
      inBlock = true;
      const HeaderLine header = ReadHeaderLine(line);
      if (cells) kinds = KindsOf(header);
      events.BlockStart(line, header, runs ? 0 : lineNumber, place());
    } else {
      events.RowLine(line, runs ? 0 : lineNumber);
      if (cells) TellCells(line, kinds, events);
      if (!runs) events.RowEnd();
    }
  }
  events.End();
}

TableLoader::TableLoader(Database& database, Output* report, FilterForQuery filterFor,
                         const WorkTuning& tuning)
    : database_(database), report_(report), filterFor_(std::move(filterFor)), tuning_(tuning) {}

void TableLoader::QueryLine(std::string_view line) {
  query_ = std::string(line);
  if (report_ != nullptr) {
    report_->Write(query_);
    report_->Put('\n');
  }
  if (filterFor_) filter_ = filterFor_(query_);
}

void TableLoader::BlockStart(std::string_view /*line*/, const HeaderLine& header,
                             size_t /*lineNumber*/, const InputPlace& place) {
  FinishBlock();
  current_.emplace(header);
  // Only the first table of a name can be found by a query, and only names that the query can
  // spell; the others are echoed and forgotten.
  keep_ = !filter_ || (seenNames_.insert(current_->Name()).second && filter_(current_->Name()));
  blockStart_ = place.offset;
  reserved_ = false;
  if (report_ != nullptr) {
    report_->Put('\n');
    current_->PrintHeader(*report_);
  }
}

void TableLoader::RowRun(std::string_view lines, const InputPlace& place) {
  if (keep_) {
    current_->AddRowLines(lines, database_.Store(), report_, tuning_);
    if (!reserved_ && current_->RowCount() >= kRowsBeforeEstimate) {
      ReserveForRest(place);
      reserved_ = true;
    }
  } else if (report_ != nullptr) {
    current_->PrintRowLines(lines, *report_, tuning_);
  }
}

void TableLoader::RowLine(std::string_view line, size_t /*lineNumber*/) {
  if (keep_) {
    current_->AppendRowLine(line, database_.Store());
    if (report_ != nullptr) current_->PrintRowAt(current_->RowCount() - 1, *report_);
  } else if (report_ != nullptr) {
    current_->PrintRowLine(line, *report_);
  }
}

void TableLoader::BlankLine(size_t /*lineNumber*/) { FinishBlock(); }

void TableLoader::End() {
  FinishBlock();
  if (report_ != nullptr) report_->Put('\n');
}

void TableLoader::FinishBlock() {
  if (current_ && keep_) database_.Add(std::move(*current_));
  current_.reset();
}

void TableLoader::ReserveForRest(const InputPlace& place) {
  // Growing a large table by doubling copies its rows again and again. Once a block has shown its
  // typical row length, reserve room for as many rows as the rest of the input could hold at that
  // length. Room that a shorter block leaves unused is never touched, so it costs address space
  // only; the cap keeps that bounded by the input's size.
  Table& table = *current_;
  size_t remaining = place.size > place.offset ? place.size - place.offset : 0;
  size_t bytesPerRow = (place.offset - blockStart_) / table.RowCount() + 1;
  size_t rows = table.RowCount() + remaining / bytesPerRow + remaining / bytesPerRow / 16;
  if (rows * table.AttrCount() * sizeof(ValueRef) <= 4 * place.size) table.ReserveRows(rows);
}
