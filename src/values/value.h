// The cells of every table: Value and its two kinds, Number and String.
//
// Values are immutable and are created only by the ValueStore, which owns them for the whole run.
// Rows hold plain pointers to them, so copying, concatenating or projecting a row never copies a
// value, and two cells with equal contents may share one object.
//
// A table of millions of rows holds millions of values, so they are kept small: the kind is a
// byte at the front of every value rather than a table of virtual functions, a Number takes 8
// bytes and a String 12 bytes before its text.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/output.h"

class Value {
 public:
  bool IsNumber() const { return kind_ == Kind::kNumber; }
  // Part of the interface for completeness; the program itself asks IsNumber() and treats every
  // other value as text.
  bool IsString() const { return kind_ == Kind::kString; }
  // Writes the printed form of the value; a plain Value prints nothing.
  inline void PrintValue(Output& out) const;

 protected:
  enum class Kind : uint8_t { kPlain, kNumber, kString };
  Value() = default;
  explicit Value(Kind kind) : kind_(kind) {}

 private:
  Kind kind_ = Kind::kPlain;
};

class Number final : public Value {
 public:
  explicit Number(int32_t value) : Value(Kind::kNumber), value_(value) {}
  void PrintValue(Output& out) const { out.WriteInt(value_); }
  int32_t GetValue() const { return value_; }

 private:
  int32_t value_;
};

// A text cell. It keeps its quoted form, the text with a single quote before and after it and no
// escaping, because that is the form in which texts are printed and compared everywhere. The bytes
// follow the object in the ValueStore's memory, so only the store creates Strings.
class String final : public Value {
 public:
  void PrintValue(Output& out) const { out.Write(GetValue()); }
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
  String(uint32_t size, uint32_t hash) : Value(Kind::kString), size_(size), hash_(hash) {}

  uint32_t size_;
  uint32_t hash_;
};

static_assert(sizeof(Number) == 8 && sizeof(String) == 12);

void Value::PrintValue(Output& out) const {
  if (IsNumber()) {
    static_cast<const Number*>(this)->PrintValue(out);
  } else if (IsString()) {
    static_cast<const String*>(this)->PrintValue(out);
  }
}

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
