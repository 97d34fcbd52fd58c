// Conditions and comparisons: keywords, operands that name no attribute, kinds that differ,
// conditions relalg cannot read.
#include <algorithm>
#include <cctype>
#include <optional>

#include "check/lint_families.h"
#include "check/query_lexer.h"
#include "check/written_by_meaning.h"
#include "query/operators.h"

namespace {

// What a comparison of a value with itself gives: equal to itself, so EQ, LTE and GTE hold for
// every row and NEQ, LT and GT for none.
std::string_view RowsASelfComparisonHoldsFor(Relation relation) {
  switch (relation) {
    case Relation::kEq:
    case Relation::kLte:
    case Relation::kGte:
      return "every row";
    case Relation::kNeq:
    case Relation::kLt:
    case Relation::kGt:
    case Relation::kNone:
      return "no row";
  }
  return "no row";
}

// The white space between the two operands of KEYWORD(a b), written where the comma goes: the
// comparison's body is exactly an operand (a name, a number, a text in quotes), a run of spaces
// and another operand. Nothing for any other body: GT(year 19 70) has no one place for it.
std::optional<TextSpan> SpaceForComma(const QueryLint& lint, const QueryNode& node) {
  if (node.span.size() > lint.tuning.longestRewritten) return std::nullopt;
  std::vector<QueryToken> body;
  bool readable = true;
  lint.tokens.Of({node.name.end, node.span.end}, QuoteReading::kWriter)
      .ForEach([&](const QueryToken& token) {
        readable = body.size() < 6 && token.kind != TokenKind::kUnclosedLiteral &&
                   token.kind != TokenKind::kLoneQuote && token.kind != TokenKind::kStray;
        body.push_back(token);
        return readable;
      });
  auto operand = [&](size_t k) {
    return body[k].kind == TokenKind::kName || body[k].kind == TokenKind::kLiteral;
  };
  if (!readable || body.size() != 5 || body[0].kind != TokenKind::kOpen || !operand(1) ||
      body[2].kind != TokenKind::kSpace || !operand(3) || body[4].kind != TokenKind::kClose) {
    return std::nullopt;
  }
  return body[2].span;
}

// The spaces of the query's comparisons after this one written KEYWORD(a b), up to the tuning's
// count of findings: a query that fails at each of them runs only once every comma is written.
// (An edit before this one's would move the place it mends.)
std::vector<TextSpan> LaterSpacesForCommas(const QueryLint& lint, const QueryNode& node) {
  std::vector<TextSpan> spaces;
  for (NodeId id = 0; id < lint.tree.NodeCount(); ++id) {
    const QueryNode& other = lint.tree.Node(id);
    if (other.kind != NodeKind::kBadCondition || other.flaw != ConditionFlaw::kNoComma ||
        other.span.begin <= node.span.begin) {
      continue;
    }
    const std::optional<TextSpan> space = SpaceForComma(lint, other);
    if (!space || spaces.size() == lint.tuning.mostQueryFindings) return {};
    spaces.push_back(*space);
  }
  return spaces;
}

// GT(year 1970): the comma written where the space stands, and where it stands in the
// comparisons so written after it, when the mended line runs.
void ComparisonWithoutComma(QueryLint& lint, const QueryNode& node, bool reached) {
  Extra extra;
  bool provenOverHeaders = false;
  const std::optional<TextSpan> space = SpaceForComma(lint, node);
  // Each trial reads the whole tree for the others: only while trials are left to make.
  if (space && lint.queryRunsLeft > 0) {
    std::vector<TextSpan> spaces = LaterSpacesForCommas(lint, node);
    spaces.insert(spaces.begin(), *space);
    std::vector<TextSpan> fromTheEnd = spaces;
    std::sort(fromTheEnd.begin(), fromTheEnd.end(),
              [](TextSpan a, TextSpan b) { return a.begin > b.begin; });
    std::string mended(lint.tree.Text());
    for (TextSpan each : fromTheEnd) mended.replace(each.begin, each.size(), ",");
    if (lint.OfferIfRuns(mended, QueryFix(*space, ","), extra, provenOverHeaders)) {
      for (size_t i = 1; i < spaces.size(); ++i) extra.fixes.push_back(QueryFix(spaces[i], ","));
    }
  }
  const size_t added = lint.ReportFailing(node, reached, FindingId::kComparisonWithoutComma,
                                          node.span, {}, std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
}

void BadCondition(QueryLint& lint, const QueryNode& node, bool reached) {
  switch (node.flaw) {
    case ConditionFlaw::kNoParenthesis:
      lint.ReportFailing(node, reached, FindingId::kNotACondition, node.span,
                         {Quoted(lint.Text(node.span))});
      break;
    case ConditionFlaw::kNoSecondOperand:
      lint.ReportFailing(node, reached, FindingId::kMissingSecondCondition, node.span,
                         {std::string(lint.Text(node.name))});
      break;
    case ConditionFlaw::kNoComma:
      ComparisonWithoutComma(lint, node, reached);
      break;
    case ConditionFlaw::kNone:
      lint.ReportFailing(node, reached, FindingId::kConditionFails, node.span,
                         {Quoted(lint.Text(node.span))});
      break;
  }
}

bool ReadsAsCondition(QueryLint& lint, const QueryNode& node, std::string_view keyword) {
  if (node.span.size() > lint.tuning.longestRewritten || lint.conditionsLeft == 0) return false;
  --lint.conditionsLeft;
  std::string_view text = lint.Text(node.span);
  const size_t at = node.name.begin - node.span.begin;
  const std::string corrected = std::string(text.substr(0, at)) + std::string(keyword) +
                                std::string(text.substr(at + node.name.size()));
  const QueryTree tree = QueryTree::Condition(corrected);
  for (NodeId id = 0; id < tree.NodeCount(); ++id) {
    if (tree.Node(id).kind == NodeKind::kBadCondition) return false;
  }
  return true;
}

// A student who writes IS(a,1) once writes it in every comparison: mending one keyword leaves
// OR(EQ(a,1),IS(a,2)) true for every row, which is no repair. So each keyword's fix writes the
// ones after it too (its own first, which its words say), and the first, applied, mends them all.
// Only those after it: an edit before its own would move the place it mends.
void WriteEveryKeyword(QueryLint& lint, size_t added) {
  Finding& mended = lint.findings[added];
  for (size_t i = 0; i < added; ++i) {
    Finding& other = lint.findings[i];
    if (other.rule != FindingId::kUnknownConditionKeyword || other.fixes.empty()) continue;
    if (other.fixes.front().column < mended.fixes.front().column) {
      other.fixes.push_back(mended.fixes.front());
    } else {
      mended.fixes.push_back(other.fixes.front());
    }
  }
}

size_t UnknownKeyword(QueryLint& lint, const QueryNode& node) {
  std::string_view keyword = lint.Text(node.name);
  TextSpan span = node.name.size() > 0 ? node.name : node.span;
  Extra extra;
  std::string_view trimmed = TrimSpaceLike(keyword);
  std::vector<std::string> keywords(kConditionKeywords.begin(), kConditionKeywords.end());
  std::string match = OnlyCaseMatch(trimmed, keywords);
  if (std::find(keywords.begin(), keywords.end(), trimmed) != keywords.end()) match = trimmed;
  // GE, LEQ, NE: the keyword of another language for a comparison of this one.
  if (match.empty()) match = ComparisonByMeaning(trimmed);
  if (!match.empty() && node.name.size() > 0 && ReadsAsCondition(lint, node, match)) {
    if (trimmed != keyword) {
      extra.notes.push_back(
          std::string(HasOtherWhiteSpace(keyword) ? "the white space" : "the space") +
          " beside the keyword is part of it");
    }
    extra.fixes.push_back(QueryFix(node.name, match));
  } else if (std::vector<std::string> near = lint.Nearest(trimmed, keywords, 1); !near.empty()) {
    extra.notes.push_back("did you mean " + near.front() + "?");
  }
  if (extra.fixes.empty()) {
    // From the table of condition keywords, so that the note names every one.
    extra.notes.push_back("the keywords are " + ListInWords(keywords) +
                          ", in capitals, each followed at once by \"(\"");
  }
  // Where the query fails, no row comes out of this part: it holds, but for no row that counts.
  const bool mends = !extra.fixes.empty();
  const size_t added = lint.Report(FindingId::kUnknownConditionKeyword, span,
                                   {Quoted(keyword), lint.failure ? "" : " for every row"},
                                   std::move(extra));
  if (mends && added != Finding::kRootCause) WriteEveryKeyword(lint, added);
  return added;
}

TextSpan MeantAsName(const QueryLint& lint, const QueryNode& node) {
  for (TextSpan span : {node.left, node.right}) {
    std::string_view operand = TrimSpaceLike(lint.Text(span));
    if (!operand.empty() && !IsSingleQuoted(operand) && !StartsWithOtherQuote(operand) &&
        !IsNumberLiteral(operand)) {
      return span;
    }
  }
  return node.span;
}

// The attributes a misspelt operand may name: those of the other operand's kind when that is a
// literal (a number or a quoted text), every attribute otherwise.
std::vector<std::string> OperandNames(const QueryLint& lint, const QueryNode& node, TextSpan operand,
                                      const TableHeader& header) {
  std::string_view other = TrimSpaceLike(lint.Text(operand == node.left ? node.right : node.left));
  if (IsNumberLiteral(other)) return AttributesOfKind(header, true, -1);
  if (IsSingleQuoted(other)) return AttributesOfKind(header, false, -1);
  return AttributeNames(header);
}

std::string CertainAttribute(QueryLint& lint, const QueryNode& node, TextSpan operand,
                             const TableHeader& header) {
  const TextSpan other = operand == node.left ? node.right : node.left;
  // Only when the other operand is plainly a literal: then the name is the one attribute meant.
  std::string_view otherText = lint.Text(other);
  if (!IsSingleQuoted(otherText) && !IsNumberLiteral(otherText)) return {};
  std::string_view word = lint.Text(operand);
  // Of the literal's kind: GT(nmae,2000) does not read as a comparison of the text 'name'.
  const NameReading reading =
      lint.ReadAttribute(word, OperandNames(lint, node, operand, header), 2);
  const std::string* only = reading.Only();
  if (only == nullptr ||
      (!reading.sameButForCase && !reading.otherWord && EditDistance(word, *only) != 1)) {
    return {};
  }
  const std::vector<std::string> near = {*only};
  // 'year' against an attribute 'year:' (a header written "year: int"): the header's spelling is
  // the slip, and writing it into the query mends this comparison alone.
  if (near.front().size() == word.size() + 1 && near.front().starts_with(word) &&
      std::ispunct(static_cast<unsigned char>(near.front().back()))) {
    return {};
  }
  const std::string corrected =
      std::string(lint.Text(node.name)) + "(" +
      std::string(operand == node.left ? std::string_view(near.front()) : lint.Text(node.left)) +
      "," +
      std::string(operand == node.right ? std::string_view(near.front()) : lint.Text(node.right)) +
      ")";
  if (!lint.Text(node.span).ends_with(')') || !lint.CompilesAgainst(corrected, header)) return {};
  return near.front();
}

// Whether an operand is written as a qualified name, Table.attribute: a dot between two names,
// which a number (1.5) or a quoted text is not.
bool LooksQualified(std::string_view operand) {
  const size_t dot = operand.find('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < operand.size() &&
         std::isdigit(static_cast<unsigned char>(operand.front())) == 0 &&
         !IsSingleQuoted(operand) && !StartsWithOtherQuote(operand);
}

// What the operands of a comparison that names no attribute say: notes and fixes, and how the
// qualified ones among them were read.
struct OperandsRead {
  Extra extra;
  bool unmended = false;      // a qualified operand whose attribute is not certain
  bool qualifiedFix = false;  // a qualified operand written as the attribute it means
};

// Table.attribute, which relalg does not read: the attribute it means, when one is known.
void QualifiedOperand(TextSpan span, std::string_view operand, const std::string& qualifiedMeant,
                      bool guessed, OperandsRead& read) {
  read.extra.notes.push_back("qualified names such as " + std::string(operand) +
                             " are not supported");
  if (qualifiedMeant.empty()) {
    read.unmended = true;
    return;
  }
  read.extra.fixes.push_back(QueryFix(span, qualifiedMeant));
  if (guessed) {
    read.extra.unprovenNote = Quoted(operand) + ": did you mean " + Quoted(qualifiedMeant) + "?";
  }
  read.qualifiedFix = true;
}

// An operand that names nothing: the attribute it certainly means where `mayFix`, else the
// nearest names as a note.
void MisspeltOperand(QueryLint& lint, const QueryNode& node, TextSpan span,
                     std::string_view operand, const TableHeader& header, bool mayFix,
                     Extra& extra) {
  if (mayFix) {
    if (std::string meant = CertainAttribute(lint, node, span, header); !meant.empty()) {
      extra.fixes.push_back(QueryFix(span, meant));
      extra.unprovenNote = Quoted(operand) + ": did you mean " + Quoted(meant) + "?";
      return;
    }
  }
  if (std::vector<std::string> near = lint.Nearest(operand, OperandNames(lint, node, span, header));
      !near.empty() && !IsNumberLiteral(operand) && !IsSingleQuoted(operand)) {
    extra.notes.push_back(Quoted(operand) + ": did you mean " + QuotedList(near) + "?");
  }
}

// One operand of the comparison. `at`: the operand meant as a name; `renamed`: the comparison
// is one the rename of a product's side mends, which says it for every qualified name.
void ReadComparedOperand(QueryLint& lint, const QueryNode& node, TextSpan span, TextSpan at,
                         const TableHeader& header, bool renamed, OperandsRead& read) {
  std::string_view operand = TrimSpaceLike(lint.Text(span));
  bool guessed = false;
  const std::string qualifiedMeant =
      renamed ? std::string()
              : lint.QualifiedMeaning(lint.SelectedTable(), operand, header, &guessed);
  if (size_t dot = operand.rfind('.');
      dot != std::string_view::npos &&
      (CountNamed(header, operand.substr(dot + 1)) > 0 || !qualifiedMeant.empty())) {
    if (!renamed) QualifiedOperand(span, operand, qualifiedMeant, guessed, read);
    return;
  }
  if (LooksQualified(operand) && !renamed) {
    read.unmended = true;  // Member.id where Member has mid: no attribute is certain
    return;
  }
  if (CountNamed(header, operand) > 0) {
    read.extra.notes.push_back("the space beside " + std::string(operand) +
                               " is part of the operand");
    read.extra.fixes.push_back(QueryFix(span, std::string(operand)));
    return;
  }
  const bool mayFix = span == at && operand == lint.Text(span) && read.extra.fixes.empty();
  MisspeltOperand(lint, node, span, operand, header, mayFix, read.extra);
}

// After the product both sides have a name the operands qualify: the fix renames one side, and
// writes every qualified operand of the condition as the name it then has.
void OfferRenaming(const QueryLint& lint, const QueryNode& node, Extra& extra) {
  extra.fixes = {QueryFix(lint.tree.Node(lint.renamingSelect).span, lint.renaming->selection)};
  const TextSpan qualified =
      lint.Text(node.left).find('.') != std::string_view::npos ? node.left : node.right;
  extra.notes.push_back("qualified names such as " + std::string(lint.Text(qualified)) +
                        " are not supported; after the product " + Quoted(lint.renaming->left) +
                        " and " + Quoted(lint.renaming->right) +
                        " share names, so rename those of " + Quoted(lint.renaming->right) +
                        " first: " + Joined(lint.renaming->renamed, ", "));
}

void NoAttribute(QueryLint& lint, NodeId id, const NodeOutcome& table, bool reached,
                 size_t keywordFinding, bool logicalKeyword) {
  const QueryNode& node = lint.tree.Node(id);
  const TableHeader& header = table.header;
  const bool renamed = lint.renaming && std::find(lint.renaming->comparisons.begin(),
                                                  lint.renaming->comparisons.end(),
                                                  id) != lint.renaming->comparisons.end();
  // The operand that names nothing though it was meant to; for "and(" the whole comparison.
  const TextSpan at = logicalKeyword ? node.span : MeantAsName(lint, node);
  OperandsRead read;
  if (!logicalKeyword) {  // else the operands are conditions: nothing to say about them
    for (TextSpan span : {node.left, node.right}) {
      ReadComparedOperand(lint, node, span, at, header, renamed, read);
    }
  }
  Extra& extra = read.extra;
  // Mending one operand of EQ(R.a,S.b) and leaving the other compares with a literal.
  if (read.unmended) extra.fixes.clear();
  const bool carriesRenaming = renamed && lint.renamingFinding == Finding::kRootCause;
  if (carriesRenaming) OfferRenaming(lint, node, extra);
  extra.notes.push_back(Quoted(table.name) + " has " +
                        AttributeList(header, lint.tuning.listedAttributes));
  const bool guessedFix = !extra.unprovenNote.empty();
  size_t added = lint.ReportFailing(
      node, reached, FindingId::kNoAttributeInComparison, at,
      {ShownOperand(lint.Text(node.left)), ShownOperand(lint.Text(node.right)), Quoted(table.name)},
      std::move(extra));
  if (logicalKeyword && added != Finding::kRootCause) {
    lint.findings[added].followsFrom = keywordFinding;
  } else if (added != Finding::kRootCause && !carriesRenaming && !renamed) {
    lint.findings[added].followsFrom = lint.SlipInOperands(node, header);
  }
  if (carriesRenaming || (read.qualifiedFix && !read.unmended && !guessedFix)) {
    lint.NoteQualifiedFix(added);
  }
  if (carriesRenaming) {
    lint.renamingFinding = added;
  } else if (renamed && added != Finding::kRootCause) {
    lint.findings[added].followsFrom = lint.renamingFinding;
  }
}

// EQ(city,city) after a product: one warning for the comparison. After product(Member, Member)
// the first such comparison carries the rename of one side that reads each operand from its own
// side; the others it mends follow from it.
void SelfComparison(QueryLint& lint, const QueryNode& node, const NodeOutcome& table) {
  const std::string_view left = lint.Text(node.left);
  if (lint.selfRenamingSelect != lint.renamingSelect) {
    lint.selfRenamingSelect = lint.renamingSelect;
    lint.selfRenamingFinding = Finding::kRootCause;
    lint.selfRenaming.reset();
    if (lint.renamingSelect != kNoNode && lint.renamingsLeft > 0) {
      --lint.renamingsLeft;
      if (!lint.queryWords) lint.queryWords = CountWords(lint.tree.Text());
      lint.selfRenaming = SelfProductRename(lint.tree, lint.renamingSelect, lint.trace,
                                            *lint.queryWords, lint.tuning.longestRewritten);
    }
  }
  Extra extra{{std::string(lint.Text(node.span)) + " compares the first " + Quoted(left) +
               " with itself; rename one side before the product to choose"}};
  const bool carries = lint.selfRenaming && lint.selfRenamingFinding == Finding::kRootCause;
  if (carries) {
    extra.fixes = {QueryFix(lint.selfRenaming->span, lint.selfRenaming->replacement)};
    extra.notes = {"both sides are " + Quoted(table.name) + ": rename the second, " +
                   lint.selfRenaming->target + ", and compare each name with its new one"};
  }
  const size_t added =
      lint.Report(FindingId::kSharedAttributeName, TextSpan(node.left.begin, node.right.end),
                  {Quoted(table.name), Quoted(left),
                   // Where the query fails, no row comes out of this part: what it holds for
                   // counts for nothing.
                   lint.failure ? std::string("both sides take the first")
                                : "both sides take the first, so it holds for " +
                                      std::string(RowsASelfComparisonHoldsFor(node.relation))},
                  std::move(extra));
  if (added == Finding::kRootCause) return;
  if (carries) {
    lint.selfRenamingFinding = added;
  } else if (lint.selfRenaming) {
    lint.findings[added].followsFrom = lint.selfRenamingFinding;
  }
}

void Comparison(QueryLint& lint, NodeId id, const NodeOutcome* table, bool reached) {
  const QueryNode& node = lint.tree.Node(id);
  size_t keywordFinding = Finding::kRootCause;
  bool logicalKeyword = false;  // "and(", "Or (": the operands are conditions, not operands
  if (node.relation == Relation::kNone) {
    keywordFinding = UnknownKeyword(lint, node);
    std::string_view trimmed = TrimSpaceLike(lint.Text(node.name));
    logicalKeyword = SameIgnoringCase(trimmed, "AND") || SameIgnoringCase(trimmed, "OR") ||
                     SameIgnoringCase(trimmed, "NOT");
  }
  // What the condition compiler decided for this comparison against the table's header: the
  // attribute each operand names, the kind the values compare as, or why it cannot compare.
  const ConditionDecision* decision = lint.Decision(id);
  if (table == nullptr || decision == nullptr) {
    lint.kindsCanFail = true;  // not compiled: it may compare two attributes
    return;
  }
  if (decision->leftColumn >= 0 && decision->rightColumn >= 0) lint.kindsCanFail = true;
  const TableHeader& header = table->header;
  const std::string_view left = lint.Text(node.left);
  const std::string_view right = lint.Text(node.right);
  if (decision->failure == FailureReason::kNoAttributeOperand) {
    NoAttribute(lint, id, *table, reached, keywordFinding, logicalKeyword);
    return;
  }
  const int leftColumn = decision->leftColumn;
  const int rightColumn = decision->rightColumn;
  const bool numeric = decision->numeric;
  // An attribute of a numeric-looking type compared with a quoted literal: the query reads it as
  // the text it is, and making it a number would change what the query means.
  for (auto [column, other] : {std::pair{leftColumn, right}, std::pair{rightColumn, left}}) {
    if (column < 0 || !IsSingleQuoted(TrimSpaceLike(other))) continue;
    size_t cause = lint.CauseOfType(header[static_cast<size_t>(column)]);
    if (cause != Finding::kRootCause) lint.typesReadAsText.push_back(cause);
  }
  if (decision->failure == FailureReason::kOperandKindsDiffer) {
    lint.ReportFailing(node, reached, FindingId::kKindsDiffer, node.span, {},
                       {{Quoted(left) + " is " + (numeric ? "a number" : "a text") + ", " +
                         Quoted(right) + " " + (numeric ? "a text" : "a number")}});
    return;
  }
  // EQ(id,id) after a product: both sides take the first of the shared name, so the part
  // compares that attribute with itself. One warning for the comparison says what that gives,
  // where one per side would say the same thing twice and miss the point.
  if (leftColumn >= 0 && leftColumn == rightColumn && node.relation != Relation::kNone &&
      CountNamed(header, left) > 1) {
    SelfComparison(lint, node, *table);
    LintNearLiteral(lint, id, *table);
    return;
  }
  for (auto [span, column] :
       {std::pair{node.left, leftColumn}, std::pair{node.right, rightColumn}}) {
    std::string_view name = lint.Text(span);
    if (column >= 0) {
      if (CountNamed(header, name) > 1) {
        lint.Report(FindingId::kSharedAttributeName, span,
                    {Quoted(table->name), Quoted(name), "a condition takes the first of them"},
                    {{"rename one side before the product to choose"}});
      }
      continue;
    }
    LintOperand(lint, node, span, *table, numeric, span == node.left ? rightColumn : leftColumn);
  }
  LintNearLiteral(lint, id, *table);
}

// The conditions c2,c3,...,cn that stand after the first of an AND or OR as one condition,
// nested to the right: KEYWORD(c2,KEYWORD(c3,...)). Cut at the commas relalg would cut at (every
// quote opens or closes a text); empty when a part is empty, when a ")" closes what the text did
// not open, which makes it no list of conditions, or when the text is too long to rewrite.
std::string NestedToTheRight(const std::string& keyword, std::string_view conditions) {
  std::vector<std::string_view> parts;
  int depth = 0;
  bool closed = true;
  size_t start = 0;
  auto cutAt = [&](size_t comma) {
    const std::string_view part = conditions.substr(start, comma - start);
    start = comma + 1;
    if (TrimSpaceLike(part).empty()) return false;
    parts.push_back(part);
    return true;
  };
  bool cut = true;
  QueryLexer(conditions, QuoteReading::kRelalg).ForEach([&](const QueryToken& token) {
    if (token.kind == TokenKind::kOpen) ++depth;
    if (token.kind == TokenKind::kClose && --depth < 0) cut = false;
    if (token.kind == TokenKind::kUnclosedLiteral) closed = false;
    if (token.kind == TokenKind::kComma && depth == 0) cut = cutAt(token.span.begin);
    return cut;
  });
  if (!cut || !cutAt(conditions.size()) || parts.size() < 2 || depth != 0 || !closed) return {};
  std::string nested(parts.back());
  for (size_t i = parts.size() - 1; i-- > 0;) {
    nested = keyword + "(" + std::string(parts[i]) + "," + nested + ")";
  }
  return nested;
}

void ConditionNode(QueryLint& lint, NodeId id, const NodeOutcome* table) {
  const QueryNode& node = lint.tree.Node(id);
  const bool reached = lint.Count(id).reached > 0;
  switch (node.kind) {
    case NodeKind::kAnd:
    case NodeKind::kOr: {
      if (node.second == kNoNode) break;
      TextSpan second = lint.tree.Node(node.second).span;
      // A comma at the top level of the second condition: a third condition. The index finds it
      // without scanning, so that a chain of AND nested a million deep stays linear.
      size_t comma =
          lint.index ? lint.index->SplitComma(second.begin, second.end) : TextIndex::npos;
      if (comma != TextIndex::npos) {
        std::string keyword(lint.Text(node.name));
        Extra extra;
        bool provenOverHeaders = false;
        const std::string nested = NestedToTheRight(keyword, lint.Text(second));
        std::string mended(lint.tree.Text());
        mended.replace(second.begin, second.size(), nested);
        if (nested.empty() ||
            !lint.OfferIfRuns(mended, QueryFix(second, nested), extra, provenOverHeaders)) {
          extra.notes.push_back("nest them: " + keyword + "(c1," + keyword + "(c2,c3))");
        }
        const size_t added = lint.Report(FindingId::kExtraCondition, {comma, second.end}, {keyword},
                                         std::move(extra));
        if (added != Finding::kRootCause)
          lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
      }
      break;
    }
    case NodeKind::kComparison:
      Comparison(lint, id, table, reached);
      break;
    case NodeKind::kBadCondition:
      BadCondition(lint, node, reached);
      break;
    case NodeKind::kNot:  // what NOT holds is seen part by part
      break;
    // Every kind is listed: a new condition does not build until it is given its rules here.
    case NodeKind::kTable:
    case NodeKind::kUnsplittable:
    case NodeKind::kUnknownOperator:
    case NodeKind::kUnion:
    case NodeKind::kMinus:
    case NodeKind::kProduct:
    case NodeKind::kProject:
    case NodeKind::kRename:
    case NodeKind::kSelect:
    case NodeKind::kList:
    case NodeKind::kTarget:
      break;
  }
}

}  // namespace

void LintSelection(QueryLint& lint, NodeId id) {
  const QueryNode& node = lint.tree.Node(id);
  const NodeOutcome* table = lint.Outcome(node.first);
  if (node.second == kNoNode) return;
  // Rewriting reads the whole query for each renamed name: only the first selections from a
  // product get it, so that a query of a million of them stays linear.
  lint.renaming.reset();
  if (node.first != kNoNode && lint.tree.Node(node.first).kind == NodeKind::kProduct &&
      lint.renamingsLeft > 0) {
    --lint.renamingsLeft;
    lint.renaming = QualifiedRename(lint.tree, id, lint.trace, lint.tuning.longestRewritten);
  }
  lint.renamingSelect = id;
  lint.renamingFinding = Finding::kRootCause;
  LintNotationSlips(lint, node, table);
  // The parts of the condition, without recursion.
  lint.tree.Walk(node.second, QueryTree::Order::kRead, [&](const QueryTree::Step& step) {
    if (!step.leaving) ConditionNode(lint, step.node, table);
    return true;
  });
}
