// JSON bodies read within a memory budget, and JSON values destroyed without allocating.
//
// The JSON library's tree costs far more than its text for small values (16 bytes a number, a
// tree node and a key for each member of an object), so a body of a few megabytes of "[1,1,...]"
// or "[{},{},...]" would take gigabytes. ReadBounded builds the tree itself and gives up once its
// estimated size passes the budget.
//
// The library's destructor first gathers the children of a container in a list it allocates; when
// memory has run out, that allocation fails inside a destructor and ends the process. Values that
// may be large are emptied from the leaves up instead (DestroyQuietly), which allocates nothing.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

using Json = nlohmann::json;

// A message body read into a tree, and what it costs to hold.
class BoundedJson {
 public:
  enum class Outcome { kRead, kNotJson, kOverBudget };

  BoundedJson() = default;
  BoundedJson(const BoundedJson&) = delete;
  BoundedJson& operator=(const BoundedJson&) = delete;
  ~BoundedJson();

  // Reads `body`; its tree may take about `budget` bytes. Out of memory comes out as bad_alloc,
  // with nothing kept.
  Outcome Read(std::string_view body, size_t budget);
  const Json& Value() const { return value_; }

 private:
  Json value_;
  // As deep as the tree: room to walk it when it is destroyed.
  std::vector<Json*> path_;
};

// Empties `value` from the leaves up, leaving null; allocates nothing. `path` is room for the
// walk down the tree (one entry a level); deeper levels are reached by walking down again.
void DestroyQuietly(Json& value, Json** path, size_t room) noexcept;
// The same with a little room on the stack, for the shallow values a program builds itself.
void DestroyQuietly(Json& value) noexcept;

// A value built for sending, destroyed quietly however it ends (for instance when memory runs out
// half-way through building it).
class QuietJson {
 public:
  explicit QuietJson(Json value = Json()) : value_(std::move(value)) {}
  QuietJson(const QuietJson&) = delete;
  QuietJson& operator=(const QuietJson&) = delete;
  ~QuietJson() { DestroyQuietly(value_); }
  Json& operator*() { return value_; }
  Json* operator->() { return &value_; }

 private:
  Json value_;
};
