// TableHeader: pools of attributes shared between headers, and handles into them.
#include "tables/table_header.h"

namespace {

template <typename T>
const std::shared_ptr<const T>& SharedEmpty() {
  // Every empty header shares one pool and one list of handles, so that a default header (one
  // per node of a trace) allocates nothing.
  static const std::shared_ptr<const T> empty = std::make_shared<const T>();
  return empty;
}

// Gives the identity list, so a count of 3 yields {0, 1, 2}: in a fresh pool each attribute's
// handle is its own index.
template <typename Handles>
Handles Positions(size_t count) {
  Handles handles(count);
  for (size_t i = 0; i < count; ++i) handles[i] = static_cast<uint32_t>(i);
  return handles;
}

}  // namespace

TableHeader::TableHeader() : pool_(SharedEmpty<Pool>()), handles_(SharedEmpty<Handles>()) {}

// The handles are built in the initializer list because the body moves `attributes` away; its size
// must be read before that.
TableHeader::TableHeader(std::vector<AttributeData> attributes)
    : handles_(std::make_shared<const Handles>(Positions<Handles>(attributes.size()))) {
  pool_ = std::make_shared<const Pool>(std::move(attributes));
}

TableHeader::TableHeader(std::initializer_list<AttributeData> attributes)
    : TableHeader(std::vector<AttributeData>(attributes)) {}

bool TableHeader::operator==(const TableHeader& other) const {
  if (size() != other.size()) return false;
  // Sharing both parts proves equality cheaply. Otherwise the attributes themselves are compared,
  // since equal headers may use different pools or handles.
  if (pool_ == other.pool_ && handles_ == other.handles_) return true;
  for (size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

// Shares the source's pool and only looks handles up: positions {2, 0} over handles {5, 1, 7} give
// {7, 5}. Positions may repeat, but each must be below source.size(), which is not checked here.
TableHeader TableHeader::Picked(const TableHeader& source, std::span<const int> positions) {
  auto handles = std::make_shared<Handles>(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    (*handles)[i] = (*source.handles_)[static_cast<size_t>(positions[i])];
  }
  return TableHeader(source.pool_, std::move(handles));
}

// Unlike the positions given to Picked, `handles` index the source's pool directly.
TableHeader TableHeader::WithHandles(const TableHeader& source, Handles handles) {
  return TableHeader(source.pool_, std::make_shared<const Handles>(std::move(handles)));
}

TableHeader TableHeader::Joined(const TableHeader& first, const TableHeader& second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  auto handles = std::make_shared<Handles>(*first.handles_);
  handles->reserve(first.size() + second.size());
  // Handles into one shared pool stay valid side by side, so no attribute is copied.
  if (first.pool_ == second.pool_) {
    handles->insert(handles->end(), second.handles_->begin(), second.handles_->end());
    return TableHeader(first.pool_, std::move(handles));
  }
  // Two pools: the second's entries follow the first's in a pool of their own.
  auto pool = std::make_shared<Pool>();
  pool->reserve(first.pool_->size() + second.pool_->size());
  pool->insert(pool->end(), first.pool_->begin(), first.pool_->end());
  pool->insert(pool->end(), second.pool_->begin(), second.pool_->end());
  // With 3 entries in the first pool, second handles {0, 2} become {3, 5}. Both pools are copied
  // whole, even entries without a handle, so that this one shift fits every handle.
  const auto offset = static_cast<uint32_t>(first.pool_->size());
  for (uint32_t handle : *second.handles_) handles->push_back(offset + handle);
  return TableHeader(std::move(pool), std::move(handles));
}

// Builds a new pool because other headers may share the old one. `names` needs at least size()
// entries, which Table::RenameTable checks first.
TableHeader TableHeader::Renamed(std::span<const std::string_view> names) const {
  std::vector<AttributeData> attributes;
  attributes.reserve(size());
  for (size_t i = 0; i < size(); ++i) {
    attributes.push_back(AttributeData{std::string(names[i]), (*this)[i].type});
  }
  return TableHeader(std::move(attributes));
}
