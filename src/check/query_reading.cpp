/*
 * Checks a query's text in two separate passes over the same lexer. ScanText finds the quotes and
 * parentheses that do not pair; ReadGroups splits applications into arguments and holds them
 * against an expected role and count. Roles flow downward: the role of an argument becomes the
 * role of the application standing in it, and that role with the application's head decides what
 * its own arguments may be. ReadGroups gives up by itself on unbalanced parentheses or an unclosed
 * literal, so it does not need ScanText to run first.
 */
#include "check/query_reading.h"

#include "check/query_lexer.h"
#include "query/operators.h"

namespace query_reading {

Scan ScanText(std::string_view text) {
  Scan scan;
  std::vector<size_t> open;
  bool closedOnce = false;
  QueryLexer(text, QuoteReading::kWriter).ForEach([&](const QueryToken& token) {
    const size_t at = token.span.begin;
    // Tested before the switch, so the ")" that first brings the depth back to zero is not its own
    // text after. In "f(a))" the ")" at 4 becomes both textAfter and an unmatched close.
    if (closedOnce && scan.textAfter == npos && token.kind != TokenKind::kSpace) {
      scan.textAfter = at;
    }
    switch (token.kind) {
      case TokenKind::kLoneQuote:
        scan.closingOnly.push_back(at);
        break;
      case TokenKind::kUnclosedLiteral:
        scan.openingOnly.push_back(at);
        break;
      case TokenKind::kOpen:
        open.push_back(at);
        break;
      case TokenKind::kClose:
        if (open.empty()) {
          scan.unmatchedCloses.push_back(at);
        } else {
          open.pop_back();
          if (open.empty()) closedOnce = true;
        }
        break;
      default:
        break;
    }
    return true;
  });
  scan.unclosedOpens = std::move(open);
  return scan;
}

Role ArgumentRole(const Group& group, size_t index) {
  switch (group.role) {
    case Role::kExpression: {
      const OperatorInfo* info = FindOperator(group.head);
      // An unknown head makes no demand on its arguments, here and in ArgumentCounts.
      if (info == nullptr) return Role::kAny;
      if (index == 0) return Role::kExpression;
      switch (info->second) {
        case SecondArgument::kTable:
          // Holds for later indexes too: the third table of product(A,B,C) still reads as an
          // expression, so the group is miscounted but well formed, which the nesting mend
          // requires.
          return Role::kExpression;
        case SecondArgument::kCondition:
          return Role::kCondition;
        case SecondArgument::kList:
          return Role::kName;
        case SecondArgument::kTarget:
          return Role::kTarget;
      }
      return Role::kAny;
    }
    case Role::kCondition:
      if (group.head == kAndKeyword || group.head == kOrKeyword || group.head == kNotKeyword) {
        return Role::kCondition;
      }
      return FindRelation(group.head) != Relation::kNone ? Role::kOperand : Role::kAny;
    case Role::kTarget:
      return Role::kName;
    default:
      return Role::kAny;
  }
}

// How many arguments a group takes: [least, most].
std::pair<size_t, size_t> ArgumentCounts(const Group& group) {
  constexpr size_t kAnyNumber = static_cast<size_t>(-1);
  switch (group.role) {
    case Role::kExpression:
      if (const OperatorInfo* info = FindOperator(group.head)) {
        return info->second == SecondArgument::kList ? std::pair{size_t{2}, kAnyNumber}
                                                     : std::pair{size_t{2}, size_t{2}};
      }
      return {0, kAnyNumber};
    case Role::kCondition:
      if (group.head == kNotKeyword) return {1, 1};
      if (group.head == kAndKeyword || group.head == kOrKeyword ||
          FindRelation(group.head) != Relation::kNone) {
        return {2, 2};
      }
      return {0, kAnyNumber};
    case Role::kTarget:
      return {1, kAnyNumber};
    default:
      return {0, kAnyNumber};
  }
}

// Nothing and mixed content pass only as kAny, so the empty argument in "select(Film,)" spoils the
// reading.
bool Admits(Role role, Held held) {
  switch (role) {
    case Role::kExpression:
      return held == Held::kWord || held == Held::kApplication;
    case Role::kCondition:
    case Role::kTarget:
      return held == Held::kApplication;
    case Role::kOperand:
      return held == Held::kWord || held == Held::kLiteral;
    case Role::kName:
      return held == Held::kWord;
    case Role::kAny:
      return true;
  }
  return true;
}

Reading ReadGroups(std::string_view text) {
  Reading reading;
  struct Frame {
    // An index rather than a pointer, because reading.groups grows while frames are open.
    size_t group;  // npos for the whole query
    size_t index = 0;
    Held held = Held::kNothing;
    size_t begin = npos, end = npos;  // the argument's bytes, trimmed
  };
  std::vector<Frame> frames = {{npos}};
  auto roleOf = [&](const Frame& frame) {
    return frame.group == npos ? Role::kExpression
                               : ArgumentRole(reading.groups[frame.group], frame.index);
  };
  auto take = [&](Frame& frame, size_t from, size_t to, Held what) {
    if (frame.begin == npos) frame.begin = from;
    frame.end = to;
    if (frame.held == Held::kNothing) {
      frame.held = what;
    } else if (!(frame.held == Held::kWord && what == Held::kWord)) {
      frame.held = Held::kMixed;
    }
  };
  auto finishArgument = [&](Frame& frame) {
    if (!Admits(roleOf(frame), frame.held)) reading.wellFormed = false;
    // Counts commas plus one, so "f()" has one argument, which holds nothing.
    if (frame.group != npos) ++reading.groups[frame.group].arguments;
  };
  QueryLexer lexer(text, QuoteReading::kWriter);
  for (QueryToken token; lexer.Next(token);) {
    const size_t i = token.span.begin;
    Frame& frame = frames.back();
    if (token.kind == TokenKind::kSpace) continue;
    if (token.kind == TokenKind::kUnclosedLiteral) return {false, {}, {}};
    if (token.kind == TokenKind::kLiteral) {
      take(frame, i, token.span.end, Held::kLiteral);
      continue;
    }
    if (token.kind == TokenKind::kOpen) {
      const Role role = roleOf(frame);
      if (frame.held != Held::kWord || !(role == Role::kExpression || role == Role::kCondition ||
                                         role == Role::kTarget || role == Role::kAny)) {
        reading.wellFormed = false;
        // Groups still open keep close at npos here, so check wellFormed before using their spans.
        if (role != Role::kAny) return reading;
      }
      Group group;
      group.headBegin = frame.begin == npos ? i : frame.begin;
      group.open = i;
      // A view into `text`, which must outlive the Reading.
      group.head = frame.begin == npos ? std::string_view()
                                       : text.substr(frame.begin, frame.end - frame.begin);
      group.role = role;
      reading.groups.push_back(group);
      // Both writes to `frame` must precede the push_back below, which can reallocate frames and
      // leave the reference dangling.
      frame.held = Held::kApplication;
      frame.end = i + 1;  // extended to the ")" when it closes
      frames.push_back({reading.groups.size() - 1});
      continue;
    }
    if (token.kind == TokenKind::kClose || token.kind == TokenKind::kComma) {
      if (frames.size() == 1) return {false, {}, {}};
      finishArgument(frame);
      if (token.kind == TokenKind::kComma) {
        const size_t index = frame.index + 1;
        frame = Frame{frame.group, index};
        continue;
      }
      Group& group = reading.groups[frame.group];
      group.close = i;
      const auto [least, most] = ArgumentCounts(group);
      if (group.arguments < least || group.arguments > most) {
        // Added at the ")", so inner groups come before the ones around them, and wellFormed is
        // left alone.
        reading.miscounted.push_back(frame.group);
      }
      frames.pop_back();
      frames.back().end = i + 1;
      continue;
    }
    take(frame, i, token.span.end, Held::kWord);  // a name, a keyword, a stray or a lone quote
  }
  if (frames.size() != 1) return {false, {}, {}};
  // An empty query holds nothing and fails here; a bare table name passes.
  if (!Admits(Role::kExpression, frames.back().held)) reading.wellFormed = false;
  return reading;
}

}  // namespace query_reading
