// The fast operators against their straightforward definitions, on the edge cases the language
// names and on random tables, including first operands that are not in ascending order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/line_reader.h"
#include "query/error.h"
#include "reference_ops.h"
#include "eval/row_algorithms.h"
#include "tables/table.h"
#include "support/two_cores.h"

namespace {

// Builds a table from a header line and row lines, with values from `store`.
Table Make(ValueStore& store, const std::string& header, const std::vector<std::string>& rows) {
  Table table(header);
  for (const std::string& row : rows) table.addRow(row, store);
  return table;
}

std::vector<std::string> Rows(const Table& table) {
  std::vector<std::string> rows;
  for (int64_t i = 0; i < table.RowNumber(); ++i) {
    std::string out;
    {
      Output sink(&out);
      table.GetRow(i).PrintRow(sink);
      sink.Flush();
    }
    out.pop_back();
    rows.push_back(out);
  }
  return rows;
}

using Lines = std::vector<std::string>;

TEST(Operators, UnionEdgeCases) {
  ValueStore store;
  const struct {
    Lines first, second, expected;
  } cases[] = {
      {{"3", "1", "3"}, {}, {"3", "1", "3"}},
      {{}, {"3", "1", "3"}, {"1", "3"}},
      {{"1", "3"}, {"2", "3"}, {"1", "2", "3"}},
      {{"3", "1"}, {"2"}, {"2", "3", "1"}},
      {{"3", "1", "2"}, {"2"}, {"3", "1", "2"}},  // never the same row twice
      {{"5", "1", "9", "2"},
       {"8", "3", "0", "10", "4"},
       {"0", "3", "4", "5", "1", "8", "9", "2", "10"}},
  };
  for (const auto& c : cases) {
    Table first = Make(store, "F(a int)", c.first);
    Table second = Make(store, "S(b int)", c.second);
    Table fast = second.RowNumber() == 0 ? first : UnionOf(first, second);
    EXPECT_EQ(Rows(fast), c.expected);
    EXPECT_EQ(fast.GetTableName(), "F");
    EXPECT_TRUE(SameTable(fast, ReferenceUnion(first, second)));
  }
}

TEST(Operators, DifferenceEdgeCases) {
  ValueStore store;
  const struct {
    Lines first, second, expected;
  } cases[] = {
      {{"1", "2", "3", "5"}, {"2", "4", "5"}, {"1", "3"}},
      {{"1", "7", "9"}, {"2"}, {"1", "7", "9"}},
      {{"4", "4"}, {"4"}, {"4"}},
      {{"4"}, {"4", "4"}, {}},
      {{"3", "1"}, {"1"}, {"3"}},
      {{"1", "3", "2"}, {"2"}, {"1", "3"}},
      {{"2", "1", "2", "2"}, {"2", "2"}, {"1", "2"}},
  };
  for (const auto& c : cases) {
    Table first = Make(store, "F(a int)", c.first);
    Table second = Make(store, "S(b int)", c.second);
    Table fast = DifferenceOf(first, second);
    EXPECT_EQ(Rows(fast), c.expected);
    EXPECT_TRUE(SameTable(fast, ReferenceMinus(first, second)));
  }
  Table first = Make(store, "F(a int, b char(1))", {"1,'a'", "1,'b'"});
  Table second = Make(store, "S(a int, b char(1))", {"1,'b'"});
  EXPECT_EQ(Rows(DifferenceOf(first, second)), Lines{"1,'a'"});
}

TEST(Operators, SortedInsertionKeepsForeignOrder) {
  ValueStore store;
  Table table = Make(store, "T(a int)", {"1", "3"});
  table.addRowExtra(Record({store.MakeNumber(2)}));
  EXPECT_EQ(Rows(table), (Lines{"1", "2", "3"}));
  table = Make(store, "T(a int)", {"3", "1"});
  table.addRowExtra(Record({store.MakeNumber(2)}));
  EXPECT_EQ(Rows(table), (Lines{"2", "3", "1"}));
  table.addRowExtra(Record({store.MakeNumber(3)}));
  EXPECT_EQ(Rows(table), (Lines{"2", "3", "1"}));
}

// Random tables with few distinct values, so that duplicates and ties are common.
class RandomTables {
 public:
  explicit RandomTables(unsigned seed) : random_(seed) {}

  Table Next(ValueStore& store, const std::string& header, size_t maxRows) {
    Table table(header);
    size_t rows = Pick(maxRows + 1);
    for (size_t i = 0; i < rows; ++i) {
      std::string line;
      for (size_t j = 0; j < table.AttrCount(); ++j) {
        if (j != 0) line += ',';
        if (table.Header()[j].IsNumeric()) {
          line += std::to_string(static_cast<int>(Pick(7)) - 3);
        } else {
          static const char* const kTexts[] = {"'a'", "'ab'",  "'ab '", "'B'",
                                               "''",  "'ab!'", "'\xe1'"};
          line += kTexts[Pick(7)];
        }
      }
      table.addRow(line, store);
    }
    return table;
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

TEST(Operators, FastOperatorsMatchDefinitionsOnRandomTables) {
  const char* const headers[] = {"T(a int)", "T(s char(3))", "T(a int, s char(3))",
                                 "T(s char(3), a int, t char(2))", "T()"};
  RandomTables random(20261215);
  for (int round = 0; round < 400; ++round) {
    ValueStore store;
    const std::string header = headers[round % 5];
    Table first = random.Next(store, header, 12);
    Table second = random.Next(store, header, 12);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(SameTable(UnionOf(first, second), ReferenceUnion(first, second)));
    ASSERT_TRUE(SameTable(DifferenceOf(first, second), ReferenceMinus(first, second)));
    ASSERT_TRUE(SameTable(ProductOf(first, second), ReferenceProduct(first, second)));
    std::vector<int> columns;
    std::vector<Table::attrData> projected;
    for (size_t k = 0; k < 3 && first.AttrCount() > 0; ++k) {
      int column = static_cast<int>(random.Pick(first.AttrCount()));
      columns.push_back(column);
      projected.push_back(first.Header()[static_cast<size_t>(column)]);
    }
    ASSERT_TRUE(SameTable(ProjectionOf(first, columns, projected),
                          ReferenceProject(first, columns, projected)));
  }
}

// A projection picked by name holds only its header's handles. A header can hold one attribute
// at several columns under one handle (a product with a projection of the same table: a, b, a):
// a name, and so its handle, stands for the last such column, on the narrow path and on the wide
// one (70,000 places).
TEST(Operators, ProjectionByNameTakesTheLastColumnOfEachHandle) {
  ValueStore store;
  RandomTables random(21);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Table r = random.Next(store, "R(a int, b char(5))", 8);
    const Table onlyA =
        ProjectionOf(r, std::vector<int>{0}, TableHeader::Picked(r.Header(), std::vector<int>{0}));
    const Table table = ProductOf(r, onlyA);  // a, b, a: the two a share a handle
    ASSERT_EQ(table.Header().HandleList()[0], table.Header().HandleList()[2]);
    for (size_t places : {size_t{3}, size_t{70'000}}) {
      std::vector<int> columns;  // b, a, b, a, ...: the last column of each name
      for (size_t j = 0; j < places; ++j) columns.push_back(j % 2 == 0 ? 1 : 2);
      TableHeader::Handles handles;
      for (int column : columns) {
        handles.push_back(table.Header().HandleList()[static_cast<size_t>(column)]);
      }
      const Table byName =
          ProjectionByName(table, TableHeader::WithHandles(table.Header(), std::move(handles)));
      ASSERT_TRUE(SameTable(
          byName, ReferenceProject(table, columns,
                                   TableHeader::Picked(table.Header(), columns).ToVector())));
    }
  }
}

// Larger tables whose rows mostly differ, some of them sharing the leading numbers that sort keys
// hold, worked on two threads from a few hundred entries on: keys shared once on each side, keys
// shared by more rows, and the cut between the two threads' parts.
TEST(Operators, UnionAndDifferenceMatchDefinitionsInTwoParts) {
  WorkTuning tuning;
  tuning.parallelMinimum = 64;
  std::mt19937 random(12);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto rows = [&](int count, int ids) {
    Lines lines;
    for (int i = 0; i < count; ++i) {
      lines.push_back(std::to_string(pick(ids)) + "," + std::to_string(pick(2)) + ",'" +
                      std::string(1, static_cast<char>('a' + pick(3))) + "'");
    }
    return lines;
  };
  for (int round = 0; round < 40; ++round) {
    ValueStore store;
    const int ids = 50 + pick(400);
    Table first = Make(store, "F(id int, grp int, name char(1))", rows(150 + pick(100), ids));
    Table second = Make(store, "S(id int, grp int, name char(1))", rows(150 + pick(100), ids));
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(SameTable(UnionOf(first, second, tuning), ReferenceUnion(first, second)));
    ASSERT_TRUE(SameTable(DifferenceOf(first, second, tuning), ReferenceMinus(first, second)));
  }
}

// Tables large enough that sorting deals their keys into buckets in place before sorting each
// bucket: first holds ids 0..n-1 and second ids n/2..3n/2-1, both shuffled, each id with a second
// column that keys must order too. The union keeps first's order and, as every new id is larger
// than all of first's, appends the new rows in ascending order; the difference keeps first's rows
// with ids below n/2.
TEST(Operators, LargeTablesSortedInBuckets) {
  constexpr int n = 400'000;
  std::mt19937 random(5);
  std::vector<int> firstIds(n), secondIds(n);
  for (int i = 0; i < n; ++i) {
    firstIds[i] = i;
    secondIds[i] = n / 2 + i;
  }
  std::shuffle(firstIds.begin(), firstIds.end(), random);
  std::shuffle(secondIds.begin(), secondIds.end(), random);
  auto line = [](int id) { return std::to_string(id) + "," + std::to_string(id % 3 - 1); };
  ValueStore store;
  Table first("F(id int, tag int)"), second("S(id int, tag int)");
  for (int id : firstIds) first.addRow(line(id), store);
  for (int id : secondIds) second.addRow(line(id), store);

  Lines expectedUnion, expectedDifference;
  for (int id : firstIds) {
    expectedUnion.push_back(line(id));
    if (id < n / 2) expectedDifference.push_back(line(id));
  }
  for (int id = n; id < n + n / 2; ++id) expectedUnion.push_back(line(id));
  EXPECT_EQ(Rows(UnionOf(first, second)), expectedUnion);
  EXPECT_EQ(Rows(DifferenceOf(first, second)), expectedDifference);
}

TEST(Operators, CompiledConditionsMatchTheirReading) {
  const char* const conditions[] = {
      "EQ(a,1)",
      "NEQ(s,'ab')",
      "LT(s,'ab ')",
      "GTE(a,-1)",
      "LTE(1,a)",
      "GT('ab',s)",
      "NOT(EQ(a,0))",
      "AND(GT(a,0),OR(EQ(s,'a'),EQ(s,'B')))",
      "OR(LT(a,-2), NOT( EQ(a,1)))",
      "xx(a,1)",
      "EQ(a,1",
      "AND(EQ(a,1), EQ(s, 'a'))",
      "EQ(a,s)",
      "OR(EQ(a,1),EQ(1,1))",
      "EQ(s,a)",
      "NOT(EQ(zz,1))",
      "AND(EQ(a,1))",
      "EQ(a 1)",
      "a",
      "EQ(a)1,2",
      "NOT(EQ(a,2)",
      "AND(NOT(NOT(EQ(s,''))),OR(EQ(a,3),LT(s,'\xe1')))",
      "OR(EQ(a,-3),)",
  };
  RandomTables random(7);
  for (int round = 0; round < 60; ++round) {
    ValueStore store;
    Table table = random.Next(store, "T(a int, s char(3))", 10);
    for (const char* condition : conditions) {
      SCOPED_TRACE(condition);
      std::string fastError, referenceError;
      Table fast({}, "");
      Table reference(table.GetHeader(), table.GetTableName());
      try {
        fast = table.FilteredTable(condition);
      } catch (const QueryError& error) {
        fastError = "failed: " + error.text();
      }
      try {
        for (int64_t i = 0; i < table.RowNumber(); ++i) {
          if (ReferenceCorrectRow(table, table.GetRow(i), condition))
            reference.addRow(table.GetRow(i));
        }
      } catch (const QueryError& error) {
        referenceError = "failed: " + error.text();
      }
      ASSERT_EQ(fastError, referenceError);
      if (fastError.empty()) {
        ASSERT_TRUE(SameTable(fast, reference));
      }
    }
  }
}

}  // namespace
