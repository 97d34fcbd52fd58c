// TableHeader: a table's attribute list, held compactly.
//
// A projection list may name the same attribute millions of times, so a header is not a list of
// name and type texts: every distinct attribute stands once in a pool of entries, and the header
// holds, per position, a 32-bit handle into that pool. Headers built from one another (a
// projection, a product, the copy a trace keeps) share the pool, and copying a header shares its
// handles too, so a copy costs two reference counts. A header never changes once built; renaming
// builds a new one. Reading it looks like reading a list of `AttributeData`: `size()`, `[i]`,
// iteration, `==`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/large_memory.h"

// One attribute: its name and its type text.
struct AttributeData {
  std::string name;
  // Exactly "int" for a numeric attribute; otherwise the declared type as the header line gives
  // it (char(10), varchar(30), date, ...).
  std::string type;
  bool IsNumeric() const { return type == "int"; }
  bool operator==(const AttributeData&) const = default;
};

class TableHeader {
 public:
  using value_type = AttributeData;

  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = AttributeData;
    using difference_type = std::ptrdiff_t;
    using pointer = const AttributeData*;
    using reference = const AttributeData&;

    const_iterator() = default;
    const_iterator(const TableHeader* header, size_t position)
        : header_(header), position_(position) {}
    reference operator*() const { return (*header_)[position_]; }
    pointer operator->() const { return &(*header_)[position_]; }
    const_iterator& operator++() {
      ++position_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++position_;
      return before;
    }
    const_iterator& operator--() {
      --position_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator before = *this;
      --position_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return position_ == other.position_; }

   private:
    const TableHeader* header_ = nullptr;
    size_t position_ = 0;
  };
  using iterator = const_iterator;

  TableHeader();
  // A header of these attributes, in this order (implicit: a plain list reads as a header).
  TableHeader(std::vector<AttributeData> attributes);  // NOLINT(google-explicit-constructor)
  TableHeader(std::initializer_list<AttributeData> attributes);
  // Copies share; there is no move, so that no header is ever left without its pool (a copy
  // costs two reference counts).
  TableHeader(const TableHeader&) = default;
  TableHeader& operator=(const TableHeader&) = default;

  size_t size() const { return handles_->size(); }
  bool empty() const { return handles_->empty(); }
  const AttributeData& operator[](size_t position) const {
    return (*pool_)[(*handles_)[position]];
  }
  const AttributeData& front() const { return (*this)[0]; }
  const AttributeData& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // Attribute by attribute: the same names and types in the same order.
  bool operator==(const TableHeader& other) const;

  // The attributes of `source` at `positions` (each below source.size()), in that order; the
  // pool is shared with `source`.
  static TableHeader Picked(const TableHeader& source, std::span<const int> positions);
  // The attributes of `first`, then those of `second`.
  static TableHeader Joined(const TableHeader& first, const TableHeader& second);
  // These attributes with the names `names` (one per attribute), types unchanged.
  TableHeader Renamed(std::span<const std::string_view> names) const;

  // A plain copy of the attributes, for code that edits a list.
  std::vector<AttributeData> ToVector() const { return {begin(), end()}; }

  // A header of millions of attributes takes its handles on huge pages, as row arrays do.
  using Handles = std::vector<uint32_t, LargeAllocator<uint32_t>>;
  // Per position, the handle of its attribute: positions with the same handle hold the same
  // attribute (the converse need not hold: headers joined from two pools may hold an attribute
  // under two handles).
  std::span<const uint32_t> HandleList() const { return *handles_; }
  // How many handles there can be: every handle is below this.
  size_t HandleCount() const { return pool_->size(); }
  // A header of `handles`, each taken from `source` (so below source.HandleCount()); the pool is
  // shared and the handles are kept as they are, not copied.
  static TableHeader WithHandles(const TableHeader& source, Handles handles);

 private:
  using Pool = std::vector<AttributeData>;
  TableHeader(std::shared_ptr<const Pool> pool, std::shared_ptr<const Handles> handles)
      : pool_(std::move(pool)), handles_(std::move(handles)) {}

  std::shared_ptr<const Pool> pool_;
  std::shared_ptr<const Handles> handles_;
};
