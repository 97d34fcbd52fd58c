#include "eval/database.h"

#include <unordered_set>
#include <utility>

DataBase::DataBase(LineReader& input, Output* report) : DataBase(input, report, false) {}

DataBase::DataBase(LineReader& input, Output* report, bool onlyNameable)
    : echoed_(report != nullptr) {
  std::string_view line;
  if (input.Next(line)) query_ = std::string(line);
  if (report != nullptr) {
    report->Write(query_);
    report->Put('\n');
  }
  const bool haveSeparator = input.Next(line);  // line 2 is a separator, whatever it holds
  std::optional<TableNameCandidates> wanted;
  const bool filter = report != nullptr || onlyNameable;
  if (filter) wanted.emplace(query_);
  std::unordered_set<std::string> seenNames;

  // The table whose block is being read, and whether its rows are kept.
  std::optional<Table> current;
  bool keep = false;
  size_t blockStart = 0;  // input offset of the block's first row line
  auto finishBlock = [&] {
    if (current && keep) tables_.push_back(std::move(*current));
    current.reset();
  };
  bool reserved = false;  // whether room for the current block's rows has been estimated
  const size_t runSize = CurrentWorkTuning().readBlock;
  while (haveSeparator) {
    if (current) {
      // Row lines are taken as many at a time as the input has read, so that large blocks are
      // parsed and echoed in large runs.
      std::string_view run = input.NextLines(runSize);
      if (!run.empty()) {
        if (keep) {
          current->AddRowLines(run, store_, report);
          if (!reserved && current->RowCount() >= kRowsBeforeEstimate) {
            ReserveForRest(*current, input, blockStart);
            reserved = true;
          }
        } else if (report != nullptr) {
          current->PrintRowLines(run, *report);
        }
        continue;
      }
    }
    if (!input.Next(line)) break;
    if (line.empty()) {
      finishBlock();
    } else if (!current) {
      current.emplace(line);
      // Only the first table of a name can be found by a query, and only names that the query
      // can spell; the others are echoed and forgotten.
      keep =
          !filter || (seenNames.insert(current->Name()).second && wanted->MayName(current->Name()));
      blockStart = input.Offset();
      reserved = false;
      if (report != nullptr) {
        report->Put('\n');
        current->PrintHeader(*report);
      }
    } else if (keep) {
      current->addRow(line, store_);
      if (report != nullptr) current->PrintRowAt(current->RowCount() - 1, *report);
    } else {
      if (report != nullptr) current->PrintRowLine(line, *report);
    }
  }
  finishBlock();
  if (report != nullptr) report->Put('\n');
  for (size_t i = 0; i < tables_.size(); ++i) {
    firstTableNamed_.try_emplace(tables_[i].Name(), static_cast<int>(i));
    longestName_ = std::max(longestName_, tables_[i].Name().size());
  }
}

void DataBase::ReserveForRest(Table& table, const LineReader& input, size_t blockStart) {
  // Growing a large table by doubling copies its rows again and again. Once a block has shown its
  // typical row length, reserve room for as many rows as the rest of the input could hold at that
  // length. Room that a shorter block leaves unused is never touched, so it costs address space
  // only; the cap keeps that bounded by the input's size.
  size_t remaining = input.Size() > input.Offset() ? input.Size() - input.Offset() : 0;
  size_t bytesPerRow = (input.Offset() - blockStart) / table.RowCount() + 1;
  size_t rows = table.RowCount() + remaining / bytesPerRow + remaining / bytesPerRow / 16;
  if (rows * table.AttrCount() * sizeof(ValueRef) <= 4 * input.Size()) table.ReserveRows(rows);
}

void DataBase::WriteResult(Output& out) const {
  if (!echoed_) {
    out.Write(query_);
    out.Put('\n');
    for (const Table& table : tables_) {
      out.Put('\n');
      table.PrintTable(out);
    }
    out.Put('\n');
  }
  // Everything so far stays in the file even if the evaluation ends the run.
  if (!out.Flush()) return;
  const QueryTree tree(query_, [this](std::string_view name) { return GetTable(name); });
  PrintEvaluation(tree, out);
}

int DataBase::GetTable(std::string_view name) const {
  // The length test keeps the lookup cheap for the long texts of deeply nested queries.
  if (name.size() > longestName_) return -1;
  auto it = firstTableNamed_.find(name);
  return it == firstTableNamed_.end() ? -1 : it->second;
}
