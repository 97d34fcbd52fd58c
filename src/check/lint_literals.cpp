// Literals: a comparison's literal operand, read as the number or text it compares as, and a
// quoted literal near a value of its attribute.
#include <algorithm>

#include "check/lint_families.h"
#include "tables/table.h"
#include "values/value.h"

namespace {

// The marks students write around a text for its quotes: ", `, and the typographic ones
// (‘ ’ “ ” „ ‚), guillemets (« »).
constexpr std::string_view kQuoteMarks[] = {
    "\"",           "`",           "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D",
    "\xE2\x80\x9E", "\xE2\x80\x9A", "\xC2\xAB",     "\xC2\xBB"};

// The text between a quote mark at the start of `text` and one at its end.
std::optional<std::string_view> InsideOtherQuotes(std::string_view text) {
  for (std::string_view open : kQuoteMarks) {
    if (!text.starts_with(open)) continue;
    const std::string_view rest = text.substr(open.size());
    for (std::string_view close : kQuoteMarks) {
      if (rest.ends_with(close)) return rest.substr(0, rest.size() - close.size());
    }
  }
  return std::nullopt;
}

bool HasQuoteMark(std::string_view text) {
  return std::any_of(std::begin(kQuoteMarks), std::end(kQuoteMarks), [&](std::string_view mark) {
    return text.find(mark) != std::string_view::npos;
  });
}

// Whether a quote mark opens or closes `text`: wrapped whole in single quotes, it would stay part
// of the text. Marks inside a text (Kiss "Bogi" Anna) are part of it as written.
bool QuoteMarkAtAnEdge(std::string_view text) {
  return std::any_of(std::begin(kQuoteMarks), std::end(kQuoteMarks), [&](std::string_view mark) {
    return text.starts_with(mark) || text.ends_with(mark);
  });
}

// The text between the quotes that open and close `text`, single or of another kind ("1980",
// „1980”); empty when it is not in quotes at both ends.
std::string_view WithoutQuotes(std::string_view text) {
  if (IsSingleQuoted(text)) return text.substr(1, text.size() - 2);
  for (std::string_view open : kOtherQuotes) {
    if (!text.starts_with(open)) continue;
    for (std::string_view close : kOtherQuotes) {
      if (text.size() >= open.size() + close.size() && text.ends_with(close)) {
        return text.substr(open.size(), text.size() - open.size() - close.size());
      }
    }
  }
  return {};
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// A whole number written as a student writes numbers elsewhere: with a decimal point and zeros
// (1998.0), or its thousands set apart by spaces (1 998, 12 500 000). The number in digits alone,
// or empty: 4.5 has no whole number it certainly means.
std::string WholeNumberWritten(std::string_view text) {
  std::string_view sign;
  if (text.starts_with('-') || text.starts_with('+')) {
    sign = text.substr(0, 1);
    text.remove_prefix(1);
  }
  if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = text.substr(dot + 1);
    if (!AllDigits(whole) || !AllDigits(fraction) ||
        fraction.find_first_not_of('0') != std::string_view::npos) {
      return {};
    }
    return whole.size() > 9 ? std::string() : std::string(sign) + std::string(whole);
  }
  const size_t space = text.find(' ');
  if (space == std::string_view::npos || space == 0 || space > 3) return {};
  std::string digits(text.substr(0, space));
  if (!AllDigits(digits)) return {};
  for (size_t at = space; at < text.size(); at += 4) {
    const std::string_view group = text.substr(at, 4);
    if (group.size() != 4 || group[0] != ' ' || !AllDigits(group.substr(1))) return {};
    digits += group.substr(1);
  }
  // Nine digits at most: the number must stay one relalg reads as written.
  return digits.size() > 9 ? std::string() : std::string(sign) + digits;
}

// A literal operand of a textual comparison: a literal matches only in its quoted form.
void TextOperand(QueryLint& lint, const QueryNode& node, TextSpan span, const NodeOutcome& table,
                 int attribute) {
  const TableHeader& header = table.header;
  std::string_view text = lint.Text(span);
  std::string_view trimmed = TrimSpaceLike(text);
  if (IsSingleQuoted(text)) return;
  TextSpan trimmedSpan = {
      span.begin + static_cast<size_t>(trimmed.data() - text.data()),
      span.begin + static_cast<size_t>(trimmed.data() - text.data()) + trimmed.size()};
  Extra extra;
  if (IsSingleQuoted(trimmed)) {
    const bool leading = trimmed.data() != text.data();
    std::string what =
        attribute >= 0 ? "value of " + Quoted(header[static_cast<size_t>(attribute)].name) : "text";
    const std::string corrected =
        std::string(lint.Text(node.name)) + "(" +
        std::string(span == node.left ? trimmed : lint.Text(node.left)) + "," +
        std::string(span == node.right ? trimmed : lint.Text(node.right)) + ")";
    if (lint.Text(node.span).ends_with(')')) extra.fixes.push_back(QueryFix(node.span, corrected));
    lint.Report(FindingId::kSpaceInLiteral, trimmedSpan,
                {std::string(HasOtherWhiteSpace(text) ? "the white space" : "the space") +
                     (leading && span == node.right ? " after the comma" : " beside the quotes"),
                 std::string(trimmed), what},
                std::move(extra));
    return;
  }
  if (StartsWithOtherQuote(trimmed)) {
    // Only the outer pair is replaced: "Kiss "Bogi" Anna" is the text Kiss "Bogi" Anna.
    const std::optional<std::string_view> inner = InsideOtherQuotes(trimmed);
    if (inner && inner->find('\'') == std::string_view::npos) {
      extra.fixes.push_back(QueryFix(trimmedSpan, "'" + std::string(*inner) + "'"));
    }
    lint.Report(FindingId::kOtherQuotesInLiteral, span, {std::string(trimmed)}, std::move(extra));
    return;
  }
  bool certain = trimmed.find('\'') == std::string_view::npos;
  // `Szeged` or „Szeged”: quoted, with marks this language does not read as quotes. Wrapped
  // whole, the marks would stay part of the text.
  const std::optional<std::string_view> inner = InsideOtherQuotes(trimmed);
  if (inner || QuoteMarkAtAnEdge(trimmed)) certain = false;
  if (inner && inner->find('\'') == std::string_view::npos && !HasQuoteMark(*inner)) {
    extra.fixes.push_back(QueryFix(trimmedSpan, "'" + std::string(*inner) + "'"));
  }
  const std::string qualifiedMeant = lint.QualifiedMeaning(lint.SelectedTable(), trimmed, header);
  if (!qualifiedMeant.empty() && !inner) {
    extra.notes.push_back("qualified names are not supported");
    extra.fixes.push_back(QueryFix(trimmedSpan, qualifiedMeant));
    certain = false;
  } else if (size_t dot = trimmed.rfind('.');
             dot != std::string_view::npos && CountNamed(header, trimmed.substr(dot + 1)) > 0) {
    // Not "write city": the qualifier names another table, or both sides have the name, and the
    // attribute left would compare the wrong side or this one with itself.
    extra.notes.push_back("qualified names are not supported");
    certain = false;
  } else if (NameReading reading =
                 lint.ReadName(trimmed, AttributesOfKind(header, false, attribute));
             !reading.candidates.empty()) {
    // Unquoted, it may be a value as well as a misspelt attribute: both readings as notes.
    extra.notes.push_back("did you mean the attribute " + QuotedList(reading.candidates) + "?");
    certain = false;
  }
  if (certain) {
    extra.fixes.push_back(QueryFix(trimmedSpan, "'" + std::string(trimmed) + "'"));
  } else {
    extra.notes.push_back("a text literal is written in single quotes: '" +
                          std::string(inner ? *inner : trimmed) + "'");
  }
  const bool qualifiedFix = !qualifiedMeant.empty() && !inner;
  size_t added = lint.Report(FindingId::kUnquotedTextLiteral, span,
                             {Quoted(text), Quoted(table.name)}, std::move(extra));
  if (qualifiedFix) lint.NoteQualifiedFix(added);
  // A number compared with an attribute declared with a numeric-looking type: the type is the
  // slip, and its finding on the header line says so.
  if (attribute >= 0 && added != Finding::kRootCause && IsNumberLiteral(trimmed) &&
      LooksNumericButIsNot(header[static_cast<size_t>(attribute)].type)) {
    lint.findings[added].followsFrom = lint.CauseOfType(header[static_cast<size_t>(attribute)]);
  }
}

// EQ(id,'film') in a numeric comparison: the name of an attribute in quotes, which reads as 0.
// The attribute is meant when it is one of the table's, of the comparison's kind, and the query
// with it runs.
void QuotedAttribute(QueryLint& lint, TextSpan span, TextSpan trimmedSpan,
                     const TableHeader& header, std::string_view name) {
  Extra extra;
  bool provenOverHeaders = false;
  const std::vector<std::string> numeric = AttributesOfKind(header, true, -1);
  if (std::find(numeric.begin(), numeric.end(), name) != numeric.end()) {
    std::string mended(lint.tree.Text());
    mended.replace(trimmedSpan.begin, trimmedSpan.size(), name);
    lint.OfferIfRuns(mended, QueryFix(trimmedSpan, std::string(name)), extra, provenOverHeaders);
  }
  if (extra.fixes.empty()) extra.notes.push_back("an attribute is written without quotes");
  const size_t added = lint.Report(FindingId::kQuotedAttribute, span,
                                   {std::string(lint.Text(trimmedSpan)), Quoted(name)},
                                   std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
}

// A literal operand as written, and without the white space at its edges.
struct OperandText {
  TextSpan span;
  std::string_view text;
  std::string_view trimmed;
  TextSpan trimmedSpan;
};

OperandText ReadOperand(const QueryLint& lint, TextSpan span) {
  const std::string_view text = lint.Text(span);
  const std::string_view trimmed = TrimSpaceLike(text);
  const size_t begin = span.begin + static_cast<size_t>(trimmed.data() - text.data());
  return {span, text, trimmed, {begin, begin + trimmed.size()}};
}

// A literal that holds a parenthesis outside quotes was cut from a condition whose parentheses
// or commas are astray, and one that holds a quote without its partner was named as that; the
// findings about those say more than one about the literal.
bool SaidByAnotherFinding(const QueryLint& lint, TextSpan span) {
  if (ParenthesisOutsideQuotes(lint.tokens.Of(span, QuoteReading::kRelalg))) return true;
  return std::any_of(lint.causes.begin(), lint.causes.end(),
                     [&](const QueryLint::SlipCause& cause) {
                       return cause.at.begin >= span.begin && cause.at.begin < span.end;
                     });
}

// EQ(name, ' title'): an attribute's name with a space at its edge, which makes it a literal.
void SpaceMakesLiteral(QueryLint& lint, const QueryNode& node, const OperandText& operand,
                       const TableHeader& header, bool numeric) {
  const TextSpan span = operand.span;
  const std::string corrected =
      std::string(lint.Text(node.name)) + "(" +
      std::string(span == node.left ? operand.trimmed : lint.Text(node.left)) + "," +
      std::string(span == node.right ? operand.trimmed : lint.Text(node.right)) + ")";
  Extra extra;
  // The fix writes the whole comparison, which needs its ")" in place, and must compare as the
  // condition compiler would have it (two attributes of one kind).
  if (lint.Text(node.span).ends_with(')') && lint.CompilesAgainst(corrected, header)) {
    extra.fixes.push_back(QueryFix(node.span, corrected));
  }
  lint.Report(FindingId::kSpaceMakesLiteral, span,
              {HasOtherWhiteSpace(operand.text) ? "the white space" : "the space",
               Quoted(operand.text), Quoted(operand.trimmed),
               numeric ? ": it reads as " + std::to_string(ReadInteger(operand.text))
                       : std::string()},
              std::move(extra));
}

// A number in quotes compared with a number, or the name of an attribute in quotes.
void QuotedNumber(QueryLint& lint, const OperandText& operand, const TableHeader& header) {
  const std::string_view bare = WithoutQuotes(operand.trimmed);
  if (!IsNumberLiteral(bare) && CountNamed(header, bare) == 1) {
    QuotedAttribute(lint, operand.span, operand.trimmedSpan, header, bare);
    return;
  }
  Extra extra;
  bool provenOverHeaders = false;
  if (IsNumberLiteral(bare) && TrimSpaceLike(bare) == bare) {
    std::string mended(lint.tree.Text());
    mended.replace(operand.trimmedSpan.begin, operand.trimmedSpan.size(), bare);
    lint.OfferIfRuns(mended, QueryFix(operand.trimmedSpan, std::string(bare)), extra,
                     provenOverHeaders);
  }
  const size_t added = lint.Report(FindingId::kQuotedNumber, operand.span,
                                   {std::to_string(ReadInteger(operand.text))}, std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
}

// A whole number written otherwise than with digits alone (1998.0, 1 998): `whole` is it as
// relalg writes it.
void NumberWrittenOtherwise(QueryLint& lint, const OperandText& operand, const NodeOutcome& table,
                            const std::string& whole) {
  Extra extra;
  bool provenOverHeaders = false;
  std::string mended(lint.tree.Text());
  mended.replace(operand.trimmedSpan.begin, operand.trimmedSpan.size(), whole);
  lint.OfferIfRuns(mended, QueryFix(operand.trimmedSpan, whole), extra, provenOverHeaders);
  extra.notes.push_back("relalg's numbers are whole and written with digits alone, like " + whole);
  const size_t added = lint.Report(
      FindingId::kNameReadAsNumber, operand.span,
      {Quoted(operand.text), Quoted(table.name), std::to_string(ReadInteger(operand.text))},
      std::move(extra));
  if (added != Finding::kRootCause) lint.findings[added].fixProvenOverHeaders = provenOverHeaders;
}

// A word where a number is compared, which relalg reads as a number: a qualified name, or a
// misspelt numeric attribute.
void NameReadAsNumber(QueryLint& lint, const OperandText& operand, const NodeOutcome& table,
                      int attribute) {
  const TableHeader& header = table.header;
  const std::string_view trimmed = operand.trimmed;
  Extra extra;
  bool guessed = false;
  const std::string qualifiedMeant =
      lint.QualifiedMeaning(lint.SelectedTable(), trimmed, header, &guessed);
  if (size_t dot = trimmed.rfind('.');
      dot != std::string_view::npos &&
      (CountNamed(header, trimmed.substr(dot + 1)) > 0 || !qualifiedMeant.empty())) {
    extra.notes.push_back("qualified names are not supported");
    if (!qualifiedMeant.empty()) {
      extra.fixes.push_back(QueryFix(operand.trimmedSpan, qualifiedMeant));
    }
    if (guessed) extra.unprovenNote = "did you mean " + Quoted(qualifiedMeant) + "?";
  } else {
    OfferReading(lint.ReadAttribute(trimmed, AttributesOfKind(header, true, attribute)),
                 operand.trimmedSpan, extra);
  }
  const size_t added = lint.Report(
      FindingId::kNameReadAsNumber, operand.span,
      {Quoted(operand.text), Quoted(table.name), std::to_string(ReadInteger(operand.text))},
      std::move(extra));
  if (!qualifiedMeant.empty() && !guessed) lint.NoteQualifiedFix(added);
}

}  // namespace

// A literal operand of a comparison whose kind is known.
void LintOperand(QueryLint& lint, const QueryNode& node, TextSpan span, const NodeOutcome& table,
                 bool numeric, int attribute) {
  const OperandText operand = ReadOperand(lint, span);
  const bool edgeSpace = operand.trimmed.size() != operand.text.size();
  if (SaidByAnotherFinding(lint, span)) return;
  if (edgeSpace && CountNamed(table.header, operand.trimmed) > 0) {
    SpaceMakesLiteral(lint, node, operand, table.header, numeric);
    return;
  }
  if (!numeric) {
    TextOperand(lint, node, span, table, attribute);
    return;
  }
  if (IsNumberLiteral(operand.text) || (edgeSpace && IsNumberLiteral(operand.trimmed))) return;
  if (IsSingleQuoted(operand.trimmed) || StartsWithOtherQuote(operand.trimmed)) {
    QuotedNumber(lint, operand, table.header);
    return;
  }
  if (const std::string whole = WholeNumberWritten(operand.trimmed); !whole.empty()) {
    NumberWrittenOtherwise(lint, operand, table, whole);
    return;
  }
  NameReadAsNumber(lint, operand, table, attribute);
}

void LintNearLiteral(QueryLint& lint, NodeId id, const NodeOutcome& table) {
  const NearValue* near = lint.near.Of(id);
  if (near == nullptr) return;
  const QueryNode& node = lint.tree.Node(id);
  const ConditionDecision* decision = lint.Decision(id);
  if (decision == nullptr) return;
  const bool literalOnLeft = decision->leftColumn < 0;
  const TextSpan literal = literalOnLeft ? node.left : node.right;
  const std::string& attribute =
      table
          .header[static_cast<size_t>(literalOnLeft ? decision->rightColumn : decision->leftColumn)]
          .name;
  std::string candidates = Joined(near->values, " or ");
  if (near->more) candidates += " or another";
  Extra extra;
  // The fix writes the value as the literal: certain when it is the only one, reads back as one
  // literal (no parenthesis, comma or quote inside) and names no attribute.
  const std::string& value = near->values.front();
  if (near->values.size() == 1 && !near->more && value.find_first_of("(),") == std::string::npos &&
      value.find('\'', 1) == value.size() - 1 && CountNamed(table.header, value) == 0) {
    extra.fixes.push_back(QueryFix(literal, value));
  }
  const size_t added =
      lint.Report(FindingId::kNearValue, literal,
                  {std::string(lint.Text(literal)), Quoted(attribute),
                   node.relation == Relation::kEq ? "no row" : "every row", candidates},
                  std::move(extra));
  if (added == Finding::kRootCause || added + 1 != lint.findings.size() ||
      lint.findings[added].fixes.empty()) {
    return;
  }
  // 'Kiss 'Bogi' Anna' for the value Kiss "Bogi" Anna: relalg reads one text there, whose own
  // quotes the writer's reading of the text took for quotes without a partner. The value explains
  // them: this finding takes the place of the first of theirs, and the others follow from it.
  size_t first = Finding::kRootCause;
  for (size_t i = 0; i < added; ++i) {
    Finding& finding = lint.findings[i];
    const size_t at = finding.column - 1;
    if (finding.rule != FindingId::kUnpairedQuote || finding.line != 1 ||
        finding.followsFrom != Finding::kRootCause || at < literal.begin || at >= literal.end) {
      continue;
    }
    if (first == Finding::kRootCause) {
      first = i;
    } else {
      finding.followsFrom = first;
    }
  }
  if (first == Finding::kRootCause) return;
  lint.findings[first] = std::move(lint.findings[added]);
  lint.findings.pop_back();
  --lint.added;
}

Extra YearMeant(QueryLint& lint, size_t quote) {
  Extra extra;
  const NearValue* years = lint.near.YearsAt(quote);
  if (years == nullptr) return extra;
  const std::string written(lint.Text({quote, quote + 3}));
  const std::string digits = written.substr(1);
  if (years->values.size() > 1 || years->more) {
    extra.notes.push_back(written + " stands for a year, and more than one of the column ends in " +
                          digits + ": " + Joined(years->values, " or ") +
                          (years->more ? " or another" : "") +
                          "; a number is written without quotes");
    return extra;
  }
  extra.notes.push_back(written + " stands for the year " + years->values.front() +
                        ", the one of the column that ends in " + digits +
                        "; a number is written without quotes");
  bool provenOverHeaders = false;
  std::string mended(lint.tree.Text());
  mended.replace(quote, 3, years->values.front());
  lint.OfferIfRuns(mended, QueryFix({quote, quote + 3}, years->values.front()), extra,
                   provenOverHeaders);
  return extra;
}
