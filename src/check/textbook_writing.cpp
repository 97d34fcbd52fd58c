// A frame of the textbook reader, closed by its ")", written in this language: a group as its
// operand, an operator with a subscript in prefix form, an application of another name with its
// arguments in this language's order.
#include <string>

#include "check/textbook_reader.h"

namespace other_notation {

namespace {

std::string_view UnaryKeyword(OperatorMeaning meaning) {
  return meaning == OperatorMeaning::kProject  ? "project"
         : meaning == OperatorMeaning::kSelect ? "select"
                                               : "rename";
}

}  // namespace

// The table expression a frame closed by its ")" (or the text's end) reads as.
std::optional<size_t> TextbookReader::Complete(const Frame& frame) {
  std::optional<Rewritten> written;
  switch (frame.kind) {
    case Frame::Kind::kTop:
      return std::nullopt;
    case Frame::Kind::kGroup: {
      const Value* first = ArgumentValue(frame, 0);
      if (frame.arguments.size() != 1 || first == nullptr) return std::nullopt;
      return Add(first->text, frame.span, first->changes, false);
    }
    case Frame::Kind::kSubscripted:
      written = SubscriptedWritten(frame);
      break;
    case Frame::Kind::kApplied: {
      const std::string_view keyword = frame.keyword;
      const OperatorMeaning meaning = frame.meaning;
      const bool binary =
          keyword == "union" || keyword == "minus" || keyword == "product" ||
          meaning == OperatorMeaning::kUnion || meaning == OperatorMeaning::kMinus ||
          meaning == OperatorMeaning::kProduct || meaning == OperatorMeaning::kIntersect;
      written = binary ? BinaryWritten(frame) : AppliedWritten(frame);
      break;
    }
  }
  if (!written || written->text.size() > longest_) return std::nullopt;
  return Add(std::move(written->text), frame.span, written->changes);
}

// The value of a frame's argument `a`, when it reads as a table expression.
const TextbookReader::Value* TextbookReader::ArgumentValue(const Frame& frame, size_t a) const {
  const std::vector<Argument>& arguments = frame.arguments;
  return a < arguments.size() && arguments[a].value ? &values_[*arguments[a].value] : nullptr;
}

// π_a(R), σ_c(R), ρ_T(a, b)(R) in prefix form; ρ_T(R) with the names of R's attributes, which
// only a loaded table's header gives.
std::optional<TextbookReader::Rewritten> TextbookReader::SubscriptedWritten(const Frame& frame) {
  const Value* first = ArgumentValue(frame, 0);
  if (frame.arguments.size() != 1 || first == nullptr) return std::nullopt;
  std::string subscript = frame.subscript;
  if (frame.meaning == OperatorMeaning::kRename && subscript.back() != ')') {
    const TableHeader* header = first->unknown ? nullptr : table_(first->text);
    if (header == nullptr) return std::nullopt;
    std::vector<std::string> names;
    for (const Table::attrData& attribute : *header) {
      if (!WritableName(attribute.name)) return std::nullopt;
      names.push_back(attribute.name);
    }
    subscript += "(";
    for (size_t n = 0; n < names.size(); ++n) subscript += (n == 0 ? "" : ", ") + names[n];
    subscript += ")";
  }
  return Rewritten{Applied(UnaryKeyword(frame.meaning), first->text, subscript),
                   first->changes + 1};
}

// union, minus and product, of this language or by another name, and an intersection written
// with minus.
std::optional<TextbookReader::Rewritten> TextbookReader::BinaryWritten(const Frame& frame) {
  std::string_view keyword = frame.keyword;
  const OperatorMeaning meaning = frame.meaning;
  const Value* first = ArgumentValue(frame, 0);
  const Value* second = ArgumentValue(frame, 1);
  if (frame.arguments.size() != 2 || first == nullptr || second == nullptr) return std::nullopt;
  const size_t changes = first->changes + second->changes + (keyword.empty() ? 1 : 0);
  if (meaning == OperatorMeaning::kIntersect) {
    return Rewritten{
        "minus(" + first->text + ", " + Applied("minus", first->text, second->text) + ")", changes};
  }
  if (keyword.empty()) {
    keyword = meaning == OperatorMeaning::kUnion   ? "union"
              : meaning == OperatorMeaning::kMinus ? "minus"
                                                   : "product";
  }
  return Rewritten{Applied(keyword, first->text, second->text), changes};
}

// select, project and rename, of this language or by another name, with the table first.
std::optional<TextbookReader::Rewritten> TextbookReader::AppliedWritten(const Frame& frame) {
  const std::vector<Argument>& arguments = frame.arguments;
  std::string_view keyword = frame.keyword;
  const OperatorMeaning meaning = frame.meaning;
  if (keyword.empty()) {
    if (meaning != OperatorMeaning::kProject && meaning != OperatorMeaning::kSelect &&
        meaning != OperatorMeaning::kRename) {
      return std::nullopt;
    }
    keyword = UnaryKeyword(meaning);
  }
  if (arguments.size() < 2) return std::nullopt;
  // Another name for this language's operator is a change of its own.
  const size_t renamed = frame.keyword.empty() ? 1 : 0;
  const Value* first = ArgumentValue(frame, 0);
  const Value* last = ArgumentValue(frame, arguments.size() - 1);
  // π(city, Member): the name of a table is the table, wherever it stands.
  if (first != nullptr && first->unknown && renamed == 1 && last != nullptr && last != first &&
      !last->unknown) {
    first = nullptr;
  }
  if (first != nullptr) {
    // The arguments after the table, as written.
    const std::string rest(Written({arguments[1].span.begin, arguments.back().span.end}));
    return Rewritten{Applied(keyword, first->text, rest), first->changes + renamed};
  }
  if (renamed == 1 && last != nullptr) {
    // σ(CONDITION, R), π(a, b, R), ρ(T(a, b), R): the subscript first, the table last.
    const std::string_view subscript =
        Written({arguments.front().span.begin, arguments[arguments.size() - 2].span.end});
    return Rewritten{Applied(keyword, last->text, subscript), last->changes + 1};
  }
  return std::nullopt;
}

}  // namespace other_notation
