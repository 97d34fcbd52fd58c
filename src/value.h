// The cells of every table: Value and its two kinds, Number and String.
//
// Values are immutable and are created only by the ValueStore, which owns them for the whole run.
// Rows hold plain pointers to them, so copying, concatenating or projecting a row never copies a
// value, and two cells with equal contents may share one object.
#pragma once

#include <cstdint>
#include <string_view>

#include "output.h"

class Value {
 public:
  virtual ~Value() = default;
  virtual bool IsNumber() const { return false; }
  // Part of the interface for completeness; the program itself asks IsNumber() and treats every
  // other value as text.
  virtual bool IsString() const { return false; }
  // Writes the printed form of the value; a plain Value prints nothing.
  virtual void PrintValue(Output& out) const { (void)out; }

 protected:
  Value() = default;
  Value(const Value&) = default;
  Value& operator=(const Value&) = default;
};

class Number final : public Value {
 public:
  explicit Number(int32_t value) : value_(value) {}
  bool IsNumber() const override { return true; }
  void PrintValue(Output& out) const override { out.WriteInt(value_); }
  int32_t GetValue() const { return value_; }

 private:
  int32_t value_;
};

// A text cell. It keeps its quoted form, the text with a single quote before and after it and no
// escaping, because that is the form in which texts are printed and compared everywhere. The bytes
// follow the object in the ValueStore's memory, so only the store creates Strings.
class String final : public Value {
 public:
  bool IsString() const override { return true; }
  void PrintValue(Output& out) const override { out.Write(GetValue()); }
  // The quoted form.
  std::string_view GetValue() const {
    return {reinterpret_cast<const char*>(this) + sizeof(String), size_};
  }
  // The text without its enclosing quotes.
  std::string_view Text() const { return GetValue().substr(1, size_ - 2); }
  // HashBytes() of Text().
  uint32_t Hash() const { return hash_; }

 private:
  friend class ValueStore;
  String(uint32_t size, uint32_t hash) : size_(size), hash_(hash) {}

  uint32_t size_;
  uint32_t hash_;
};

// Reads a numeric cell or literal the way the C library's atoi does: leading white space
// (space, \t, \n, \v, \f, \r) is skipped, then an optional sign, then decimal digits up to the
// first other byte; text that does not begin with a number gives 0. Values outside the signed
// 32-bit range saturate to the nearest bound.
inline int32_t ReadInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  constexpr int64_t kLimit = int64_t{1} << 31;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) return static_cast<int32_t>(magnitude >= kLimit ? -kLimit : -magnitude);
  return static_cast<int32_t>(magnitude >= kLimit ? kLimit - 1 : magnitude);
}
