// The straightforward, row-at-a-time forms of the operators, used as oracles for the fast ones.
//
// They follow the definitions word for word (sorted insertion with addRowExtra, a recursive
// reading of the condition text) and are quadratic; tests and fuzz targets run them on small
// tables only.
#pragma once

#include <string_view>
#include <vector>

#include "tables/table.h"

// first's rows, then each row of second that equals no row already in the result, inserted with
// addRowExtra.
Table ReferenceUnion(const Table& first, const Table& second);
// Each row of second removes the earliest equal row of first that is still present.
Table ReferenceMinus(const Table& first, const Table& second);
// Each projected row inserted with addRowExtra into an empty table.
Table ReferenceProject(const Table& table, const std::vector<int>& columns,
                       const std::vector<Table::attrData>& header);
Table ReferenceProduct(const Table& first, const Table& second);
// The condition read afresh for the row, recursively; throws QueryError like the real one.
bool ReferenceCorrectRow(const Table& table, const Record& row, std::string_view condition);

class DataBase;
// The query evaluated recursively from the definitions, on the naive argument split and the
// reference operators above; throws QueryError like DataBase::Exec.
Table ReferenceExec(const DataBase& database, std::string_view expression);

// True when both tables have the same name, attributes and rows in the same order.
bool SameTable(const Table& a, const Table& b);
