// The kernels behind the relational operators: union, difference, projection, product and
// selection, each taking the tables (headers and rows) it works on.
//
// Each kernel gives exactly the rows that the row-at-a-time definition of its operator gives
// (sorted insertion for union and projection, a cursor walk for difference), but in
// O(n log n) rather than O(n^2): rows are compared through a RowOrder that knows each column's
// kind, sorted by an order-preserving key prefix and merged, or de-duplicated through a hash set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "eval/row_order.h"
#include "query/condition.h"
#include "support/large_memory.h"
#include "support/two_cores.h"
#include "tables/table.h"
#include "values/record.h"

// True when the two tables have as many attributes and the same kind (numeric or textual) at
// every position, so that their rows can be compared with each other.
bool HaveSameKinds(const Table& first, const Table& second);
bool HaveSameKinds(const TableHeader& first, const TableHeader& second);

// The union of `first` and `second`: first's rows in first's order, and each row of `second` that
// equals no row already there inserted in front of the first row it is not greater than.
Table UnionOf(const Table& first, const Table& second,
              const WorkTuning& tuning = kDefaultWorkTuning);

// The union as insertions into `first`: row `position` of `second` goes in front of row `before`
// of `first` (at the end when `before` is first's row count). Insertions come in result order.
struct Insertion {
  uint32_t before;
  uint32_t position;
};
using Insertions = std::vector<Insertion, LargeAllocator<Insertion>>;
Insertions UnionInsertions(const Table& first, const Table& second,
                           const WorkTuning& tuning = kDefaultWorkTuning);

// Yields the rows of the union that `insertions` describe, in order.
class UnionCursor {
 public:
  UnionCursor(const Table& first, const Table& second, const Insertions& insertions)
      : first_(&first), second_(&second), insertions_(&insertions) {}
  Row Next();
  void Skip();  // Next() without the row

 private:
  const Table* first_;
  const Table* second_;
  const Insertions* insertions_;
  size_t position_ = 0;  // the next row of first
  size_t next_ = 0;      // the next insertion
};

// `first` less `second`: each row of `second` removes the earliest row of `first` equal to it
// that is still present; the rest keep first's order.
Table DifferenceOf(const Table& first, const Table& second,
                   const WorkTuning& tuning = kDefaultWorkTuning);

// The difference as the rows of `first` that it removes: 1 at their positions.
using RemovedRows = std::vector<uint8_t>;
RemovedRows DifferenceRemoved(const Table& first, const Table& second,
                              const WorkTuning& tuning = kDefaultWorkTuning);

// Yields the rows of a table that are not removed, in order.
class KeptCursor {
 public:
  KeptCursor(const Table& table, const RemovedRows& removed) : table_(&table), removed_(&removed) {}
  Row Next();
  void Skip();  // Next() without the row

 private:
  const Table* table_;
  const RemovedRows* removed_;
  size_t position_ = 0;
};

// The projection of `table` onto `columns` under `header`: the projected rows in record order,
// each distinct row once.
Table ProjectionOf(const Table& table, std::span<const int> columns,
                   TableHeader header);

// The projection of `table` onto `header`, whose attributes were picked from table's header by
// name (TableHeader::WithHandles over its handles): each stands for the last column of `table`
// that holds it, as a name stands for the last attribute of that name. The header's handles serve
// as the list of columns, so a list of millions of names is not held twice.
Table ProjectionByName(const Table& table, TableHeader header);

// The Cartesian product, rows of `first` outermost.
Table ProductOf(const Table& first, const Table& second);

// The rows of `table` that satisfy `condition` (compiled for table's attributes), in table's
// order, under table's name and attributes.
Table SelectionOf(const Table& table, const Condition& condition);
