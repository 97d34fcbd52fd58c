// Conditions written as on paper, read again as a student writes them: the tokens, the reading
// (with its own stack), the prefix form each slip is mended by.
#include "check/written_by_meaning.h"

#include <algorithm>
#include <cctype>

#include "query/operators.h"

namespace {

std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The comparison keyword `word` names: exactly, up to case, or by meaning; empty for none.
std::string ComparisonKeyword(std::string_view word) {
  const std::string upper = Upper(word);
  if (FindRelation(upper) != Relation::kNone) return upper;
  return std::string(ComparisonByMeaning(word));
}

// The comparison keyword a sign between two operands stands for; empty for none.
std::string_view SignKeyword(std::string_view sign) {
  if (sign == "=" || sign == "==") return "EQ";
  if (sign == "<>" || sign == "!=" || sign == "\xE2\x89\xA0") return "NEQ";
  if (sign == "<") return "LT";
  if (sign == "<=" || sign == "\xE2\x89\xA4") return "LTE";
  if (sign == ">") return "GT";
  if (sign == ">=" || sign == "\xE2\x89\xA5") return "GTE";
  return {};
}

bool IsConnectiveKeyword(std::string_view word) {
  return word == kAndKeyword || word == kOrKeyword || word == kNotKeyword;
}

// The signs of logic as on paper: ∧, ∨ and ¬.
constexpr std::string_view kLogicalAnd = "\xE2\x88\xA7";
constexpr std::string_view kLogicalOr = "\xE2\x88\xA8";
constexpr std::string_view kLogicalNot = "\xC2\xAC";

// The quotes other than the single quote that texts get typed in, which open and close a text as
// a student reads it: the double quote, the typographic ones, the low ones, guillemets.
constexpr std::string_view kOtherQuotes[] = {"\"",           "\xE2\x80\x98", "\xE2\x80\x99",
                                             "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9E",
                                             "\xE2\x80\x9A", "\xC2\xAB",     "\xC2\xBB"};

// The length of the other quote `text` starts with; 0 for none.
size_t OtherQuoteAt(std::string_view text) {
  for (std::string_view quote : kOtherQuotes) {
    if (text.starts_with(quote)) return quote.size();
  }
  return 0;
}

// An operand as the prefix form writes it: a text in other quotes ("Szeged", „Szeged”) in single
// ones, as the literal was meant.
std::string WrittenOperand(std::string_view operand) {
  const size_t open = OtherQuoteAt(operand);
  if (open == 0) return std::string(operand);
  for (std::string_view close : kOtherQuotes) {
    if (operand.size() >= open + close.size() && operand.ends_with(close)) {
      // Appended rather than "'" + text + "'": g++ 12 reads that sum at -O3 as copies that may
      // overlap, and warns.
      std::string quoted = "'";
      quoted.append(operand.substr(open, operand.size() - open - close.size()));
      quoted.push_back('\'');
      return quoted;
    }
  }
  return std::string(operand);
}

struct Token {
  enum class Kind : uint8_t {
    kName,
    kNumber,
    kText,
    kOpen,
    kClose,
    kComma,
    kSign,
    kAnd,
    kOr,
    kNot,  // ¬, which stands only before a condition
    kEnd
  };
  Kind kind;
  TextSpan span;  // in the condition's own offsets
};

bool IsNameByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || (c >= 0x80 && c != 0xE2);
}

// The condition cut into tokens; empty when a byte fits none of them (a double or typographic
// quote, a text literal that is never closed, a stray sign).
std::optional<std::vector<Token>> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  size_t i = 0;
  auto add = [&](Token::Kind kind, size_t length) {
    tokens.push_back({kind, {i, i + length}});
    i += length;
  };
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::string_view rest = text.substr(i);
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '(') {
      add(Token::Kind::kOpen, 1);
    } else if (c == ')') {
      add(Token::Kind::kClose, 1);
    } else if (c == ',') {
      add(Token::Kind::kComma, 1);
    } else if (c == '\'') {
      const size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      add(Token::Kind::kText, close + 1 - i);
    } else if (const size_t open = OtherQuoteAt(rest); open > 0) {
      // A text in other quotes, to the next quote of any kind but the single one; one holding a
      // single quote is no text this reading can write back.
      size_t close = i + open;
      while (close < text.size() && OtherQuoteAt(text.substr(close)) == 0) {
        if (text[close] == '\'') return std::nullopt;
        ++close;
      }
      if (close == text.size()) return std::nullopt;
      add(Token::Kind::kText, close + OtherQuoteAt(text.substr(close)) - i);
    } else if (rest.starts_with("&&")) {
      add(Token::Kind::kAnd, 2);
    } else if (rest.starts_with("||")) {
      add(Token::Kind::kOr, 2);
    } else if (rest.starts_with(kLogicalAnd)) {
      add(Token::Kind::kAnd, kLogicalAnd.size());
    } else if (rest.starts_with(kLogicalOr)) {
      add(Token::Kind::kOr, kLogicalOr.size());
    } else if (rest.starts_with(kLogicalNot)) {
      add(Token::Kind::kNot, kLogicalNot.size());
    } else if (rest.starts_with("==") || rest.starts_with("<>") || rest.starts_with("!=") ||
               rest.starts_with("<=") || rest.starts_with(">=")) {
      add(Token::Kind::kSign, 2);
    } else if (c == '=' || c == '<' || c == '>') {
      add(Token::Kind::kSign, 1);
    } else if (rest.starts_with("\xE2\x89\xA0") || rest.starts_with("\xE2\x89\xA4") ||
               rest.starts_with("\xE2\x89\xA5")) {
      add(Token::Kind::kSign, 3);
    } else if (std::isdigit(c) || ((c == '-' || c == '+') && i + 1 < text.size() &&
                                   std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      size_t end = i + 1;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // 4.5 and 12abc are no numbers a comparison reads as written.
      if (end < text.size() && IsNameByte(static_cast<unsigned char>(text[end]))) {
        return std::nullopt;
      }
      add(Token::Kind::kNumber, end - i);
    } else if (IsNameByte(c)) {
      size_t end = i;
      while (end < text.size() && IsNameByte(static_cast<unsigned char>(text[end]))) ++end;
      add(Token::Kind::kName, end - i);
    } else {
      return std::nullopt;
    }
  }
  tokens.push_back({Token::Kind::kEnd, {text.size(), text.size()}});
  return tokens;
}

// The condition as a student reads it.
struct Piece {
  enum class Kind : uint8_t {
    kChain,            // c1 OR c2 OR ...: `keyword`, `children`
    kNotBefore,        // NOT c
    kGroup,            // ( c )
    kLogic,            // AND(c1,c2), OR(c1,c2), NOT(c)
    kComparison,       // EQ(a,b)
    kSignComparison,   // EQ(a=b)
    kInfixComparison,  // a = b
  };
  Kind kind;
  TextSpan span = {};
  TextSpan op = {};          // the connective or sign
  std::string keyword = {};  // in this language: "OR", "NOT", "EQ", ...
  std::vector<size_t> children = {};
  TextSpan left = {}, right = {};  // comparisons: the operands
  bool mixed = false;              // kChain: an AND chain stands in an OR chain without parentheses
};

class StudentReading {
 public:
  // `deepest`: nesting past which the text is read as no condition.
  StudentReading(std::string_view text, std::vector<Token> tokens, int deepest)
      : text_(text), tokens_(std::move(tokens)), deepest_(deepest) {}

  // The root piece, when the whole text reads as a condition. The reading keeps its own stack of
  // the pieces it is inside, one frame each: no recursion on the text.
  std::optional<size_t> Read() {
    std::vector<Frame> frames;
    std::optional<size_t> value = Descend(frames, Goal::kOr, 0);
    while (value && !frames.empty()) value = Deliver(frames, *value);
    if (!value || Peek().kind != Token::Kind::kEnd) return std::nullopt;
    return value;
  }
  const Piece& At(size_t index) const { return pieces_[index]; }
  std::string_view Text(TextSpan span) const { return text_.substr(span.begin, span.size()); }

 private:
  using Kind = Token::Kind;
  const Token& Peek(size_t ahead = 0) const {
    return tokens_[std::min(next_ + ahead, tokens_.size() - 1)];
  }
  bool IsWord(const Token& token, std::string_view word) const {
    return token.kind == Kind::kName && Upper(Text(token.span)) == word;
  }
  // After a condition, AND and OR can only stand between two (`c1 OR (c2)` too); NOT, which
  // starts a condition, is the prefix form's keyword when "(" follows it.
  bool IsConnective(const Token& token, std::string_view keyword) const {
    if (keyword == kAndKeyword && token.kind == Kind::kAnd) return true;
    if (keyword == kOrKeyword && token.kind == Kind::kOr) return true;
    if (keyword == kNotKeyword && token.kind == Kind::kNot) return true;
    return IsWord(token, keyword) && (keyword != kNotKeyword || Peek(1).kind != Kind::kOpen);
  }
  size_t Add(Piece piece) {
    pieces_.push_back(std::move(piece));
    return pieces_.size() - 1;
  }
  bool Take(Kind kind) {
    if (Peek().kind != kind) return false;
    ++next_;
    return true;
  }

  // What is read next: an OR chain of AND chains of conditions, an AND chain, or one condition.
  enum class Goal : uint8_t { kOr, kAnd, kCondition };
  // A piece being read, waiting for its next part.
  struct Frame {
    enum class Kind : uint8_t {
      kOrChain,    // c1 OR c2 OR ...: `piece` once the first OR is seen
      kAndChain,   // c1 AND c2 AND ...
      kNotBefore,  // NOT c: `open` is the NOT
      kGroup,      // ( c ): `open` is the "("
      kLogic,      // AND(c1,c2), OR(c1,c2), NOT(c): `piece`
    };
    Kind kind;
    int depth;
    TextSpan open = {};
    Piece piece = {.kind = Piece::Kind::kChain};
    bool started = false;  // chains: the first connective is seen
  };

  // Reads toward `goal` at nesting `depth`, pushing a frame for every piece it enters, up to the
  // first comparison, whose piece it gives; nothing when the text reads as no condition there.
  std::optional<size_t> Descend(std::vector<Frame>& frames, Goal goal, int depth) {
    if (goal == Goal::kOr) frames.push_back({Frame::Kind::kOrChain, depth});
    if (goal != Goal::kCondition) frames.push_back({Frame::Kind::kAndChain, depth});
    for (;;) {
      if (depth > deepest_) return std::nullopt;
      const Token first = Peek();
      if (IsConnective(first, kNotKeyword)) {
        ++next_;
        frames.push_back({Frame::Kind::kNotBefore, depth++, first.span});
        continue;
      }
      if (first.kind == Kind::kOpen) {
        ++next_;
        frames.push_back({Frame::Kind::kGroup, depth++, first.span});
        frames.push_back({Frame::Kind::kOrChain, depth});
        frames.push_back({Frame::Kind::kAndChain, depth});
        continue;
      }
      if (first.kind != Kind::kName || Peek(1).kind != Kind::kOpen) return InfixComparison();
      // KEYWORD(...): AND and OR with two conditions, NOT with one, a comparison two operands.
      const std::string upper = Upper(Text(first.span));
      next_ += 2;  // the name and its "("
      if (!IsConnectiveKeyword(upper)) return Comparison(first);
      Frame logic{Frame::Kind::kLogic, depth++};
      logic.piece = {.kind = Piece::Kind::kLogic, .op = first.span, .keyword = upper};
      frames.push_back(std::move(logic));
      frames.push_back({Frame::Kind::kOrChain, depth});
      frames.push_back({Frame::Kind::kAndChain, depth});
    }
  }

  // Hands the piece `value` just read to the innermost frame: the piece that frame completes, or
  // the next comparison read for it; nothing when the text reads as no condition.
  std::optional<size_t> Deliver(std::vector<Frame>& frames, size_t value) {
    Frame& frame = frames.back();
    switch (frame.kind) {
      case Frame::Kind::kOrChain:
      case Frame::Kind::kAndChain: {
        // One chain per run of one connective.
        const bool isOr = frame.kind == Frame::Kind::kOrChain;
        const std::string_view keyword = isOr ? kOrKeyword : kAndKeyword;
        if (!frame.started) {
          if (!IsConnective(Peek(), keyword)) break;  // no chain: the piece stands alone
          frame.started = true;
          frame.piece.op = Peek().span;
          frame.piece.keyword = std::string(keyword);
        }
        frame.piece.children.push_back(value);
        if (IsConnective(Peek(), keyword)) {
          ++next_;
          return Descend(frames, isOr ? Goal::kAnd : Goal::kCondition, frame.depth);
        }
        Piece& chain = frame.piece;
        chain.span = {pieces_[chain.children.front()].span.begin,
                      pieces_[chain.children.back()].span.end};
        for (size_t child : chain.children) {
          if (pieces_[child].kind == Piece::Kind::kChain) chain.mixed = true;
        }
        value = Add(std::move(chain));
        break;
      }
      case Frame::Kind::kNotBefore:
        value = Add({.kind = Piece::Kind::kNotBefore,
                     .span = {frame.open.begin, pieces_[value].span.end},
                     .op = frame.open,
                     .keyword = std::string(kNotKeyword),
                     .children = {value}});
        break;
      case Frame::Kind::kGroup: {
        const Token close = Peek();
        if (!Take(Kind::kClose)) return std::nullopt;
        value = Add({.kind = Piece::Kind::kGroup,
                     .span = {frame.open.begin, close.span.end},
                     .children = {value}});
        break;
      }
      case Frame::Kind::kLogic: {
        Piece& piece = frame.piece;
        piece.children.push_back(value);
        if (piece.children.size() < (piece.keyword == kNotKeyword ? 1u : 2u)) {
          if (!Take(Kind::kComma)) return std::nullopt;
          return Descend(frames, Goal::kOr, frame.depth + 1);
        }
        const Token close = Peek();
        if (!Take(Kind::kClose)) return std::nullopt;
        piece.span = {piece.op.begin, close.span.end};
        value = Add(std::move(piece));
        break;
      }
    }
    frames.pop_back();
    return value;
  }

  // KEYWORD(a,b) after its "(", for a comparison keyword; EQ(a=b) too.
  std::optional<size_t> Comparison(const Token& name) {
    Piece piece{.kind = Piece::Kind::kComparison, .op = name.span};
    piece.keyword = ComparisonKeyword(Text(name.span));
    if (piece.keyword.empty()) return std::nullopt;
    std::optional<TextSpan> left = Operand();
    if (!left) return std::nullopt;
    piece.kind = Piece::Kind::kComparison;
    if (Peek().kind == Kind::kSign) {
      // EQ(a='x'): the sign stands where the comma goes; it must agree with the keyword, or be
      // the "=" of an assignment.
      const std::string_view sign = Text(Peek().span);
      if (SignKeyword(sign) != piece.keyword && sign != "=" && sign != "==") return std::nullopt;
      piece.kind = Piece::Kind::kSignComparison;
      piece.op = Peek().span;
      ++next_;
    } else if (!Take(Kind::kComma)) {
      return std::nullopt;
    }
    std::optional<TextSpan> right = Operand();
    if (!right) return std::nullopt;
    piece.left = *left;
    piece.right = *right;
    const Token close = Peek();
    if (!Take(Kind::kClose)) return std::nullopt;
    piece.span = {name.span.begin, close.span.end};
    return Add(std::move(piece));
  }

  // a = 'x', 5 < b, ...
  std::optional<size_t> InfixComparison() {
    std::optional<TextSpan> left = Operand();
    if (!left || Peek().kind != Kind::kSign) return std::nullopt;
    const Token sign = Peek();
    ++next_;
    std::optional<TextSpan> right = Operand();
    if (!right) return std::nullopt;
    return Add({.kind = Piece::Kind::kInfixComparison,
                .span = {left->begin, right->end},
                .op = sign.span,
                .keyword = std::string(SignKeyword(Text(sign.span))),
                .left = *left,
                .right = *right});
  }

  // An attribute's name, a number or a text literal; the words AND, OR and NOT are none.
  std::optional<TextSpan> Operand() {
    const Token token = Peek();
    if (token.kind == Kind::kName) {
      const std::string upper = Upper(Text(token.span));
      if (IsConnectiveKeyword(upper)) return std::nullopt;
    } else if (token.kind != Kind::kNumber && token.kind != Kind::kText) {
      return std::nullopt;
    }
    ++next_;
    return token.span;
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  int deepest_;
  size_t next_ = 0;
  std::vector<Piece> pieces_;
};

// The pieces in this language's prefix form, and the slips among them.
class PrefixWriter {
 public:
  PrefixWriter(const StudentReading& reading, size_t offset) : reading_(reading), offset_(offset) {}

  // The prefix form of a piece; empty when AND and OR are mixed without parentheses in it.
  std::string Prefix(size_t index) const {
    std::string text;
    return Write(index, text) ? text : std::string();
  }

  // The slips in the piece `index` and those within it, in reading order. A piece's `group` is
  // the outermost of the parentheses right around it, which its prefix form replaces too.
  void Collect(size_t index, std::vector<NotationSlip>& slips) const {
    std::vector<std::pair<size_t, std::optional<TextSpan>>> pending = {{index, std::nullopt}};
    while (!pending.empty()) {
      const auto [at, group] = pending.back();
      pending.pop_back();
      const Piece& piece = reading_.At(at);
      const TextSpan whole = group.value_or(piece.span);
      switch (piece.kind) {
        case Piece::Kind::kGroup:
          pending.emplace_back(piece.children.front(), whole);
          break;
        case Piece::Kind::kLogic:
          for (auto child = piece.children.rbegin(); child != piece.children.rend(); ++child) {
            pending.emplace_back(*child, std::nullopt);
          }
          break;
        case Piece::Kind::kComparison:
          break;
        case Piece::Kind::kChain:
        case Piece::Kind::kNotBefore:
          slips.push_back(Slip(NotationSlip::Kind::kInfixLogic, at, whole));
          slips.back().andOrMixed = slips.back().prefix.empty();
          break;
        case Piece::Kind::kInfixComparison:
          slips.push_back(Slip(NotationSlip::Kind::kInfixComparison, at, whole));
          break;
        case Piece::Kind::kSignComparison:
          slips.push_back(Slip(NotationSlip::Kind::kSignForComma, at, whole));
          break;
      }
    }
  }

 private:
  // One step of writing a prefix form: a piece to write, or text to append `times` times.
  struct WriteStep {
    size_t piece;
    std::string_view text = {};
    size_t times = 0;
  };

  // Appends the prefix form of a piece to `out`, in one pass (a chain of a hundred thousand ORs
  // is written in linear time) and with a stack of its own; false when AND and OR are mixed
  // without parentheses in it.
  bool Write(size_t index, std::string& out) const {
    std::vector<WriteStep> steps = {{index}};
    // Steps are taken from the back: each piece's are pushed last part first.
    auto text = [&](std::string_view part, size_t times = 1) {
      if (times > 0) steps.push_back({0, part, times});
    };
    while (!steps.empty()) {
      const WriteStep step = steps.back();
      steps.pop_back();
      if (step.times > 0) {
        for (size_t i = 0; i < step.times; ++i) out += step.text;
        continue;
      }
      const Piece& piece = reading_.At(step.piece);
      switch (piece.kind) {
        case Piece::Kind::kGroup:
          steps.push_back({piece.children.front()});
          break;
        case Piece::Kind::kChain: {
          if (piece.mixed) return false;
          // c1 OR c2 OR c3 is OR(c1,OR(c2,c3)).
          const size_t count = piece.children.size();
          text(")", count - 1);
          steps.push_back({piece.children.back()});
          for (size_t i = count - 1; i-- > 0;) {
            text(",");
            steps.push_back({piece.children[i]});
            text("(");
            text(piece.keyword);
          }
          break;
        }
        case Piece::Kind::kNotBefore:
        case Piece::Kind::kLogic:
          text(")");
          for (size_t i = piece.children.size(); i-- > 0;) {
            steps.push_back({piece.children[i]});
            if (i != 0) text(",");
          }
          text("(");
          text(piece.keyword);
          break;
        case Piece::Kind::kComparison:
        case Piece::Kind::kSignComparison:
        case Piece::Kind::kInfixComparison:
          out += piece.keyword + "(";
          out += WrittenOperand(reading_.Text(piece.left));
          out += ',';
          out += WrittenOperand(reading_.Text(piece.right));
          out += ')';
          break;
      }
    }
    return true;
  }
  TextSpan Shifted(TextSpan span) const { return {span.begin + offset_, span.end + offset_}; }
  NotationSlip Slip(NotationSlip::Kind kind, size_t index, TextSpan whole) const {
    const Piece& piece = reading_.At(index);
    return {.kind = kind,
            .place = Shifted(piece.op),
            .piece = Shifted(whole),
            .written = std::string(reading_.Text(piece.op)),
            .meant = piece.keyword,
            .prefix = Prefix(index)};
  }

  const StudentReading& reading_;
  size_t offset_;
};

// Whether the text has anything a condition written by meaning has: a sign, or a connective word
// that no "(" follows. Most conditions have neither, and are not read again.
bool MayHaveSlip(std::string_view text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '=' || c == '<' || c == '>' || c == '!' || c == '&' || c == '|' || c == '\xE2' ||
        text.substr(i).starts_with(kLogicalNot)) {
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) &&
        (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      size_t end = i;
      while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
      // A connective word after something that ends a condition or an operand (not at the start
      // of a condition, where the prefix form's keywords stand), or one that no "(" follows.
      const std::string word = Upper(text.substr(i, end - i));
      const size_t before = text.find_last_not_of(" \t", i == 0 ? std::string_view::npos : i - 1);
      const size_t after = text.find_first_not_of(" \t", end);
      if (IsConnectiveKeyword(word) && ((i > 0 && before != std::string_view::npos &&
                                         text[before] != '(' && text[before] != ',') ||
                                        (after != std::string_view::npos && text[after] != '('))) {
        return true;
      }
      i = end - 1;
    }
  }
  return false;
}

}  // namespace

std::vector<NotationSlip> NotationSlips(std::string_view condition, size_t offset, size_t longest,
                                        int deepest) {
  if (condition.size() > longest || !MayHaveSlip(condition)) return {};
  std::optional<std::vector<Token>> tokens = Tokens(condition);
  if (!tokens) return {};
  StudentReading reading(condition, std::move(*tokens), deepest);
  std::optional<size_t> root = reading.Read();
  if (!root) return {};
  std::vector<NotationSlip> slips;
  PrefixWriter(reading, offset).Collect(*root, slips);
  return slips;
}

namespace {

// The spellings a comparison keyword is written in by students who know another language, or
// write the relation out in words, with the case ignored and "_", "-" and spaces left out:
// GREATER_EQUAL is GREATEREQUAL. Only words of one clear meaning: IS is equality (there are no
// NULLs to test), but BETWEEN, LIKE or IN have no one keyword.
struct SpelledComparison {
  std::string_view written;
  std::string_view keyword;
};
constexpr SpelledComparison kSpelledComparisons[] = {
    {"=", "EQ"},
    {"==", "EQ"},
    {"EQUAL", "EQ"},
    {"EQUALS", "EQ"},
    {"EQUALTO", "EQ"},
    {"ISEQUAL", "EQ"},
    {"IS", "EQ"},
    {"!=", "NEQ"},
    {"<>", "NEQ"},
    {"\xE2\x89\xA0", "NEQ"},  // ≠
    {"NE", "NEQ"},
    {"NOTEQ", "NEQ"},
    {"NOTEQUAL", "NEQ"},
    {"NOTEQUALS", "NEQ"},
    {"NOTEQUALTO", "NEQ"},
    {"UNEQUAL", "NEQ"},
    {"ISNOT", "NEQ"},
    {"<", "LT"},
    {"LESS", "LT"},
    {"LESSTHAN", "LT"},
    {"SMALLER", "LT"},
    {"SMALLERTHAN", "LT"},
    {"<=", "LTE"},
    {"\xE2\x89\xA4", "LTE"},  // ≤
    {"LE", "LTE"},
    {"LEQ", "LTE"},
    {"LTEQ", "LTE"},
    {"LESSEQ", "LTE"},
    {"LESSEQUAL", "LTE"},
    {"LESSOREQUAL", "LTE"},
    {"LESSTHANOREQUAL", "LTE"},
    {"LESSTHANOREQUALTO", "LTE"},
    {">", "GT"},
    {"GREATER", "GT"},
    {"GREATERTHAN", "GT"},
    {"BIGGER", "GT"},
    {"BIGGERTHAN", "GT"},
    {"LARGER", "GT"},
    {"LARGERTHAN", "GT"},
    {">=", "GTE"},
    {"\xE2\x89\xA5", "GTE"},  // ≥
    {"GE", "GTE"},
    {"GEQ", "GTE"},
    {"GTEQ", "GTE"},
    {"GREATEREQ", "GTE"},
    {"GREATEREQUAL", "GTE"},
    {"GREATEROREQUAL", "GTE"},
    {"GREATERTHANOREQUAL", "GTE"},
    {"GREATERTHANOREQUALTO", "GTE"},
};

}  // namespace

std::string_view ComparisonByMeaning(std::string_view keyword) {
  // The separators of words are left out of words alone: "<-" is an arrow, not "<".
  const bool word = !keyword.empty() && std::isalpha(static_cast<unsigned char>(keyword[0]));
  std::string spelled;
  for (char c : keyword) {
    if (word && (c == '_' || c == '-' || c == ' ')) continue;
    spelled += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (const SpelledComparison& each : kSpelledComparisons) {
    if (each.written == spelled) return each.keyword;
  }
  return {};
}
