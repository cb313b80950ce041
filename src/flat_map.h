// A map from 64-bit keys to 32-bit values on hash_table.h, for the fast
// chase's lookups. The keys ~0 and ~1 are reserved, a value of kAbsent reads
// as missing, and erasure leaves a marker until the table grows
// (doc/design.md, "Hash tables").
#ifndef LOSSLESS_FLAT_MAP_H_
#define LOSSLESS_FLAT_MAP_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "hash_table.h"

class flat_map {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  // The value slot of `key`, holding kAbsent when the key is new.
  std::uint32_t& operator[](std::uint64_t key) {
    if (!table_.has_room_for_one()) {
      grow();
    }
    const std::size_t i = find(key);
    if (table_[i].key == kEmpty) {
      table_.fill(i, slot{key, kAbsent});
      ++live_;
    }
    return table_[i].value;
  }

  // Removes `key`, if present.
  void erase(std::uint64_t key) {
    if (table_.capacity() == 0) {
      return;
    }
    slot& s = table_[find(key)];
    if (s.key != kEmpty) {
      s.key = kErased;
      s.value = kAbsent;
      --live_;
    }
  }

  // The value of `key`, or kAbsent.
  [[nodiscard]] std::uint32_t get(std::uint64_t key) const {
    if (table_.capacity() == 0) {
      return kAbsent;
    }
    const slot& s = table_[find(key)];
    return s.key == kEmpty ? kAbsent : s.value;
  }

  [[nodiscard]] std::size_t size() const { return live_; }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static constexpr std::uint64_t kErased = ~std::uint64_t{1};
  struct slot {
    std::uint64_t key = kEmpty;
    std::uint32_t value = kAbsent;
  };

  // The two halves of a key are often small counters; mixing them first
  // keeps such keys from piling up in runs.
  static std::uint64_t hash(std::uint64_t key) {
    std::uint64_t h = key ^ (key >> 29);
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
  }

  // The index of `key`'s slot, or of the empty slot where it would go.
  [[nodiscard]] std::size_t find(std::uint64_t key) const {
    return table_.find(hash(key), [&](const slot& s) {
      return s.key == key || s.key == kEmpty;
    });
  }

  // Doubles the table, or rebuilds it at its size when erased entries make
  // up much of what is used.
  void grow() {
    const std::size_t size =
        4 * (live_ + 1) <= table_.capacity()
            ? table_.capacity()
            : std::max<std::size_t>(16, 2 * table_.capacity());
    table_.rebuild(
        slot{}, [](const slot& s) { return s.key == kEmpty; },
        [](const slot& s) { return s.key != kErased; },
        [](const slot& s) { return hash(s.key); },
        [&](std::size_t) { return size; });
  }

  hash_table::open_table<slot> table_;
  std::size_t live_ = 0;
};

#endif  // LOSSLESS_FLAT_MAP_H_
