#include "database.h"

#include <unordered_set>
#include <utility>

#include "argument_split.h"
#include "query_error.h"
#include "row_algorithms.h"

// The texts that evaluating `query` could ever look up as table names: every piece that the
// argument split cuts out when it splits everything it can, table names or not.
// A query longer than a megabyte, or with very many pieces (nested thousands deep), keeps every
// table rather than spend time and memory on the filter.
DataBase::NameFilter::NameFilter(std::string_view query) {
  constexpr size_t kMaxPieces = size_t{1} << 16;
  constexpr size_t kMaxQuery = size_t{1} << 20;
  const size_t budget = 16 * query.size() + 4096;  // bytes hashed at most
  if (query.size() > kMaxQuery) {
    everything_ = true;
    return;
  }
  const TextIndex index(query);
  std::vector<std::pair<size_t, size_t>> pieces = {{0, query.size()}};
  size_t hashed = 0;
  while (!pieces.empty()) {
    auto [begin, end] = pieces.back();
    pieces.pop_back();
    hashed += end - begin;
    if (names_.size() >= kMaxPieces || hashed > budget) {
      everything_ = true;
      names_.clear();
      return;
    }
    names_.insert(query.substr(begin, end - begin));
    std::optional<ArgumentSplit> split =
        SplitArguments(index, begin, index.NextOpen(begin, end), end);
    if (!split) continue;
    pieces.emplace_back(split->firstBegin, split->firstEnd);
    pieces.emplace_back(split->secondBegin, split->secondEnd);
  }
}

bool DataBase::NameFilter::MayName(std::string_view name) const {
  return everything_ || names_.count(name) != 0;
}

DataBase::DataBase(LineReader& input, Output* report) : echoed_(report != nullptr) {
  std::string_view line;
  if (input.Next(line)) query_ = std::string(line);
  if (report != nullptr) {
    report->Write(query_);
    report->Put('\n');
  }
  const bool haveSeparator = input.Next(line);  // line 2 is a separator, whatever it holds
  std::optional<NameFilter> wanted;
  if (report != nullptr) wanted.emplace(query_);
  std::unordered_set<std::string> seenNames;

  // The table whose block is being read, and whether its rows are kept.
  std::optional<Table> current;
  bool keep = false;
  size_t blockStart = 0;  // input offset of the block's first row line
  auto finishBlock = [&] {
    if (current && keep) tables_.push_back(std::move(*current));
    current.reset();
  };
  while (haveSeparator && input.Next(line)) {
    if (line.empty()) {
      finishBlock();
    } else if (!current) {
      current.emplace(line);
      // Only the first table of a name can be found by a query, and only names that the query
      // can spell; the others are echoed and forgotten.
      keep = report == nullptr ||
             (seenNames.insert(current->Name()).second && wanted->MayName(current->Name()));
      blockStart = input.Offset();
      if (report != nullptr) {
        report->Put('\n');
        current->PrintHeader(*report);
      }
    } else if (keep) {
      current->addRow(line, store_);
      if (report != nullptr) current->PrintRowAt(current->RowCount() - 1, *report);
      if (current->RowCount() == kRowsBeforeEstimate) ReserveForRest(*current, input, blockStart);
    } else {
      current->PrintRowLine(line, *report);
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
  if (rows * table.AttrCount() * sizeof(const Value*) <= 4 * input.Size()) table.ReserveRows(rows);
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
  Evaluate(query_).get().PrintTable(out);
}

int DataBase::GetTable(std::string_view name) const {
  // The length test keeps the lookup cheap for the long texts of deeply nested queries.
  if (name.size() > longestName_) return -1;
  auto it = firstTableNamed_.find(name);
  return it == firstTableNamed_.end() ? -1 : it->second;
}

namespace {

enum class Keyword { kUnion, kMinus, kProduct, kProject, kRename, kSelect };

std::optional<Keyword> ReadKeyword(std::string_view name) {
  static constexpr std::pair<std::string_view, Keyword> kKeywords[] = {
      {"union", Keyword::kUnion},     {"minus", Keyword::kMinus},   {"product", Keyword::kProduct},
      {"project", Keyword::kProject}, {"rename", Keyword::kRename}, {"select", Keyword::kSelect}};
  for (const auto& [text, keyword] : kKeywords) {
    if (name == text) return keyword;
  }
  return std::nullopt;
}

bool TakesTwoTables(Keyword keyword) {
  return keyword == Keyword::kUnion || keyword == Keyword::kMinus || keyword == Keyword::kProduct;
}

}  // namespace

namespace {

// One operator application being evaluated.
struct Application {
  size_t begin, end;  // the application's text
  Keyword keyword;
  ArgumentSplit split;
  bool secondDone = false;  // for two tables: the second argument has been evaluated
  DataBase::Evaluated second;
};

}  // namespace

Table DataBase::Exec(std::string_view expression) const {
  Evaluated result = Evaluate(expression);
  return result.loaded != nullptr ? *result.loaded : std::move(*result.owned);
}

DataBase::Evaluated DataBase::Evaluate(std::string_view expression) const {
  if (int position = GetTable(expression); position >= 0) {
    return Evaluated{std::nullopt, &tables_[static_cast<size_t>(position)]};
  }
  if (expression.size() > TextIndex::kMaxLength) throw QueryError::Undefined(expression);
  const TextIndex index(expression);
  std::vector<Application> pending;
  Evaluated done;  // the value of the piece evaluated last

  // Evaluates [begin, end) at once when it names a loaded table, otherwise reads it as an
  // application and leaves it on `pending`.
  auto begin_piece = [&](size_t begin, size_t end) {
    std::string_view text = expression.substr(begin, end - begin);
    if (int position = GetTable(text); position >= 0) {
      done.loaded = &tables_[static_cast<size_t>(position)];
      return;
    }
    size_t open = index.NextOpen(begin, end);
    std::optional<ArgumentSplit> split = SplitArguments(index, begin, open, end);
    if (!split) throw QueryError::Undefined(text);
    // The operator name: from the first non-space byte up to the "(", cut at its first space.
    size_t nameBegin = index.NextNonSpace(begin, end);
    size_t nameEnd = open == TextIndex::npos ? end : open;
    if (nameBegin > nameEnd) nameBegin = nameEnd;
    size_t space = index.NextSpace(nameBegin, nameEnd);
    if (space != TextIndex::npos) nameEnd = space;
    std::optional<Keyword> keyword = ReadKeyword(expression.substr(nameBegin, nameEnd - nameBegin));
    if (!keyword) throw QueryError::UnknownOperator();
    pending.push_back(Application{begin, end, *keyword, *split, false, {}});
  };

  begin_piece(0, expression.size());
  while (!pending.empty()) {
    Application& application = pending.back();
    const ArgumentSplit split = application.split;
    if (!done.has_value()) {  // just read: evaluate its first table argument (for two tables, the
                              // second)
      if (TakesTwoTables(application.keyword)) {
        begin_piece(split.secondBegin, split.secondEnd);
      } else {
        begin_piece(split.firstBegin, split.firstEnd);
      }
      continue;
    }
    if (TakesTwoTables(application.keyword) && !application.secondDone) {
      application.second = std::move(done);
      application.secondDone = true;
      done.reset();
      begin_piece(split.firstBegin, split.firstEnd);
      continue;
    }
    const Evaluated firstEvaluated = std::move(done);
    done.reset();
    const Table& first = firstEvaluated.get();
    const Table* second = TakesTwoTables(application.keyword) ? &application.second.get() : nullptr;
    std::string_view text =
        expression.substr(application.begin, application.end - application.begin);
    std::string_view argument =
        expression.substr(split.secondBegin, split.secondEnd - split.secondBegin);
    std::optional<Table> result;
    switch (application.keyword) {
      case Keyword::kUnion:
      case Keyword::kMinus:
        if (!HaveSameKinds(first, *second)) throw QueryError::Undefined(text);
        result =
            application.keyword == Keyword::kUnion ? Union(first, *second) : Minus(first, *second);
        break;
      case Keyword::kProduct:
        result = Product(first, *second);
        break;
      case Keyword::kProject:
        result = Project(first, argument);
        break;
      case Keyword::kRename:
        result = Rename(first, argument);
        break;
      case Keyword::kSelect:
        result = Select(first, argument);
        break;
    }
    if (!result) throw QueryError::Undefined(text);
    pending.pop_back();
    done.owned = std::move(result);
  }
  return done;
}

Table DataBase::Union(const Table& first, const Table& second) const {
  if (second.RowCount() == 0) return first;
  return UnionOf(first, second);
}

Table DataBase::Minus(const Table& first, const Table& second) const {
  if (first.RowCount() == 0) return Table(first.Header(), first.Name());
  if (second.RowCount() == 0) return first;
  return DifferenceOf(first, second);
}

Table DataBase::Product(const Table& first, const Table& second) const {
  return ProductOf(first, second);
}

std::optional<Table> DataBase::Project(const Table& table, std::string_view list) const {
  // Names are cut at every ","; spaces before a name are skipped, spaces after it stay; a comma
  // followed by nothing but spaces ends the list.
  std::vector<int> columns;
  std::vector<Table::attrData> header;
  size_t start = list.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    size_t comma = list.find(',', start);
    std::string_view name =
        list.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // The last attribute of that name wins.
    int column = -1;
    for (size_t i = 0; i < table.AttrCount(); ++i) {
      if (table.Header()[i].name == name) column = static_cast<int>(i);
    }
    if (column < 0) return std::nullopt;
    columns.push_back(column);
    header.push_back(table.Header()[static_cast<size_t>(column)]);
    if (comma == std::string_view::npos) break;
    start = list.find_first_not_of(' ', comma + 1);
  }
  if (columns.empty()) return std::nullopt;
  return ProjectionOf(table, columns, std::move(header));
}

std::optional<Table> DataBase::Rename(const Table& table, std::string_view target) const {
  Table renamed = table;
  if (!renamed.RenameTable(target)) return std::nullopt;
  return renamed;
}

Table DataBase::Select(const Table& table, std::string_view condition) const {
  return table.FilteredTable(condition);
}
