// Builds queries and conditions from fuzzer bytes, over a few fixed tables, so that the fuzzer
// explores the evaluator rather than the loader. Every byte is a choice; running out of bytes
// picks the simplest option, so every input gives a text. Also what the checker's fuzz targets
// share with its tests: the input a target's first byte picks, and when a fix mends its finding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"

class ByteChoices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  unsigned Next(unsigned range) {
    if (size_ == 0) return 0;
    --size_;
    return *data_++ % range;
  }
  template <size_t N>
  const char* Pick(const char* const (&options)[N]) {
    return options[Next(N)];
  }
  bool empty() const { return size_ == 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// R and S are in no particular order and hold duplicates; T swaps S's kinds; E is empty.
inline const char* FuzzDatabase() {
  return "R(a int, b char(3))\n3,'x'\n1,'y'\n3,'x'\n-2,'ab'\n1,'ab '\n0,''\n\n"
         "S(a int, d char(3))\n1,'y'\n5,'x'\n3,'x'\n1,'y'\n\n"
         "T(d char(3), c int)\n'x',2\n'y',1\n\n"
         "E(a int, b char(3))\n";
}

inline std::string Spaces(ByteChoices& in) {
  static const char* const kSpaces[] = {"", "", "", " ", "  "};
  return in.Pick(kSpaces);
}

inline std::string Operand(ByteChoices& in) {
  static const char* const kOperands[] = {"a",   "b",   "c",     "d",     "1",           "3",  "-2",
                                          "'x'", "'y'", "'ab'",  "'ab '", "''",          " 1", " b",
                                          "'('", "')'", "'x,y'", "zz",    "99999999999", "'5'"};
  return in.Pick(kOperands);
}

inline std::string ConditionText(ByteChoices& in, int depth) {
  static const char* const kComparisons[] = {"EQ", "NEQ", "LT", "LTE", "GT", "GTE", "eq", "XX"};
  unsigned choice = depth > 8 ? 0 : in.Next(8);
  switch (choice) {
    case 0:
    case 1:
    case 2:
      return std::string(in.Pick(kComparisons)) + Spaces(in) + "(" + Operand(in) + "," +
             Operand(in) + (in.Next(8) == 0 ? "" : ")");
    case 3:
      return "NOT(" + Spaces(in) + ConditionText(in, depth + 1) + ")";
    case 4:
    case 5:
      return std::string(in.Next(2) ? "AND" : "OR") + "(" + Spaces(in) +
             ConditionText(in, depth + 1) + Spaces(in) + "," + Spaces(in) +
             ConditionText(in, depth + 1) + ")";
    case 6:
      return "AND(" + ConditionText(in, depth + 1) + ")";
    default:
      return Operand(in);
  }
}

inline std::string Query(ByteChoices& in, int depth, int& products) {
  static const char* const kNames[] = {"R", "S", "T", "E", "R ", "X", "", " R"};
  static const char* const kLists[] = {"a",   "b", "a, b", "b,a",  "a ,b",  "a, a",
                                       "a, ", "",  "c",    "d, c", "a, ,b", "zz"};
  static const char* const kTargets[] = {"X(p, q)", "X (p,q)", "X(p ,q)",  "X(p)",
                                         "X",       "X(,q)",   "X(p,q,r)", "X(p,q"};
  unsigned choice = depth > 6 || in.empty() ? 0 : in.Next(10);
  std::string open = Spaces(in) + "(" + Spaces(in);
  switch (choice) {
    case 0:
    case 1:
      return in.Pick(kNames);
    case 2:
    case 3:
    case 4: {
      static const char* const kBinary[] = {"union", "minus", "product", "Union"};
      std::string op = in.Pick(kBinary);
      if (op == "product" && ++products > 2) op = "union";
      std::string second = Query(in, depth + 1, products);
      std::string first = Query(in, depth + 1, products);
      return op + open + first + Spaces(in) + "," + Spaces(in) + second + ")";
    }
    case 5:
      return "project" + open + Query(in, depth + 1, products) + "," + Spaces(in) +
             in.Pick(kLists) + ")";
    case 6:
      return "rename" + open + Query(in, depth + 1, products) + "," + Spaces(in) +
             in.Pick(kTargets) + ")";
    case 7:
    case 8:
      return "select" + open + Query(in, depth + 1, products) + "," + Spaces(in) +
             ConditionText(in, 0) + (in.Next(8) == 0 ? "" : ")");
    default:
      return "join(" + Query(in, depth + 1, products) + ")";
  }
}

// Whether the query (the input's first line) names "product" more than once: nested products of
// fuzzer-made tables ask for billions of rows, a cost the user asked for rather than a fault.
inline bool QueryHasTwoProducts(std::string_view input) {
  const std::string_view query = input.substr(0, input.find('\n'));
  const size_t first = query.find("product");
  return first != std::string_view::npos &&
         query.find("product", first + 1) != std::string_view::npos;
}

// A fuzz target's input, whose first byte (modulo `forms`) picks its form: 0 takes the other
// bytes as the whole file; any other form builds a query from them and follows it with the
// tables `tables(form, choices)` writes, which may go on taking choices where the query stopped.
// Nothing for inputs over 16 KiB (the loader and the evaluator are linear or n log n, so longer
// inputs only slow the search down) or for queries with two products.
template <typename Tables>
std::optional<std::string> FuzzInput(const uint8_t* data, size_t size, unsigned forms,
                                     Tables tables) {
  if (size == 0 || size > 16384) return std::nullopt;
  const unsigned form = data[0] % forms;
  std::string input;
  if (form == 0) {
    input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    ByteChoices in(data + 1, size - 1);
    int products = 0;
    input = Query(in, 0, products) + "\n\n";
    input += tables(form, in);
  }
  if (QueryHasTwoProducts(input)) return std::nullopt;
  return input;
}

// Whether `finding` is gone once its fix is applied: `after`, the findings of the mended input,
// have none of its id from its start to the end of the text the fix wrote. fuzz_fixes holds the
// fixes on fuzzed inputs to it, the end-to-end test FixesWorkWhenApplied every fix of its cases.
inline bool Mended(const Finding& finding, const std::vector<Finding>& after) {
  const Fix& fix = finding.fixes.front();
  const size_t begin = fix.line == finding.line ? std::min(finding.column, fix.column) : fix.column;
  const size_t end = fix.column + std::max<size_t>(fix.replacement.size(), 1);
  return std::none_of(after.begin(), after.end(), [&](const Finding& f) {
    return f.id == finding.id && f.line == fix.line && f.column >= begin && f.column <= end;
  });
}
