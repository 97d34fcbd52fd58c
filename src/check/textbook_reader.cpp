// The reader of textbook notation: the text read piece by piece with a stack of the parentheses
// it is inside, operands delivered to their frames, and the entry points that read a query so.
#include "check/textbook_reader.h"

#include <algorithm>
#include <cctype>

#include "check/query_lexer.h"
#include "check/written_by_meaning.h"

namespace other_notation {
namespace {

// Whether the text has an operator of textbook notation with a subscript: "_" after a word, or a
// Greek letter of one. Most queries have neither, and are not read again.
bool MayHoldSubscript(std::string_view text) {
  return text.find('_') != std::string_view::npos ||
         text.find("\xCF\x80") != std::string_view::npos ||
         text.find("\xCF\x83") != std::string_view::npos ||
         text.find("\xCF\x81") != std::string_view::npos;
}

}  // namespace

std::optional<TextbookQuery> TextbookReader::Read() {
  frames_.push_back({.kind = Frame::Kind::kTop});
  size_t i = 0;
  for (;;) {
    while (i < text_.size() && text_[i] == ' ') ++i;
    Frame& frame = frames_.back();
    if (i == text_.size()) break;
    const TokenKind punctuation = PunctuationAt(i);
    if (frame.raw && punctuation != TokenKind::kComma && punctuation != TokenKind::kClose) {
      if (!SkipRaw(i)) return std::nullopt;
      continue;
    }
    if (punctuation == TokenKind::kComma) {
      if (frame.kind != Frame::Kind::kApplied || !EndArgument(frame, i)) return std::nullopt;
      frame.argumentBegin = ++i;
      continue;
    }
    if (punctuation == TokenKind::kClose) {
      if (frame.kind == Frame::Kind::kTop || frame.bare || !EndArgument(frame, i)) {
        return std::nullopt;
      }
      frame.span.end = static_cast<uint32_t>(++i);
      const std::optional<size_t> value = Complete(frame);
      frames_.pop_back();
      if (!value || !DeliverUp(*value)) return std::nullopt;
      continue;
    }
    if (!frame.ExpectsOperand()) {
      if (!ReadSign(frame, i)) return std::nullopt;
      continue;
    }
    if (!ReadOperand(frame, i)) return std::nullopt;
  }
  return Result();
}

// What the text read to its end reads as: the smallest piece that holds every change, written
// anew.
std::optional<TextbookQuery> TextbookReader::Result() {
  Frame& top = frames_.back();
  if (frames_.size() != 1 || !EndArgument(top, text_.size()) ||
      (withSubscript_ && subscripted_ == 0)) {
    return std::nullopt;
  }
  const std::optional<size_t> root =
      top.arguments.size() == 1 ? top.arguments[0].value : std::nullopt;
  if (!root || values_[*root].changes == 0) return std::nullopt;
  // The smallest piece that holds every change: the fix leaves the rest as written.
  const size_t changes = values_[*root].changes;
  size_t best = *root;
  for (size_t v = 0; v < values_.size(); ++v) {
    if (values_[v].changes == changes && values_[v].span.size() < values_[best].span.size()) {
      best = v;
    }
  }
  TextbookQuery query = std::move(first_);
  query.piece = values_[best].span;
  query.query = std::move(values_[best].text);
  if (!uncertain_.empty()) query.uncertain = std::move(uncertain_);
  return query;
}

size_t TextbookReader::Add(std::string text, TextSpan span, size_t changes, bool asWritten) {
  // A piece with no change is kept as written, spaces and all.
  if (changes == 0 && asWritten) text = std::string(text_.substr(span.begin, span.size()));
  values_.push_back({std::move(text), span, changes});
  return values_.size() - 1;
}

// Text that reads as no table expression: in an application's argument it is kept as written,
// anywhere else the reading gives up.
bool TextbookReader::GiveUpOrRaw(Frame& frame) {
  if (frame.kind != Frame::Kind::kApplied) return false;
  frame.raw = true;
  return true;
}

// Past one piece of an argument kept as written: a quoted text, a parenthesis with all it holds,
// or one byte.
bool TextbookReader::SkipRaw(size_t& i) const {
  if (text_[i] == '\'') {
    const size_t close = text_.find('\'', i + 1);
    if (close == std::string_view::npos) return false;
    i = close + 1;
  } else if (text_[i] == '(') {
    const std::optional<size_t> close = GroupEnd(i);
    if (!close) return false;
    i = *close + 1;
  } else {
    ++i;
  }
  return true;
}

// The ")" that closes the "(" at `open`, quotes respected: none past a quote that nothing
// closes, whose literal runs to the end.
std::optional<size_t> TextbookReader::GroupEnd(size_t open) const {
  int depth = 0;
  std::optional<size_t> close;
  QueryLexer(text_, QuoteReading::kRelalg).From(open).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kOpen) ++depth;
    if (token.kind == TokenKind::kClose && --depth == 0) close = token.span.begin;
    return !close;
  });
  return close;
}

// What the byte at `i` is to the lexer, read alone: a comma, a parenthesis, or neither. Only
// punctuation is asked of it, so a name or a literal that starts there is not read to its end.
TokenKind TextbookReader::PunctuationAt(size_t i) const {
  QueryToken token;
  QueryLexer(text_.substr(i, 1), QuoteReading::kRelalg).Next(token);
  return token.kind;
}

// Letters, digits and "_", of any alphabet.
bool TextbookReader::IsWord(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || byte == '_' || byte >= 0x80;
  });
}

// A byte of a name: not a space, a parenthesis, a comma, a quote, nor a sign of a set operator.
bool TextbookReader::IsNameByte(size_t i) const {
  const char c = text_[i];
  if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '\'') return false;
  const std::string_view rest = text_.substr(i);
  return std::none_of(std::begin(kInfixSigns), std::end(kInfixSigns),
                      [&](const auto& sign) { return rest.starts_with(sign.first); });
}

bool TextbookReader::Push(Frame frame) {
  if (frames_.size() > static_cast<size_t>(deepest_)) return false;
  frames_.push_back(std::move(frame));
  return true;
}

bool TextbookReader::EndArgument(Frame& frame, size_t end) {
  const TextSpan span(frame.argumentBegin, end);
  const std::string_view written = Trimmed(Written(span));
  const size_t lead = Written(span).find_first_not_of(' ');
  const TextSpan trimmed =
      written.empty() ? span : TextSpan(span.begin + lead, span.begin + lead + written.size());
  if (written.empty() || (!frame.raw && frame.sign)) return false;
  frame.arguments.push_back({trimmed, frame.raw ? std::nullopt : frame.chain});
  frame.chain.reset();
  frame.raw = false;
  return true;
}

// The operand `value` read in the innermost frame, which it completes when that frame is bare
// (and so on outwards).
bool TextbookReader::DeliverUp(size_t value) {
  while (frames_.back().bare) {
    Frame& frame = frames_.back();
    frame.arguments.push_back({values_[value].span, value});
    frame.span.end = values_[value].span.end;
    const std::optional<size_t> done = Complete(frame);
    frames_.pop_back();
    if (!done) return false;
    value = *done;
  }
  return Deliver(frames_.back(), value);
}

// The operand `value` read in `frame`: the chain's first, or the right one of its sign.
bool TextbookReader::Deliver(Frame& frame, size_t value) {
  if (!frame.ExpectsOperand()) return GiveUpOrRaw(frame);
  if (!frame.chain) {
    frame.chain = value;
    return true;
  }
  const Value& left = values_[*frame.chain];
  const Value& right = values_[value];
  std::string text;
  switch (*frame.sign) {
    case SetOperation::kUnion:
      text = Applied("union", left.text, right.text);
      break;
    case SetOperation::kMinus:
      text = Applied("minus", left.text, right.text);
      break;
    case SetOperation::kProduct:
      if (frame.star && !StarReadsAsProduct(Written(left.span), Written(right.span), table_)) {
        uncertain_ = std::string(kStarNote);
      }
      text = Applied("product", left.text, right.text);
      break;
    case SetOperation::kIntersect:
      text = "minus(" + left.text + ", " + Applied("minus", left.text, right.text) + ")";
      break;
    case SetOperation::kDivide:
    case SetOperation::kJoin:
      return false;
  }
  if (text.size() > longest_) return false;
  frame.chain =
      Add(std::move(text), {left.span.begin, right.span.end}, left.changes + right.changes + 1);
  frame.sign.reset();
  return true;
}

bool TextbookReader::ReadSign(Frame& frame, size_t& i) {
  InfixReader reader(text_, table_, i);
  const std::optional<InfixSign> sign = reader.Sign();
  if (!sign || sign->operation == SetOperation::kDivide || sign->operation == SetOperation::kJoin) {
    return GiveUpOrRaw(frame);
  }
  frame.sign = sign->operation;
  frame.star = Written(sign->span) == "*";
  i = reader.At();
  return true;
}

bool TextbookReader::ReadOperand(Frame& frame, size_t& i) {
  if (text_[i] == '(') {
    ++i;
    return Push({.kind = Frame::Kind::kGroup, .span = {i - 1, i}, .argumentBegin = i});
  }
  if (std::optional<bool> read = ReadSubscripted(i)) return *read;
  size_t end = i;
  while (end < text_.size() && IsNameByte(end)) ++end;
  const bool signAsName = end == i;
  if (signAsName) {
    // ∪(A, B): a sign of set theory written as a function's name.
    for (const auto& [sign, operation] : kInfixSigns) {
      if (text_.substr(i).starts_with(sign)) end = i + sign.size();
    }
  }
  const std::string_view name = text_.substr(i, end - i);
  if (end < text_.size() && text_[end] == '(' && !name.empty()) {
    const bool keyword = IsKeyword(name);
    const OperatorMeaning meaning = keyword ? OperatorMeaning::kNone : MeaningOfOperator(name);
    if (keyword || meaning != OperatorMeaning::kNone) {
      const size_t begin = i;
      i = end + 1;
      return Push({.kind = Frame::Kind::kApplied,
                   .meaning = meaning,
                   .keyword = keyword ? name : std::string_view(),
                   .span = {begin, i},
                   .argumentBegin = i});
    }
  } else if (!name.empty() && !signAsName && (table_(name) != nullptr || IsWord(name))) {
    // A word that names no table is kept too: the query written anew is then a note, and the
    // name's own finding says what it meant.
    const size_t value = Add(std::string(name), {i, end}, 0);
    values_[value].unknown = table_(name) == nullptr;
    i = end;
    return DeliverUp(value);
  }
  return GiveUpOrRaw(frame);
}

}  // namespace other_notation

std::optional<TextbookQuery> TextbookQueryOf(std::string_view text, const TableHeaderLookup& table,
                                             size_t longest, int deepest) {
  if (text.size() > longest || !other_notation::MayHoldSubscript(text)) return std::nullopt;
  return other_notation::TextbookReader(text, table, longest, deepest, true).Read();
}

std::optional<TextbookQuery> OtherNotationsOf(std::string_view text, const TableHeaderLookup& table,
                                              size_t longest, int deepest) {
  if (text.size() > longest) return std::nullopt;
  return other_notation::TextbookReader(text, table, longest, deepest, false).Read();
}
