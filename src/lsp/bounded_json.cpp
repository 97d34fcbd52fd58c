#include "lsp/bounded_json.h"

#include <array>
#include <iterator>
#include <string>

namespace {

// Estimated bytes of the tree, per piece: a value itself, and what its container holds for it
// (an array's room grows by doubling, so up to two values a value; an object's tree node holds
// the key and the value), and a string's or a key's own bytes beyond the short-string room.
constexpr size_t kValueBytes = 16;
constexpr size_t kArrayElementBytes = 2 * kValueBytes;
constexpr size_t kMemberBytes = 80;
constexpr size_t kContainerBytes = 48;
constexpr size_t kStringBytes = 32;

// The JSON library's reading events, building the tree and counting its cost.
class BudgetedBuilder {
 public:
  BudgetedBuilder(Json& root, std::vector<Json*>& stack, size_t budget)
      : root_(root), stack_(stack), budget_(budget) {}

  bool OverBudget() const { return overBudget_; }

  bool null() { return Add(nullptr, 0); }
  bool boolean(bool value) { return Add(value, 0); }
  bool number_integer(Json::number_integer_t value) { return Add(value, 0); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(value, 0); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return Add(value, 0);
  }
  bool string(Json::string_t& value) { return Add(std::move(value), kStringBytes + value.size()); }
  bool binary(Json::binary_t& /*value*/) { return false; }  // never in JSON text
  bool start_object(size_t /*elements*/) { return Open(Json::object()); }
  bool key(Json::string_t& key) {
    if (!Charge(kMemberBytes + key.size())) return false;
    member_ = &(*stack_.back())[key];
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t /*elements*/) { return Open(Json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) {
    return false;
  }

 private:
  bool Charge(size_t bytes) {
    cost_ += bytes;
    overBudget_ = cost_ > budget_;
    return !overBudget_;
  }
  // Places a new value where the reading stands: the whole body, the next element of the open
  // array, or the value of the key just read.
  template <typename Value>
  Json* Place(Value&& value) {
    if (stack_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      Json::array_t& elements = parent.get_ref<Json::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }
  template <typename Value>
  bool Add(Value&& value, size_t bytes) {
    if (!Charge(kArrayElementBytes + bytes)) return false;
    Place(std::forward<Value>(value));
    return true;
  }
  bool Open(Json container) {
    if (!Charge(kArrayElementBytes + kContainerBytes)) return false;
    Json* placed = Place(std::move(container));
    stack_.push_back(placed);
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Json*>& stack_;
  size_t budget_;
  size_t cost_ = 0;
  bool overBudget_ = false;
  Json* member_ = nullptr;
};

// The last child of a container, or null for a scalar or an empty container.
Json* LastChild(Json& value) {
  if (value.is_array()) {
    Json::array_t& elements = value.get_ref<Json::array_t&>();
    return elements.empty() ? nullptr : &elements.back();
  }
  if (value.is_object()) {
    Json::object_t& members = value.get_ref<Json::object_t&>();
    return members.empty() ? nullptr : &std::prev(members.end())->second;
  }
  return nullptr;
}

bool HasChildren(Json& value) { return LastChild(value) != nullptr; }

// Removes the last child of a container; the child has no children, so destroying it allocates
// nothing.
void RemoveLastChild(Json& value) {
  if (value.is_array()) {
    value.get_ref<Json::array_t&>().pop_back();
  } else {
    Json::object_t& members = value.get_ref<Json::object_t&>();
    members.erase(std::prev(members.end()));
  }
}

}  // namespace

BoundedJson::~BoundedJson() {
  path_.resize(path_.capacity());  // within the room it has: no allocation
  DestroyQuietly(value_, path_.data(), path_.size());
}

BoundedJson::Outcome BoundedJson::Read(std::string_view body, size_t budget) {
  // The builder's stack of open containers is as deep as the tree, and is kept as the room for
  // destroying it.
  path_.clear();
  path_.reserve(64);
  BudgetedBuilder builder(value_, path_, budget);
  try {
    if (Json::sax_parse(body, &builder)) return Outcome::kRead;
  } catch (...) {
    path_.resize(path_.capacity());
    DestroyQuietly(value_, path_.data(), path_.size());
    throw;
  }
  path_.resize(path_.capacity());
  DestroyQuietly(value_, path_.data(), path_.size());
  return builder.OverBudget() ? Outcome::kOverBudget : Outcome::kNotJson;
}

void DestroyQuietly(Json& value, Json** path, size_t room) noexcept {
  if (room == 0) {
    DestroyQuietly(value);
    return;
  }
  size_t depth = 0;
  path[depth++] = &value;
  while (depth > 0) {
    Json& node = *path[depth - 1];
    Json* child = LastChild(node);
    if (child == nullptr) {
      --depth;
      if (depth > 0) RemoveLastChild(*path[depth - 1]);
      continue;
    }
    if (!HasChildren(*child)) {
      RemoveLastChild(node);
      continue;
    }
    if (depth < room) {
      path[depth++] = child;
      continue;
    }
    // Deeper than the room: walk down without keeping the way, and remove one leaf there.
    Json* parent = child;
    for (Json* below = LastChild(*parent); HasChildren(*below); below = LastChild(*parent)) {
      parent = below;
    }
    RemoveLastChild(*parent);
  }
  value = nullptr;
}

void DestroyQuietly(Json& value) noexcept {
  std::array<Json*, 32> path;
  DestroyQuietly(value, path.data(), path.size());
}
