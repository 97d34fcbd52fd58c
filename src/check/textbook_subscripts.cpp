// The operators of textbook notation with their subscripts (π_title, σ_year>1970, ρ_P(a, b)):
// where one stands, where its operand begins, and its subscript written in this language.
#include <string>

#include "check/query_lexer.h"
#include "check/textbook_reader.h"
#include "check/written_by_meaning.h"

namespace other_notation {
namespace {

// The names of a projection's subscript ("name,rating") as a list of this language: "name, rating";
// nothing when a name is empty or could not be read back as itself.
std::optional<std::string> NamesWritten(std::string_view subscript) {
  std::string names;
  size_t at = 0;
  for (;;) {
    const size_t comma = subscript.find(',', at);
    const std::string_view name = Trimmed(subscript.substr(at, comma - at));
    if (name.empty() || name.find_first_of("()'") != std::string_view::npos) return std::nullopt;
    names += (names.empty() ? "" : ", ") + std::string(name);
    if (comma == std::string_view::npos) return names;
    at = comma + 1;
  }
}

// A selection's subscript written in this language: the conditions written as on paper in their
// prefix form, the rest as it stands; nothing when a slip has no certain prefix form.
std::optional<std::string> ConditionWritten(std::string_view subscript, size_t longest,
                                            int deepest) {
  std::string written;
  size_t at = 0;
  for (const NotationSlip& slip : NotationSlips(subscript, 0, longest, deepest)) {
    if (slip.prefix.empty()) return std::nullopt;
    written += subscript.substr(at, slip.piece.begin - at);
    written += slip.prefix;
    at = slip.piece.end;
  }
  written += subscript.substr(at);
  return written;
}

}  // namespace

// π, σ or ρ with a subscript at `i` (π_title, σ_year>1970, π city, ρ_P(a, b)), read up to the
// "(" of its operand, which is the first parenthesis after it that no "(" follows: a frame
// for its operand, and true. False when its subscript cannot be written in this language;
// nothing when no such operator stands there.
std::optional<bool> TextbookReader::ReadSubscripted(size_t& i) {
  const std::string_view rest = text_.substr(i);
  // A table named pi_data is that table.
  size_t nameEnd = i;
  while (nameEnd < text_.size() && IsNameByte(nameEnd)) ++nameEnd;
  if (table_(text_.substr(i, nameEnd - i)) != nullptr) return std::nullopt;
  size_t start = 0;
  const OperatorMeaning meaning = HeadAt(i, start);
  if (meaning == OperatorMeaning::kNone) return std::nullopt;
  const std::optional<size_t> found = OperandOpen(i + start);
  if (!found) return std::nullopt;
  size_t operand = *found - i;
  // π_title σ_year>1970(Film): the next operator of textbook notation ends the subscript and
  // is the operand, with no parentheses around it.
  const size_t inner = NextHead(rest.substr(0, operand), start);
  const bool bare = inner != std::string_view::npos;
  if (bare) operand = inner;
  std::string_view subscript = Trimmed(rest.substr(start, operand - start));
  if (subscript.size() >= 2 && subscript.front() == '{' && subscript.back() == '}') {
    subscript = Trimmed(subscript.substr(1, subscript.size() - 2));
  }
  if (subscript.empty()) return false;
  std::string form;
  std::optional<std::string> written = SubscriptWritten(meaning, subscript, form);
  if (!written) return false;
  if (subscripted_++ == 0) {
    const std::string_view head = Trimmed(rest.substr(0, operand));
    first_.place = TextSpan(i, i + head.size());
    first_.written = std::string(head);
    first_.form = std::move(form);
    first_.generalForm = meaning == OperatorMeaning::kProject  ? "project(TABLE, NAMES)"
                         : meaning == OperatorMeaning::kSelect ? "select(TABLE, CONDITION)"
                                                               : "rename(TABLE, NEWNAME(NAMES))";
  }
  const size_t begin = i;
  i += bare ? operand : operand + 1;
  return Push({.kind = Frame::Kind::kSubscripted,
               .meaning = meaning,
               .subscript = std::move(*written),
               .span = {begin, i},
               .argumentBegin = i,
               .bare = bare});
}

// The operator of textbook notation at byte `i`, with `start` set to where its subscript begins
// (after "_", or after the spaces that follow a Greek letter); kNone for none.
OperatorMeaning TextbookReader::HeadAt(size_t i, size_t& start) const {
  static constexpr std::pair<std::string_view, OperatorMeaning> kHeads[] = {
      {"\xCF\x80", OperatorMeaning::kProject}, {"\xCF\x83", OperatorMeaning::kSelect},
      {"\xCF\x81", OperatorMeaning::kRename},  {"pi", OperatorMeaning::kProject},
      {"sigma", OperatorMeaning::kSelect},     {"rho", OperatorMeaning::kRename},
  };
  const std::string_view rest = text_.substr(i);
  for (const auto& [head, means] : kHeads) {
    const bool greek = head.front() == '\xCF';
    if (rest.size() <= head.size() || Upper(rest.substr(0, head.size())) != Upper(head)) continue;
    if (rest[head.size()] == '_') {
      start = head.size() + 1;
      return means;
    }
    if (greek && rest[head.size()] == ' ') {
      // π city (Member): the subscript after a space, where π (city, Member) is an application.
      start = rest.find_first_not_of(' ', head.size());
      const bool applied =
          start == std::string_view::npos || PunctuationAt(i + start) == TokenKind::kOpen;
      return applied ? OperatorMeaning::kNone : means;
    }
  }
  return OperatorMeaning::kNone;
}

// A subscript in this language, and in `form` the operator written with it: the names of a
// projection as a list, a selection's condition in prefix form, a rename's target. Nothing when
// it cannot be written so.
std::optional<std::string> TextbookReader::SubscriptWritten(OperatorMeaning meaning,
                                                            std::string_view subscript,
                                                            std::string& form) const {
  std::optional<std::string> written;
  if (meaning == OperatorMeaning::kProject) {
    written = NamesWritten(subscript);
    if (written) form = "project(TABLE, " + *written + ")";
  } else if (meaning == OperatorMeaning::kSelect) {
    written = ConditionWritten(subscript, longest_, deepest_);
    if (written) form = "select(TABLE, " + *written + ")";
  } else if (StartsAsTarget(subscript, table_)) {
    written = std::string(subscript);
    form = "rename(TABLE, " + *written + ")";
  } else if (IsWord(subscript) && table_(subscript) == nullptr) {
    // ρ_M(Member): the table renamed alone, its attributes keeping their names, which the
    // operand's header gives when the operand is a table.
    written = std::string(subscript);
    form = "rename(TABLE, " + *written + "(NAMES))";
  }
  return written;
}

// The "(" of a subscripted operator's operand, read from `from` in the subscript: the first
// parenthesis, past every one of the subscript (EQ(a,1), P(a, b)), that no "(" follows.
// Nothing at a ")" that closes what the subscript did not open, or at a quote nothing closes.
std::optional<size_t> TextbookReader::OperandOpen(size_t from) const {
  QueryLexer tokens(text_, QuoteReading::kRelalg);
  tokens.From(from);
  for (QueryToken token; tokens.Next(token);) {
    if (token.kind == TokenKind::kClose || token.kind == TokenKind::kUnclosedLiteral) break;
    if (token.kind != TokenKind::kOpen) continue;
    const std::optional<size_t> close = GroupEnd(token.span.begin);
    if (!close) break;
    const size_t next = text_.find_first_not_of(' ', *close + 1);
    if (next == std::string_view::npos || PunctuationAt(next) != TokenKind::kOpen) {
      return token.span.begin;
    }
    tokens.From(*close + 1);
  }
  return std::nullopt;
}

// Where an operator of textbook notation with its subscript starts in `text` after `from`,
// after a space and outside quotes and parentheses; npos for none.
size_t TextbookReader::NextHead(std::string_view text, size_t from) {
  int depth = 0;
  size_t head = std::string_view::npos;
  QueryLexer(text, QuoteReading::kRelalg).From(from).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kUnclosedLiteral) return false;
    if (token.kind == TokenKind::kOpen) ++depth;
    if (token.kind == TokenKind::kClose) --depth;
    const size_t at = token.span.begin;
    if (depth == 0 && at > from && text[at - 1] == ' ' && StartsWithHead(text.substr(at))) {
      head = at;
    }
    return head == std::string_view::npos;
  });
  return head;
}

// Whether `text` starts with π, σ or ρ before a subscript, or pi_, sigma_, rho_.
bool TextbookReader::StartsWithHead(std::string_view text) {
  for (std::string_view head : {"\xCF\x80", "\xCF\x83", "\xCF\x81"}) {
    if (text.starts_with(head) && text.size() > 2 && (text[2] == '_' || text[2] == ' ')) {
      return true;
    }
  }
  for (std::string_view head : {"pi_", "sigma_", "rho_"}) {
    if (text.size() > head.size() && Upper(text.substr(0, head.size())) == Upper(head)) {
      return true;
    }
  }
  return false;
}

}  // namespace other_notation
