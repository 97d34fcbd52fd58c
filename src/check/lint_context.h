// What every family of the query's findings shares: the tree and what evaluating it gave, the
// findings so far and the one way to add one, the budgets of the costly guesses, and the slips of
// the text that later findings fold under. Each family (lint_families.h) is a set of functions
// over this context; query_lint.cpp walks the tree and hands each piece to its family.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check_tuning.h"
#include "check/file_lint.h"
#include "check/finding.h"
#include "check/finding_table.h"
#include "check/near_values.h"
#include "check/qualified_rename.h"
#include "check/query_lexer.h"
#include "eval/evaluation.h"
#include "query/argument_split.h"
#include "query/error.h"
#include "query/tree.h"
#include "support/edit_distance.h"

std::string_view TrimSpaceLike(std::string_view text);
// White space other than the space, which the reading never skips.
bool HasOtherWhiteSpace(std::string_view text);
bool HasEdgeSpaceLike(std::string_view text);
std::string Joined(const std::vector<std::string>& names, std::string_view separator);
// "'a', 'b' and 'c'".
std::string NamesInWords(const std::vector<std::string>& names);
// "a, b and c".
std::string ListInWords(const std::vector<std::string>& words);
// "'a' or 'b'".
std::string QuotedList(const std::vector<std::string>& names);
std::vector<std::string> AttributeNames(const TableHeader& header);
// The attributes a misspelt operand of a comparison can plausibly name: those of the comparison's
// kind, other than the one at position `other` on its other side (-1 for none), since comparing
// an attribute with itself is no reading of it.
std::vector<std::string> AttributesOfKind(const TableHeader& header, bool numeric, int other);
// "attributes a, b, c", the first `listed` of them and "..." for more.
std::string AttributeList(const TableHeader& header, size_t listed);
// Whether a text reads as a number: optional spaces, a sign, digits.
bool IsNumberLiteral(std::string_view text);
bool IsSingleQuoted(std::string_view text);
bool StartsWithOtherQuote(std::string_view text);
// Whether names can be written in a projection list or rename target and read back as
// themselves, each once: none empty, with a space at its edge, a comma, a parenthesis or a quote.
bool WritableNames(const std::vector<std::string>& names);
// A fix on the query line: `span` replaced by `replacement`.
Fix QueryFix(TextSpan span, std::string replacement);
// Whether `word` is `keyword` up to the case of its letters.
bool SameIgnoringCase(std::string_view word, std::string_view keyword);
// The one name of `names` that `word` spells up to case, or empty: a fix that is certain.
std::string OnlyCaseMatch(std::string_view word, const std::vector<std::string>& names);
// A text literal in quotes, as a student writes one; shown as it stands, other operands quoted.
std::string ShownOperand(std::string_view operand);

// The family that renders a failure of each reason, at the piece where evaluation decided it. No
// default: a new reason does not build until a family is given it, so that it never ends as the
// generic finding of a failure no family located.
enum class Renderer { kNone, kTableNames, kShapes, kProjection, kRename, kConditions };
constexpr Renderer RendererOf(FailureReason reason) {
  switch (reason) {
    case FailureReason::kNone:
      return Renderer::kNone;
    case FailureReason::kUnknownOperator:
    case FailureReason::kNamesNoTable:
      return Renderer::kTableNames;
    case FailureReason::kShapesDiffer:
      return Renderer::kShapes;
    case FailureReason::kEmptyProjection:
    case FailureReason::kNoSuchAttribute:
      return Renderer::kProjection;
    case FailureReason::kTargetWithoutParenthesis:
    case FailureReason::kTooFewNames:
      return Renderer::kRename;
    case FailureReason::kNotACondition:
    case FailureReason::kNoSecondCondition:
    case FailureReason::kNoOperandComma:
    case FailureReason::kNoAttributeOperand:
    case FailureReason::kOperandKindsDiffer:
      return Renderer::kConditions;
  }
  return Renderer::kNone;
}

// The notes and edits a finding carries besides its message.
struct Extra {
  std::vector<std::string> notes = {};
  std::vector<Fix> fixes = {};
  std::string unprovenNote = {};  // see Finding::unprovenNote
};

// What a name that names nothing plausibly meant. The candidates are the names of the kind of
// thing that can stand where it stands (the tables for a table, the operators for an operator,
// the attributes of the table in scope for an attribute), so that a suggestion reads the piece
// and not only its letters.
struct NameReading {
  // Best first: those equal to the name but for case and the accents of Latin letters, when there
  // are any; otherwise those a plausible slip away (NearestNames).
  std::vector<std::string> candidates;
  bool sameButForCase = false;  // the candidates differ from the name only in case or accents
  // The candidates are no spelling of the name but another reading of it (ReadAttribute): a
  // name it is the end or the start of ("id" for "mid"), or one of the same meaning ("town" for
  // "city").
  bool otherWord = false;
  // The one candidate, when only one is plausible: a fix to be proven by a run.
  const std::string* Only() const { return candidates.size() == 1 ? &candidates.front() : nullptr; }
};
// The fix that writes the one plausible reading over `span`, which a run must prove (the query
// with it applied evaluates), with "did you mean" in its place when none does; the note alone
// when several readings are plausible. False when there is none.
bool OfferReading(const NameReading& reading, TextSpan span, Extra& extra,
                  std::string_view prefix = {});

struct QueryLint {
  QueryLint(const QueryTree& tree, const EvaluationTrace& trace, const NearValues& near,
            const FileFacts& file, const CheckTuning& tuning, std::vector<Finding>& findings);

  // Adds a finding of rule `name` at `span`; past the tuning's mostQueryFindings only the finding
  // at the piece where evaluation failed (`atFailure`) is added, and the rest are counted for one
  // closing note. Returns its index in the findings, or Finding::kRootCause when left out.
  size_t Report(FindingId name, TextSpan span, std::vector<std::string> args, Extra extra = {},
                AtPiece at = AtPiece::kFails, bool atFailure = false);
  // A finding of a rule that makes relalg fail where rows reach the piece at `node`.
  size_t ReportFailing(const QueryNode& node, bool reached, FindingId name, TextSpan span,
                       std::vector<std::string> args, Extra extra = {}) {
    return Report(name, span, std::move(args), std::move(extra), At(node, reached),
                  FailedHere(node));
  }
  AtPiece At(const QueryNode& node, bool reached) const {
    if (FailedHere(node)) return AtPiece::kFails;
    if (failure) return reached ? AtPiece::kReachedAfterFailure : AtPiece::kNotGotTo;
    return reached ? AtPiece::kHeldUp : AtPiece::kNotReached;
  }
  // The finding of the slip in the query's text that a finding of rule `name` at `span` follows
  // from: relalg's reading of a piece that holds the slip is garbled by it.
  size_t SlipBehind(FindingId name, TextSpan span) const;
  // The slip in an operand of a comparison that names no attribute, when the operand names one
  // without the slip's quote or parenthesis (or holds a parenthesis relalg's cut left in it).
  size_t SlipInOperands(const QueryNode& node, const TableHeader& header) const;
  // Words of `names` separated by spaces, where commas were meant: the words, when there are
  // more of them than names; empty otherwise.
  template <typename Names>
  std::vector<std::string> WordsOf(const Names& names) const;

  std::string_view Text(TextSpan span) const { return tree.Text(span); }
  const NodeOutcome* Outcome(NodeId id) const {
    if (id == kNoNode || id >= trace.nodes.size() || !trace.nodes[id].evaluated) return nullptr;
    return &trace.nodes[id];
  }
  // What compiling the condition node `id` against its table's header decided, if it was compiled.
  const ConditionDecision* Decision(NodeId id) const {
    if (id >= trace.decisions.size() || !trace.decisions[id].decided) return nullptr;
    return &trace.decisions[id];
  }
  // Why evaluation failed at table expression `id`, as the evaluator decided it.
  FailureReason FailureAt(NodeId id) const {
    return id < trace.nodes.size() ? trace.nodes[id].failure.reason : FailureReason::kNone;
  }
  ConditionCount Count(NodeId id) const {
    return id < trace.conditions.size() ? trace.conditions[id] : ConditionCount{};
  }
  // Whether the failure of evaluation is at this node.
  bool FailedHere(const QueryNode& node) const { return failure && failure->span() == node.span; }
  // The file's finding that declared `attribute` with a type that looks numeric, if any.
  size_t CauseOfType(const Table::attrData& attribute) const {
    for (const TypeCause& cause : typeCauses) {
      if (cause.attribute == attribute.name && cause.type == attribute.type) return cause.finding;
    }
    return Finding::kRootCause;
  }
  // NearestNames for the first findings that ask, up to the tuning's suggestions: a query with a
  // million broken pieces over a hundred thousand tables must not cost their product.
  std::vector<std::string> Nearest(std::string_view word, const std::vector<std::string>& names,
                                   size_t limit = 3) {
    if (suggestionsLeft == 0) return {};
    --suggestionsLeft;
    return NearestNames(word, names, limit);
  }
  // The reading of `word` among `names`, under the same budget: every suggestion the query's
  // findings make goes through here.
  NameReading ReadName(std::string_view word, const std::vector<std::string>& names,
                       size_t limit = 3);
  // ReadName for an attribute, and where it finds nothing, the readings a name of an attribute
  // has besides its spelling: the one attribute the name is the end or the start of, with at most
  // a few bytes more and fewer than it has ("id" in a table of "mid"), or the one of the same
  // meaning among a few words that name the same thing in homework tables ("town" for "city",
  // "birth" or "year" for "born"). Either is a guess for a run to prove, as every reading is.
  NameReading ReadAttribute(std::string_view word, const std::vector<std::string>& names,
                            size_t limit = 3);
  // What a qualified operand or list name `qualified` ("Film.title", "M2.name") means among the
  // tables table expression `under` reads: the one attribute of `header` (the header at the
  // piece) that the qualifier's table gives the name. The qualifier is a loaded table outside a
  // rename or a rename's target, named once among them; a target's own names are read first,
  // then those of the table it renames, by position ("M2.name" after
  // rename(Member, M2(mid2, name2, ...)) is name2), and a table read only through a rename
  // gives its names that way too. Empty when no single attribute is meant, or when the
  // attribute the qualifier leaves is also another table's (dropping the qualifier would then
  // pick one of the two by position, not by the qualifier).
  // It walks the tables under the piece, so only the first of the tuning's suggestions get it.
  // With `guessed`, a name the qualifier's table does not have is read as ReadAttribute reads it
  // among that table's names (Member.id as mid), and *guessed says so: a guess a run must prove.
  std::string QualifiedMeaning(NodeId under, std::string_view qualified, const TableHeader& header,
                               bool* guessed = nullptr);
  // Marks finding `index` (kRootCause: nothing) as one whose fixes write qualified names as the
  // attributes they name.
  void NoteQualifiedFix(size_t index) {
    if (index != Finding::kRootCause) qualifiedFixes.push_back(index);
  }
  // Makes the first of the findings NoteQualifiedFix marked carry the edits of them all, and the
  // others follow from it: a query with F2.director, F2.id and F2.title still fails while any of
  // them stands, so a fix that writes one alone would mend nothing a run can show.
  void GatherQualifiedFixes();
  // Whether `condition` compiles against `header` with no piece that fails: what the condition
  // compiler decides, so that a fix never trades a slip for an error.
  bool CompilesAgainst(std::string_view condition, const TableHeader& header);
  // The table expression the selection being looked at selects from; kNoNode outside one.
  NodeId SelectedTable() const {
    return renamingSelect == kNoNode ? kNoNode : tree.Node(renamingSelect).first;
  }
  // Whether relalg's evaluation of `query`, a mended query line, succeeds over the tables already
  // loaded, or (when it names a table the loading left out) runs whatever the rows of the file's
  // tables: the proof a fix of a query that fails needs, for the first
  // CheckTuning::queryFixTrials that ask.
  enum class Trial : uint8_t { kRuns, kFails, kRunsOverHeaders };
  Trial Runs(std::string_view query) {
    if (!evaluates || queryRunsLeft == 0 || query.size() > tuning.longestRewritten) {
      return Trial::kFails;
    }
    --queryRunsLeft;
    return evaluates(query);
  }
  // Adds `fix` to `extra` when the trial of the query line it leaves, `mended`, says it runs (and
  // says so in `provenOverHeaders` when the headers decided); false when it fails.
  bool OfferIfRuns(std::string_view mended, Fix fix, Extra& extra, bool& provenOverHeaders) {
    const Trial trial = Runs(mended);
    if (trial == Trial::kFails) return false;
    provenOverHeaders = provenOverHeaders || trial == Trial::kRunsOverHeaders;
    extra.fixes.push_back(std::move(fix));
    return true;
  }
  // Adds `fix` to `extra` when `mended` runs whatever the rows of the file's tables (evaluated
  // over their headers with no rows, no part of a condition failing where a row would reach it):
  // the proof of a fix where the attributes decide, which reads no row. Under the budget of Runs.
  bool OfferIfRunsOverHeaders(std::string_view mended, Fix fix, Extra& extra,
                              bool& provenOverHeaders) {
    if (!runsOverHeaders || queryRunsLeft == 0 || mended.size() > tuning.longestRewritten) {
      return false;
    }
    --queryRunsLeft;
    if (!runsOverHeaders(mended)) return false;
    provenOverHeaders = true;
    extra.fixes.push_back(std::move(fix));
    return true;
  }
  // The header of the file's first table named exactly `name`, or nullptr.
  const TableHeader* LoadedTable(std::string_view name) const {
    auto found = std::find(tableNames.begin(), tableNames.end(), name);
    const size_t position = static_cast<size_t>(found - tableNames.begin());
    return position < tableHeaders.size() ? &tableHeaders[position] : nullptr;
  }

  const QueryTree& tree;
  // The query line's tokens, for every reader of its text.
  const QueryTokens tokens;
  const EvaluationTrace& trace;
  const NearValues& near;
  const CheckTuning& tuning;
  std::vector<Finding>& findings;
  const std::vector<std::string>& tableNames;
  const std::vector<TableHeader>& tableHeaders;
  const std::vector<TypeCause>& typeCauses;
  std::optional<QueryError> failure;
  std::optional<TextIndex> index;
  // The selection whose condition is being looked at: the rename its qualified names call for,
  // and the finding that carries it (the others it mends follow from that one).
  std::optional<QualifiedRenaming> renaming;
  NodeId renamingSelect = kNoNode;
  size_t renamingsLeft;
  size_t renamingFinding = Finding::kRootCause;
  std::vector<size_t> qualifiedFixes;  // see NoteQualifiedFix
  // The rename a product of a table with itself calls for (SelfProductRename), worked out for the
  // selection at selfRenamingSelect when one of its comparisons first compares a name with
  // itself, and the finding that carries it.
  std::optional<SelfRenaming> selfRenaming;
  std::optional<WordCounts> queryWords;  // counted for the first SelfProductRename
  NodeId selfRenamingSelect = kNoNode;
  size_t selfRenamingFinding = Finding::kRootCause;
  size_t suggestionsLeft;
  size_t qualifiedReadingsLeft;  // QualifiedMeaning's walks
  size_t conditionsLeft;         // CompilesAgainst's and ReadsAsCondition's tries
  std::function<Trial(std::string_view query)> evaluates;       // see Runs
  std::function<bool(std::string_view query)> runsOverHeaders;  // see OfferIfRunsOverHeaders
  size_t queryRunsLeft;
  // See QueryCheck.
  bool kindsCanFail = false;
  std::vector<size_t> typesReadAsText;
  size_t added = 0;    // findings added, besides the one where evaluation failed
  size_t leftOut = 0;  // findings past the tuning's mostQueryFindings
  // The findings of slips of notation, with the text their prefix form replaces.
  std::vector<std::pair<size_t, TextSpan>> slipFindings;
  // The findings of the text's slips that garble relalg's reading, with where they stand.
  struct SlipCause {
    TextSpan at;
    TextSpan region;
    size_t finding;
  };
  std::vector<SlipCause> causes;
};

template <typename Names>
std::vector<std::string> QueryLint::WordsOf(const Names& names) const {
  std::vector<std::string> words;
  for (TextSpan span : names) {
    std::string_view name = Text(span);
    for (size_t at = 0; at < name.size();) {
      size_t end = name.find(' ', at);
      if (end == std::string_view::npos) end = name.size();
      if (end > at) words.emplace_back(name.substr(at, end - at));
      at = end + 1;
    }
  }
  if (words.size() <= names.size()) return {};
  return words;
}
