// Notation: conditions written as on paper (infix AND, OR, NOT, signs between operands), read
// again as meant, and what relalg makes of them instead.
#include <algorithm>

#include "check/lint_families.h"
#include "check/written_by_meaning.h"
#include "query/operators.h"
#include "values/value.h"

namespace {

// A piece of query text for a message, in double quotes, shortened to `longest` bytes (at least
// a few words' worth) with "..." when it is longer.
std::string ShownPiece(std::string_view text, size_t longest) {
  longest = std::max<size_t>(longest, 16);
  std::string shown = "\"";
  if (text.size() + 2 <= longest) return shown.append(text).append("\"");
  size_t cut = longest - 5;
  // Not inside a character of several bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return shown.append(text.substr(0, cut)).append("...\"");
}

bool PrefixFormRuns(QueryLint& lint, const QueryNode& condition,
                    const std::vector<NotationSlip>& slips, const TableHeader& header) {
  std::string fixed;
  std::vector<TextSpan> pieces;  // the prefix forms, in `fixed`
  size_t at = condition.span.begin;
  for (const NotationSlip& slip : slips) {
    fixed += lint.tree.Text().substr(at, slip.piece.begin - at);
    pieces.emplace_back(fixed.size(), fixed.size() + slip.prefix.size());
    fixed += slip.prefix;
    at = slip.piece.end;
  }
  fixed += lint.tree.Text().substr(at, condition.span.end - at);
  if (!lint.CompilesAgainst(fixed, header)) return false;
  // Each prefix form must be read as the condition it is: not glued to a space that makes its
  // keyword another (NOT( EQ(a,1))), nor cut by what stands around it.
  const QueryTree tree = QueryTree::Condition(fixed);
  return std::all_of(pieces.begin(), pieces.end(), [&](TextSpan piece) {
    for (NodeId id = 0; id < tree.NodeCount(); ++id) {
      const QueryNode& node = tree.Node(id);
      size_t begin = node.span.begin, end = node.span.end;
      while (begin < end && fixed[begin] == ' ') ++begin;
      while (end > begin && fixed[end - 1] == ' ') --end;
      if (begin != piece.begin || end != piece.end) continue;
      const bool comparison =
          node.kind == NodeKind::kComparison && node.relation != Relation::kNone;
      return comparison || node.kind == NodeKind::kAnd || node.kind == NodeKind::kOr ||
             node.kind == NodeKind::kNot;
    }
    return false;
  });
}

std::string ReadingAt(const QueryLint& lint, NodeId root, size_t position, size_t room) {
  // The innermost piece of relalg's reading that holds the position.
  NodeId innermost = kNoNode;
  lint.tree.Walk(root, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (step.leaving) return false;
    const QueryNode& node = lint.tree.Node(step.node);
    if (position < node.span.begin || position >= node.span.end) return false;
    innermost = step.node;
    return true;
  });
  if (innermost == kNoNode) return "relalg reads it otherwise";
  const QueryNode& node = lint.tree.Node(innermost);
  if (node.kind == NodeKind::kBadCondition) return "relalg cannot read this condition";
  if (node.kind != NodeKind::kComparison) return "relalg ignores everything after the last \")\"";
  const ConditionDecision* decision = lint.Decision(innermost);
  const bool decided = decision != nullptr && decision->failure == FailureReason::kNone;
  // "relalg reads "PIECE" TAIL", the piece shortened to the room left.
  auto reads = [&](TextSpan piece, const std::string& tail) {
    const size_t fixed = std::string_view("relalg reads ").size() + tail.size();
    return "relalg reads " + ShownPiece(lint.Text(piece), room > fixed ? room - fixed : 0) + tail;
  };
  if (position < node.name.end) {
    return reads(node.name,
                 decided ? " as an unknown keyword: every row passes" : " as an unknown keyword");
  }
  if (position >= node.right.end) return "relalg ignores everything after the last \")\"";
  const TextSpan operand = position >= node.right.begin ? node.right : node.left;
  if (decided && (operand == node.right ? decision->rightColumn : decision->leftColumn) < 0) {
    if (decision->numeric) {
      return reads(operand, " as the number " + std::to_string(ReadInteger(lint.Text(operand))));
    }
    return reads(operand, " as one text literal");
  }
  return reads(operand, " as one operand");
}

}  // namespace

void LintNotationSlips(QueryLint& lint, const QueryNode& select, const NodeOutcome* table) {
  const QueryNode& condition = lint.tree.Node(select.second);
  const std::vector<NotationSlip> slips =
      ::NotationSlips(lint.Text(condition.span), condition.span.begin,
                      lint.tuning.longestReadByMeaning, lint.tuning.deepestNestingByMeaning);
  if (slips.empty()) return;
  // A fix is certain when the condition it leaves runs: with this slip's prefix form alone, or
  // else with every slip's, which the fix then writes together (the slip left alone could fail
  // on rows that the mended one lets through).
  const bool everyPrefix = std::none_of(
      slips.begin(), slips.end(), [](const NotationSlip& slip) { return slip.prefix.empty(); });
  const bool allRun =
      table != nullptr && everyPrefix && PrefixFormRuns(lint, condition, slips, table->header);
  for (const NotationSlip& slip : slips) {
    Extra extra;
    const bool aloneRuns = slips.size() == 1
                               ? allRun
                               : table != nullptr && !slip.prefix.empty() &&
                                     PrefixFormRuns(lint, condition, {slip}, table->header);
    if (aloneRuns || allRun) {
      extra.fixes.push_back(QueryFix(slip.piece, slip.prefix));
      for (const NotationSlip& other : slips) {
        if (!aloneRuns && &other != &slip) {
          extra.fixes.push_back(QueryFix(other.piece, other.prefix));
        }
      }
    } else if (slip.andOrMixed) {
      extra.notes.push_back(
          "AND and OR stand side by side without parentheses: nest them as meant, as "
          "OR(c1,AND(c2,c3)) or AND(OR(c1,c2),c3)");
    } else if (!slip.prefix.empty() && slip.prefix.size() <= 200) {
      extra.notes.push_back("in prefix form it is " + slip.prefix);
    }
    FindingId id = FindingId::kInfixLogic;
    std::vector<std::string> args = {slip.meant, slip.written};
    if (slip.kind == NotationSlip::Kind::kInfixLogic) {
      args = {slip.written,
              slip.meant == kNotKeyword ? "before a condition" : "between two conditions",
              slip.meant};
    } else {
      id = slip.kind == NotationSlip::Kind::kInfixComparison ? FindingId::kInfixComparison
                                                             : FindingId::kSignForComma;
    }
    // What relalg makes of it ends the first line, in what is left of its 120 characters.
    args.emplace_back();
    const size_t head = FillTemplate(RuleOf(id).message, args).size();
    args.back() = ReadingAt(lint, select.second, slip.place.begin, head < 120 ? 120 - head : 0);
    const size_t added = lint.Report(id, slip.place, std::move(args), std::move(extra));
    if (added != Finding::kRootCause) lint.slipFindings.emplace_back(added, slip.piece);
  }
}

void FoldUnderSlips(QueryLint& lint) {
  for (const auto& [cause, piece] : lint.slipFindings) {
    for (size_t i = cause + 1; i < lint.findings.size(); ++i) {
      Finding& finding = lint.findings[i];
      if (finding.line != 1 || finding.followsFrom != Finding::kRootCause) continue;
      const size_t begin = finding.column - 1, end = begin + finding.length;
      if (begin < piece.end && piece.begin < end) finding.followsFrom = cause;
    }
  }
}

void LintInfixOperations(QueryLint& lint, TextSpan piece) {
  if (piece.size() > lint.tuning.longestRewritten) return;
  const std::string_view text = lint.Text(piece);
  std::optional<InfixOperation> infix = InfixOperationOf(
      text, [&](std::string_view name) { return lint.LoadedTable(name); },
      [&](std::string_view condition, const TableHeader& header) {
        return lint.CompilesAgainst(condition, header);
      });
  if (!infix) return;
  // In the query line's offsets.
  const TextSpan place(piece.begin + infix->place.begin, piece.begin + infix->place.end);
  const TextSpan chain(piece.begin + infix->piece.begin, piece.begin + infix->piece.end);
  Extra extra;
  bool provenOverHeaders = false;
  bool offered = false;
  if (!infix->prefix.empty()) {
    std::string mended(lint.tree.Text());
    mended.replace(chain.begin, chain.size(), infix->prefix);
    offered = lint.OfferIfRuns(mended, QueryFix(chain, infix->prefix), extra, provenOverHeaders);
  }
  // Another operator of other notations inside an operand: both written anew at once.
  if (!offered) OfferEveryNotationMended(lint, piece, place, extra, provenOverHeaders);
  extra.notes = std::move(infix->notes);
  const size_t added = lint.Report(FindingId::kInfixSetOperator, place,
                                   {infix->written, infix->form}, std::move(extra));
  if (added == Finding::kRootCause) return;
  lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  lint.slipFindings.emplace_back(added, chain);
}

bool OfferEveryNotationMended(QueryLint& lint, TextSpan piece, TextSpan slip, Extra& extra,
                              bool& provenOverHeaders) {
  if (!lint.failure || piece.size() > lint.tuning.longestRewritten) return false;
  std::optional<TextbookQuery> whole = OtherNotationsOf(
      lint.Text(piece), [&](std::string_view name) { return lint.LoadedTable(name); },
      lint.tuning.longestRewritten, lint.tuning.deepestNestingByMeaning);
  if (!whole || !whole->uncertain.empty()) return false;
  const TextSpan mended(piece.begin + whole->piece.begin, piece.begin + whole->piece.end);
  if (slip.begin < mended.begin || mended.end < slip.end) return false;
  // Offered once, by the first finding it mends: two findings' fixes never overlap.
  for (const Finding& finding : lint.findings) {
    for (const Fix& fix : finding.fixes) {
      const size_t begin = fix.column - 1;
      if (fix.line == 1 && begin < mended.end && mended.begin < begin + fix.length) return false;
    }
  }
  std::string line(lint.tree.Text());
  line.replace(mended.begin, mended.size(), whole->query);
  return lint.OfferIfRuns(line, QueryFix(mended, whole->query), extra, provenOverHeaders);
}

void LintTextbookNotation(QueryLint& lint, TextSpan piece) {
  // A query that runs holds no operator of textbook notation where relalg reads it.
  if (!lint.failure || piece.size() > lint.tuning.longestRewritten) return;
  // Inside a piece already read so.
  for (const auto& [finding, slip] : lint.slipFindings) {
    if (lint.findings[finding].rule == FindingId::kTextbookNotation && slip.begin <= piece.begin &&
        piece.end <= slip.end) {
      return;
    }
  }
  const std::string_view text = lint.Text(piece);
  std::optional<TextbookQuery> textbook = TextbookQueryOf(
      text, [&](std::string_view name) { return lint.LoadedTable(name); },
      lint.tuning.longestRewritten, lint.tuning.deepestNestingByMeaning);
  if (!textbook) return;
  const TextSpan place(piece.begin + textbook->place.begin, piece.begin + textbook->place.end);
  const TextSpan mended(piece.begin + textbook->piece.begin, piece.begin + textbook->piece.end);
  Extra extra;
  bool provenOverHeaders = false;
  const bool certain = textbook->uncertain.empty();
  if (certain) {
    std::string line(lint.tree.Text());
    line.replace(mended.begin, mended.size(), textbook->query);
    lint.OfferIfRuns(line, QueryFix(mended, textbook->query), extra, provenOverHeaders);
  } else {
    extra.notes.push_back(std::move(textbook->uncertain));
  }
  if (extra.fixes.empty() && textbook->query.size() <= 200) {
    extra.notes.push_back((certain ? "in this language it is " : "read as the product, it is ") +
                          textbook->query);
  }
  // The first line keeps to its 120 characters: the operator's form without its subscript, then
  // the operator as written shortened, when the whole would not fit.
  std::vector<std::string> args = {Quoted(textbook->written), textbook->form};
  auto length = [&] {
    return FillTemplate(RuleOf(FindingId::kTextbookNotation).message, args).size();
  };
  if (length() > 120) args[1] = textbook->generalForm;
  if (length() > 120) args[0] = ShownPiece(textbook->written, 120 - (length() - args[0].size()));
  const size_t added =
      lint.Report(FindingId::kTextbookNotation, place, std::move(args), std::move(extra));
  if (added == Finding::kRootCause) return;
  lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  lint.slipFindings.emplace_back(added, mended);
}

// Whether `text` reads as a table: a loaded table's name, or an application of one of the six
// operators.
bool ReadsAsTable(const QueryLint& lint, std::string_view text) {
  if (lint.LoadedTable(text) != nullptr) return true;
  const size_t open = text.find('(');
  return open != std::string_view::npos && text.back() == ')' &&
         std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), text.substr(0, open)) !=
             kOperatorKeywords.end();
}

namespace {

// Whether `text` is NAME(...) with a name that is no operator, no table and no condition
// keyword: a rename target.
bool ReadsAsTarget(const QueryLint& lint, std::string_view text) {
  const size_t open = text.find('(');
  if (open == 0 || open == std::string_view::npos || text.back() != ')') return false;
  const std::string_view name = text.substr(0, open);
  return lint.LoadedTable(name) == nullptr &&
         std::find(kOperatorKeywords.begin(), kOperatorKeywords.end(), name) ==
             kOperatorKeywords.end() &&
         MeaningOfOperator(name) == OperatorMeaning::kNone;
}

// Whether `text` is KEYWORD(...) with a condition keyword.
bool ReadsAsCondition(std::string_view text) {
  const size_t open = text.find('(');
  return open != std::string_view::npos && text.back() == ')' &&
         std::find(kConditionKeywords.begin(), kConditionKeywords.end(), text.substr(0, open)) !=
             kConditionKeywords.end();
}

}  // namespace

void LintSwappedArguments(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  if (node.first == kNoNode || node.second == kNoNode) return;
  const TextSpan firstSpan = lint.tree.Node(node.first).span;
  const TextSpan secondSpan = lint.tree.Node(node.second).span;
  if (secondSpan.end < firstSpan.begin ||
      secondSpan.end - firstSpan.begin > lint.tuning.longestRewritten) {
    return;
  }
  const std::string_view first = TrimSpaceLike(lint.Text(firstSpan));
  const std::string_view second = TrimSpaceLike(lint.Text(secondSpan));
  if (first.empty() || second.empty() || !ReadsAsTable(lint, second)) return;
  const bool rename = node.kind == NodeKind::kRename;
  if (rename ? !ReadsAsTarget(lint, first) : !ReadsAsCondition(first)) return;
  // The table first, then what was written before it, spaces as they stand around them.
  const TextSpan arguments(firstSpan.begin, secondSpan.end);
  const std::string_view written = lint.Text(arguments);
  const size_t lead = written.find(first),
               trail = written.size() - written.rfind(second) - second.size();
  const std::string swapped = std::string(written.substr(0, lead)) + std::string(second) + ", " +
                              std::string(first) +
                              std::string(written.substr(written.size() - trail));
  Extra extra;
  bool provenOverHeaders = false;
  std::string mended(lint.tree.Text());
  mended.replace(arguments.begin, arguments.size(), swapped);
  lint.OfferIfRuns(mended, QueryFix(arguments, swapped), extra, provenOverHeaders);
  const std::string_view keyword = rename ? "rename" : "select";
  const size_t added = lint.Report(
      FindingId::kArgumentsSwapped, arguments,
      {std::string(keyword), rename ? "rename(TABLE, NEWNAME(NAMES))" : "select(TABLE, CONDITION)"},
      std::move(extra));
  if (added == Finding::kRootCause) return;
  lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
  lint.slipFindings.emplace_back(added, arguments);
}
