// Unit tables for the pieces whose faults would be hard to see end to end: the record order, the
// reading of integers, row lines against their printed form, and the argument split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/argument_split.h"
#include "tables/row_line.h"
#include "values/record.h"
#include "values/value_store.h"

namespace {

TEST(RecordOrder, TextsCompareByQuotedForm) {
  // {left, right, expected sign of left against right}
  const struct {
    const char* left;
    const char* right;
    int order;
  } cases[] = {
      {"ab", "abc", -1}, {"AB", "ab", -1}, {"", "a", -1},         {"ab", "ab!", 1},
      {"ab", "ab ", 1},  {"", " ", 1},     {"a\x80", "a\x7f", 1}, {"same", "same", 0},
      {"ab", "ab'", -1}, {"ab'", "ab", 1},
  };
  ValueStore store;
  for (const auto& c : cases) {
    Record left({store.MakeString(c.left)});
    Record right({store.MakeString(c.right)});
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    EXPECT_EQ(left < right, c.order < 0);
    EXPECT_EQ(left > right, c.order > 0);
  }
}

TEST(RecordOrder, FirstDifferingPositionDecides) {
  ValueStore store;
  Record a({store.MakeNumber(1), store.MakeString("b")});
  Record b({store.MakeNumber(2), store.MakeString("a")});
  Record negative({store.MakeNumber(-3), store.MakeString("z")});
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(negative < a);
  Record same({store.MakeNumber(1), store.MakeString("b")});
  EXPECT_FALSE(a < same);
  EXPECT_FALSE(a > same);
}

TEST(RecordOrder, ProjectionAndConcatenationShareValues) {
  ValueStore store;
  const Value* x = store.MakeString("x");
  const Value* one = store.MakeNumber(1);
  const Value* two = store.MakeNumber(2);
  Record joined = Record({one}) + Record({x, two});
  ASSERT_EQ(joined.Size(), 3);
  EXPECT_EQ(&joined.GetValue(1), x);
  Record projected = joined.GetValues({2, 0, 2});
  ASSERT_EQ(projected.Size(), 3);
  EXPECT_EQ(&projected.GetValue(0), two);
  EXPECT_EQ(&projected.GetValue(1), one);
  EXPECT_EQ(joined.GetValues({}).Size(), 0);
}

TEST(Values, ReadIntegerLikeAtoiWithSaturation) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},
      {" 12", 12},
      {"\t\n-3", -3},
      {"+4", 4},
      {"12abc", 12},
      {"'5'", 0},
      {"", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1},
      {"+ 1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.text), c.value) << c.text;
}

// The echo copies every row line that "prints as read" instead of printing its row. That shortcut
// is right only while the test agrees with the printer: for every form of cell, and for lines
// built from them, the line prints as read exactly when printing the row it reads gives the line
// back. A change to how a value prints that the test does not follow fails here.
TEST(RowLines, PrintsAsReadAgreesWithThePrinter) {
  const std::vector<std::string> numbers = {
      "0",  "7",   "-7",  "42",  "-0",         "+7",         "007",        " 7",         "7 ",
      "7x", "",    "x",   "-",   "2147483647", "2147483648", "-2147483648", "-2147483649",
      "999999999", "1000000000", "99999999999"};
  const std::vector<std::string> texts = {"'a'", "''", "'a b'", "a",  "'a",    "a'",  "x'a'y",
                                          "'",   "",   "'a'b'", " 'a'", "'a' ", "'it''s'"};
  auto check = [](const std::string& line, const AttributeKinds& kinds) {
    ValueStore store;
    std::vector<ValueRef, LargeAllocator<ValueRef>> cells;
    const bool readAsPrinted = ReadRowLine(line, kinds, store, cells);
    std::string printed;
    {
      Output out(&printed);
      PrintRow(Row(cells.data(), cells.size()), out);
      out.Flush();
    }
    std::string echoed;
    {
      Output out(&echoed);
      PrintRowLine(line, kinds, out);
      out.Flush();
    }
    SCOPED_TRACE("line: " + line);
    const bool printsAsRead = printed == line + "\n";
    EXPECT_EQ(readAsPrinted, printsAsRead);
    EXPECT_EQ(RowLinePrintsAsRead(line, kinds), printsAsRead);
    EXPECT_EQ(echoed, printed) << "printing a line without keeping it prints its row";
  };
  for (const std::string& cell : numbers) {
    check(cell, {1});
    ValueStore store;
    bool printsAsRead = true;
    const ValueRef value = ReadCell(cell, true, store, printsAsRead);
    std::string printed;
    Output out(&printed);
    PrintCell(*value, out);
    out.Flush();
    EXPECT_EQ(PrintsAsRead(FormOfCell(cell, true)), printed == cell) << cell;
  }
  for (const std::string& cell : texts) {
    check(cell, {0});
    ValueStore store;
    bool printsAsRead = true;
    const ValueRef value = ReadCell(cell, false, store, printsAsRead);
    std::string printed;
    Output out(&printed);
    PrintCell(*value, out);
    out.Flush();
    EXPECT_EQ(PrintsAsRead(FormOfCell(cell, false)), printed == cell) << cell;
  }
  // Lines of two cells, and lines with too few or surplus cells.
  for (const std::string& number : numbers) {
    for (const std::string& text : texts) {
      check(number + "," + text, {1, 0});
      check(text + "," + number, {0, 1});
    }
  }
  check("1", {1, 1});
  check("1,2,3", {1, 1});
  check("'a','b'", {0});
}

TEST(ArgumentSplit, CutsAtTheFirstCommaOutsideParentheses) {
  const struct {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {
      {"union(R,S)", "R", "S"},
      {"union (R, S)", "R", "S"},
      {"project(R, a, b)", "R", "a, b"},
      {"rename(R, T(x, y))", "R", "T(x, y)"},
      {"select(R, EQ(a,1))", "R", "EQ(a,1)"},
      {"minus(union(R,S), T)", "union(R,S)", "T"},
      {"product(select(R, EQ(a,'(')), S)", "select(R, EQ(a,'('))", "S"},
      {"union(R ,S )", "R ", "S "},
      {"union(R,S", "R", "S"},
      {"union(R,S) x", "R", "S"},
      {"f(a),(b,c)", "a),(b", "c"},
      {"f('a,b',c)", "'a", "b',c"},
      {"f(,x)", "", "x"},
      {"R,S", "R", "S"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    TextIndex index(text);
    size_t open = index.NextOpen(0, text.size());
    auto split = SplitArguments(index, 0, open, text.size());
    ASSERT_TRUE(split) << c.text;
    EXPECT_EQ(text.substr(split->firstBegin, split->firstEnd - split->firstBegin), c.first)
        << c.text;
    EXPECT_EQ(text.substr(split->secondBegin, split->secondEnd - split->secondBegin), c.second)
        << c.text;
  }
  for (const char* unsplittable : {"R", "join(R)", "union(R,   ", "f((a,b))", ""}) {
    std::string text = unsplittable;
    TextIndex index(text);
    EXPECT_FALSE(SplitArguments(index, 0, index.NextOpen(0, text.size()), text.size()))
        << unsplittable;
  }
}

// A piece inside a longer text splits as if it stood alone, whatever the quotes before it.
TEST(ArgumentSplit, PiecesOfALongerText) {
  std::string text = "x'(,' union(a,'(',b)";
  TextIndex index(text);
  size_t begin = text.find('u');
  auto split = SplitArguments(index, begin, index.NextOpen(begin, text.size()), text.size());
  ASSERT_TRUE(split);
  EXPECT_EQ(text.substr(split->firstBegin, split->firstEnd - split->firstBegin), "a");
  EXPECT_EQ(text.substr(split->secondBegin, split->secondEnd - split->secondBegin), "'(',b");
}

}  // namespace
