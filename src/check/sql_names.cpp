// The names of a query in SQL: the product of FROM's tables with each table's shared names
// renamed apart, and the attribute each column of the query names (by its name, but for case,
// or as T.column); a column alone that two tables have is ambiguous, as in SQL.
#include <algorithm>
#include <set>

#include "check/finding.h"
#include "check/sql_by_meaning.h"
#include "check/sql_reading_parts.h"

namespace sql_reading {
namespace {

const AttributeData& AttributeOf(const AttributeData& attribute) { return attribute; }
const AttributeData& AttributeOf(const AttributeData* attribute) { return *attribute; }

template <typename Attributes>
size_t OnlyNamedIn(const Attributes& among, std::string_view name) {
  size_t position = 0;
  for (const auto& element : among) {
    if (AttributeOf(element).name == name) return position;
    ++position;
  }
  size_t found = kNone;
  position = 0;
  for (const auto& element : among) {
    const std::string& candidate = AttributeOf(element).name;
    if (SameWord(candidate, name)) {
      if (found != kNone && AttributeOf(among[found]).name != candidate) return kNone;
      if (found == kNone) found = position;
    }
    ++position;
  }
  return found;
}

}  // namespace

size_t OnlyNamed(const TableHeader& among, std::string_view name) {
  return OnlyNamedIn(among, name);
}
size_t OnlyNamed(const std::vector<const AttributeData*>& among, std::string_view name) {
  return OnlyNamedIn(among, name);
}

size_t CountNamed(const std::vector<std::string>& names, std::string_view name) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}
size_t CountNamed(const std::vector<const AttributeData*>& attributes, std::string_view name) {
  return static_cast<size_t>(
      std::count_if(attributes.begin(), attributes.end(),
                    [&](const AttributeData* a) { return a->name == name; }));
}
size_t CountAlone(const Product& product, std::string_view name) {
  size_t count = 0;
  for (size_t i = 0; i < product.attributes.size(); ++i) {
    count += product.attributes[i]->name == name && !product.merged[i];
  }
  return count;
}

Product ProductOf(std::vector<FromTable>& tables) {
  Product product;
  std::set<std::string> taken;
  for (const FromTable& table : tables) {
    for (const AttributeData& attribute : *table.header) taken.insert(attribute.name);
  }
  for (FromTable& table : tables) {
    table.first = product.names.size();
    const std::string& prefix = table.alias.empty() ? table.name : table.alias;
    std::set<std::string_view> before(product.names.begin(), product.names.end());
    std::vector<std::string> names;
    for (const AttributeData& attribute : *table.header) {
      product.attributes.push_back(&attribute);
      product.merged.push_back(false);
      std::string name = attribute.name;
      if (before.contains(attribute.name)) {
        name = prefix + "_" + attribute.name;
        for (int n = 2; taken.contains(name); ++n) {
          name = prefix + "_" + attribute.name + std::to_string(n);
        }
        taken.insert(name);
        table.renamed = true;
      }
      names.push_back(std::move(name));
    }
    product.names.insert(product.names.end(), names.begin(), names.end());
  }
  return product;
}

// The attribute a column names: itself, or T.column where T is a table (or its alias) of
// FROM; by its exact name, or the one name equal to it but for case. A column alone only where
// no other table of FROM has its name, as SQL reads it; the column as the product names it,
// only where no other attribute of the product has that name, since relalg reads the first of
// a name in a condition and the last in a projection. With `say`, a note when there is none.
std::optional<Column> SqlReader::Attribute(std::string_view column,
                                           const std::vector<FromTable>& tables,
                                           const Product& header, bool say) {
  auto unique = [&](size_t position) -> std::optional<Column> {
    const std::string& name = header.names[position];
    if (CountNamed(header.names, name) == 1) {
      sharedRead_ = sharedRead_ || CountNamed(header.attributes, name) != 1;
      return Column{name, header.attributes[position]->IsNumeric()};
    }
    if (say) {
      Note(Quoted(name) + " is the name of more than one attribute of the product: " +
           "relalg tells them apart only after a rename");
    }
    return std::nullopt;
  };
  if (const size_t position = OnlyNamed(header.attributes, column); position != kNone) {
    const std::string& name = header.attributes[position]->name;
    if (name == column || column.find('.') == std::string_view::npos) {
      if (CountAlone(header, name) == 1) return unique(position);
      if (say) {
        Note(Quoted(name) + " is an attribute of more than one table of FROM: write which, as " +
             "in T." + name);
      }
      return std::nullopt;
    }
  }
  const size_t dot = column.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view qualifier = column.substr(0, dot), name = column.substr(dot + 1);
    const FromTable* table = nullptr;
    for (const FromTable& from : tables) {
      const bool named = from.alias.empty()
                             ? SameWord(from.name, qualifier)
                             : SameWord(from.alias, qualifier) || SameWord(from.name, qualifier);
      if (!named) continue;
      if (table != nullptr) {
        if (say) Note(Quoted(qualifier) + " names more than one table of the FROM clause");
        return std::nullopt;
      }
      table = &from;
    }
    if (table != nullptr) {
      if (const size_t position = OnlyNamed(*table->header, name); position != kNone) {
        return unique(table->first + position);
      }
    }
  }
  if (say) {
    std::string names;
    for (const FromTable& table : tables) names += (names.empty() ? "" : " or ") + table.name;
    Note(Quoted(column) + " names no attribute of " + names);
  }
  return std::nullopt;
}

// The attributes the SELECT list names (`names`) and the names it gives them (`given`: its
// aliases, or the names themselves); false with a note when one cannot be read.
bool SqlReader::Columns(const std::vector<SelectItem>& items, const std::vector<FromTable>& tables,
                        const Product& header, std::vector<std::string>& names,
                        std::vector<std::string>& given) {
  for (const SelectItem& item : items) {
    if (item.column != nullptr) {
      std::optional<Column> attribute = Attribute(item.column->text, tables, header, true);
      if (!attribute) return false;
      if (item.aliasWithoutAs && Attribute(item.alias, tables, header, false)) {
        // SELECT title year: SQL reads year as title's new name; a comma was likely meant.
        Note(Quoted(item.alias) + " after " + Quoted(item.column->text) +
             " is its new name in SQL: a comma between them was probably meant");
        return false;
      }
      names.push_back(attribute->name);
      given.push_back(item.alias.empty() ? attribute->name : item.alias);
      continue;
    }
    // * or T.*: every attribute of the product, or of T.
    const FromTable* only = nullptr;
    if (!item.table.empty()) {
      for (const FromTable& table : tables) {
        const bool named = (!table.alias.empty() && SameWord(table.alias, item.table)) ||
                           SameWord(table.name, item.table);
        if (!named) continue;
        if (only != nullptr) {
          Note(Quoted(item.table) + " names more than one table of the FROM clause");
          return false;
        }
        only = &table;
      }
      if (only == nullptr) {
        Note(Quoted(item.table + ".*") + " names no table of the FROM clause");
        return false;
      }
    }
    for (const FromTable& table : tables) {
      if (only != nullptr && &table != only) continue;
      for (size_t i = 0; i < table.header->size(); ++i) {
        // SELECT * of a natural join has each name joined on once; T.* has all of T's.
        if (only == nullptr && header.merged[table.first + i]) continue;
        names.push_back(header.names[table.first + i]);
        given.push_back(header.names[table.first + i]);
      }
    }
  }
  return true;
}

// Whether `names` can be written as a projection list that reads each as meant: no name that
// cannot stand in a list, none that two attributes of the product have.
bool SqlReader::Projectable(const std::vector<std::string>& names, const Product& header) {
  for (const std::string& name : names) {
    if (!WritableName(name) || CountNamed(header.names, name) != 1) {
      Note(Quoted(name) + " cannot be named alone in a projection of relalg");
      return false;
    }
    // A name a rename gives, or one that tables share: the renames must be written.
    if (CountNamed(header.attributes, name) != 1) sharedRead_ = true;
  }
  return true;
}

}  // namespace sql_reading
