// The reader of queries written with the operators of textbook notation, and of other names of
// operators and set operators between operands written together: internal to check/, behind
// TextbookQueryOf and OtherNotationsOf of written_by_meaning.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/other_notations.h"
#include "check/query_lexer.h"
#include "check/written_by_meaning.h"

namespace other_notation {

// A query written with the operators of textbook notation, read whole and written in this
// language. Operands are tables, parenthesised queries, applications of this language's operators
// (their lists, targets and conditions kept as written) or of other names for them, and chains of
// set operators between operands; each operator of textbook notation takes its subscript and one
// parenthesised operand. The reading keeps a stack of the parentheses it is inside, one frame
// each: no recursion on the text.
class TextbookReader {
 public:
  TextbookReader(std::string_view text, const TableHeaderLookup& table, size_t longest, int deepest,
                 bool withSubscript)
      : text_(text),
        table_(table),
        longest_(longest),
        deepest_(deepest),
        withSubscript_(withSubscript) {}

  std::optional<TextbookQuery> Read();

 private:
  // A table expression read: as this language writes it, where it stands, and how many
  // operators of other notations it holds.
  struct Value {
    std::string text;
    TextSpan span;
    size_t changes;
    bool unknown = false;  // a name of no loaded table: a misspelt table, or an attribute
  };
  struct Argument {
    TextSpan span;
    std::optional<size_t> value;  // when the argument reads as a table expression
  };
  struct Frame {
    enum class Kind : uint8_t { kTop, kGroup, kSubscripted, kApplied } kind;
    OperatorMeaning meaning = OperatorMeaning::kNone;  // kSubscripted; kApplied by another name
    std::string_view keyword = {};                     // kApplied: this language's keyword
    std::string subscript = {};                        // kSubscripted, in this language
    TextSpan span = {};
    std::vector<Argument> arguments = {};
    // The argument being read: a chain of operands, the sign that waits for its right operand,
    // or text that reads as no table expression (a list, a target, a condition).
    size_t argumentBegin = 0;
    std::optional<size_t> chain = {};
    std::optional<SetOperation> sign = {};
    bool star = false;  // the sign is "*"
    bool raw = false;
    // kSubscripted: the operand is the next operator of textbook notation, in no parentheses of
    // its own (π_title σ_year>1970(Film)), and the frame ends with it.
    bool bare = false;
    bool ExpectsOperand() const { return !chain || sign; }
  };
  // A frame's table expression in this language, and how many operators it writes anew.
  struct Rewritten {
    std::string text;
    size_t changes = 0;
  };

  // The reading of the text, one piece at a time (textbook_reader.cpp).
  std::optional<TextbookQuery> Result();
  size_t Add(std::string text, TextSpan span, size_t changes, bool asWritten = true);
  std::string_view Written(TextSpan span) const { return text_.substr(span.begin, span.size()); }
  bool GiveUpOrRaw(Frame& frame);
  bool SkipRaw(size_t& i) const;
  std::optional<size_t> GroupEnd(size_t open) const;
  TokenKind PunctuationAt(size_t i) const;
  static bool IsWord(std::string_view name);
  bool IsNameByte(size_t i) const;
  bool Push(Frame frame);
  bool EndArgument(Frame& frame, size_t end);
  bool DeliverUp(size_t value);
  bool Deliver(Frame& frame, size_t value);
  bool ReadSign(Frame& frame, size_t& i);
  bool ReadOperand(Frame& frame, size_t& i);

  // Operators with a subscript (textbook_subscripts.cpp).
  std::optional<bool> ReadSubscripted(size_t& i);
  OperatorMeaning HeadAt(size_t i, size_t& start) const;
  std::optional<std::string> SubscriptWritten(OperatorMeaning meaning, std::string_view subscript,
                                              std::string& form) const;
  std::optional<size_t> OperandOpen(size_t from) const;
  static size_t NextHead(std::string_view text, size_t from);
  static bool StartsWithHead(std::string_view text);

  // A closed frame written in this language (textbook_writing.cpp).
  std::optional<size_t> Complete(const Frame& frame);
  const Value* ArgumentValue(const Frame& frame, size_t a) const;
  std::optional<Rewritten> SubscriptedWritten(const Frame& frame);
  std::optional<Rewritten> BinaryWritten(const Frame& frame);
  std::optional<Rewritten> AppliedWritten(const Frame& frame);

  std::string_view text_;
  const TableHeaderLookup& table_;
  size_t longest_;
  int deepest_;
  std::vector<Frame> frames_;
  std::vector<Value> values_;
  bool withSubscript_;
  std::string uncertain_;  // why no reading is certain
  size_t subscripted_ = 0;
  TextbookQuery first_;
};

}  // namespace other_notation
