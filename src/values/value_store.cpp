#include "values/value_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "values/value_space.h"

uint32_t HashBytes(std::string_view bytes) {
  // Eight bytes at a time with a multiply-xorshift mix: quick on the short cells that dominate
  // real tables, and good enough to spread them over a cache or a hash table.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  uint64_t h = bytes.size() * kMul;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  if (i < bytes.size()) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, bytes.size() - i);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  h *= kMul;
  return static_cast<uint32_t>(h >> 32);
}

ValueStore::ValueStore() : recentNumbers_(kCacheSlots), recentStrings_(kCacheSlots) {}

ValueStore::~ValueStore() {
  for (const Block& block : blocks_) ValueSpace::Free(block.memory, block.size);
}

ValueStore& ValueStore::Second() {
  if (!second_) second_ = std::make_unique<ValueStore>();
  return *second_;
}

void* ValueStore::Allocate(size_t size) {
  // Blocks start aligned and every size is rounded up to the alignment, so values follow each
  // other without padding.
  constexpr size_t kAlign = ValueSpace::kAlignment;
  if (size > SIZE_MAX - kAlign) throw std::bad_alloc();
  size = (size + kAlign - 1) / kAlign * kAlign;
  if (next_ == nullptr || static_cast<size_t>(end_ - next_) < size) {
    // Blocks grow from small to kBlockSize, so that small inputs stay small; a request larger
    // than a block gets a block of its own and the current block stays in use.
    const size_t standard =
        std::min(kBlockSize, kFirstBlockSize << std::min<size_t>(blocks_.size(), 10));
    const size_t blockSize = std::max(size, standard);
    blocks_.reserve(blocks_.size() + 1);  // so that the push below cannot lose the block
    auto* block = static_cast<std::byte*>(ValueSpace::Allocate(blockSize));
    blocks_.push_back(Block{block, blockSize});
    if (blockSize != standard) return block;
    next_ = block;
    end_ = block + blockSize;
  }
  std::byte* result = next_;
  next_ += size;
  return result;
}

const Number* ValueStore::MakeNumber(int32_t value) {
  uint32_t slot = (static_cast<uint32_t>(value) * 0x9E3779B1u) >> 20;  // 12 bits
  RecentNumber& recent = recentNumbers_[slot];
  if (recent.number != nullptr && recent.value == value) return recent.number;
  recent.value = value;
  recent.number = new (Allocate(sizeof(Number))) Number(value);
  return recent.number;
}

const String* ValueStore::MakeQuoted(std::string_view quoted) {
  return MakeString(quoted.substr(1, quoted.size() - 2));
}

const String* ValueStore::MakeString(std::string_view text) {
  // A String records its size in 32 bits; a text of 4 GiB or more keeps its first 4 GiB - 3 bytes.
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  uint32_t hash = HashBytes(text);
  RecentString& recent = recentStrings_[hash & (kCacheSlots - 1)];
  if (recent.string != nullptr && recent.hash == hash && recent.string->Text() == text) {
    return recent.string;
  }
  const size_t quotedSize = text.size() + 2;
  void* memory = Allocate(sizeof(String) + quotedSize);
  auto* bytes = static_cast<char*>(memory) + sizeof(String);
  bytes[0] = '\'';
  if (!text.empty()) std::memcpy(bytes + 1, text.data(), text.size());
  bytes[quotedSize - 1] = '\'';
  recent.hash = hash;
  recent.string = new (memory) String(static_cast<uint32_t>(quotedSize), hash);
  return recent.string;
}
