// A frame of the textbook reader, closed by its ")", written in this language: a group as its
// operand, an operator with a subscript in prefix form, an application of another name with its
// arguments in this language's order.
#include <string>

#include "check/textbook_reader.h"

namespace other_notation {

// The table expression a frame closed by its ")" (or the text's end) reads as.
std::optional<size_t> TextbookReader::Complete(const Frame& frame) {
  const std::vector<Argument>& arguments = frame.arguments;
  auto value = [&](size_t a) -> const Value* {
    return a < arguments.size() && arguments[a].value ? &values_[*arguments[a].value] : nullptr;
  };
  // The arguments from the `from`th on, as written.
  auto rest = [&](size_t from) {
    return std::string(Written({arguments[from].span.begin, arguments.back().span.end}));
  };
  std::string text;
  size_t changes = 0;
  const Value* first = value(0);
  switch (frame.kind) {
    case Frame::Kind::kTop:
      return std::nullopt;
    case Frame::Kind::kGroup:
      if (arguments.size() != 1 || first == nullptr) return std::nullopt;
      return Add(first->text, frame.span, first->changes, false);
    case Frame::Kind::kSubscripted: {
      if (arguments.size() != 1 || first == nullptr) return std::nullopt;
      const std::string_view keyword = frame.meaning == OperatorMeaning::kProject  ? "project"
                                       : frame.meaning == OperatorMeaning::kSelect ? "select"
                                                                                   : "rename";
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
      text = Applied(keyword, first->text, subscript);
      changes = first->changes + 1;
      break;
    }
    case Frame::Kind::kApplied: {
      std::string_view keyword = frame.keyword;
      const OperatorMeaning meaning = frame.meaning;
      const bool binary =
          keyword == "union" || keyword == "minus" || keyword == "product" ||
          meaning == OperatorMeaning::kUnion || meaning == OperatorMeaning::kMinus ||
          meaning == OperatorMeaning::kProduct || meaning == OperatorMeaning::kIntersect;
      if (binary) {
        const Value* second = value(1);
        if (arguments.size() != 2 || first == nullptr || second == nullptr) return std::nullopt;
        changes = first->changes + second->changes + (keyword.empty() ? 1 : 0);
        if (meaning == OperatorMeaning::kIntersect) {
          text =
              "minus(" + first->text + ", " + Applied("minus", first->text, second->text) + ")";
          break;
        }
        if (keyword.empty()) {
          keyword = meaning == OperatorMeaning::kUnion   ? "union"
                    : meaning == OperatorMeaning::kMinus ? "minus"
                                                         : "product";
        }
        text = Applied(keyword, first->text, second->text);
        break;
      }
      if (keyword.empty()) {
        if (meaning != OperatorMeaning::kProject && meaning != OperatorMeaning::kSelect &&
            meaning != OperatorMeaning::kRename) {
          return std::nullopt;
        }
        keyword = meaning == OperatorMeaning::kProject  ? "project"
                  : meaning == OperatorMeaning::kSelect ? "select"
                                                        : "rename";
      }
      if (arguments.size() < 2) return std::nullopt;
      // Another name for this language's operator is a change of its own.
      const size_t renamed = frame.keyword.empty() ? 1 : 0;
      const Value* last = value(arguments.size() - 1);
      // π(city, Member): the name of a table is the table, wherever it stands.
      if (first != nullptr && first->unknown && renamed == 1 && last != nullptr &&
          last != first && !last->unknown) {
        first = nullptr;
      }
      if (first != nullptr) {
        text = Applied(keyword, first->text, rest(1));
        changes = first->changes + renamed;
      } else if (renamed == 1 && last != nullptr) {
        // σ(CONDITION, R), π(a, b, R), ρ(T(a, b), R): the subscript first, the table last.
        text = Applied(
            keyword, last->text,
            Written({arguments.front().span.begin, arguments[arguments.size() - 2].span.end}));
        changes = last->changes + 1;
      } else {
        return std::nullopt;
      }
      break;
    }
  }
  if (text.size() > longest_) return std::nullopt;
  return Add(std::move(text), frame.span, changes);
}

}  // namespace other_notation
