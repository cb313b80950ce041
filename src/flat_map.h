// A map from 64-bit keys to 32-bit values in one array, open addressing with
// linear probing: the fast chase does little else than look cells and keys
// up, and this is several times faster than std::unordered_map for it.
//
// What it does not do, by design:
// - An erased entry leaves a marker behind until the table next grows, when
//   the table is rebuilt from the entries still there.
// - The keys ~0 and ~1 (all bits set, or all but the lowest) are reserved to
//   mark empty and erased slots and must not be inserted.
// - A value of kAbsent (~0) reads the same as a missing key; callers store
//   kAbsent only to mean "nothing here yet".
// The table doubles whenever it would become more than half full, so a probe
// sequence stays short; a table starts with 16 slots at the first insertion.
#ifndef LOSSLESS_FLAT_MAP_H_
#define LOSSLESS_FLAT_MAP_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class flat_map {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  // The value slot of `key`, holding kAbsent when the key is new.
  std::uint32_t& operator[](std::uint64_t key) {
    if (2 * (used_ + 1) > slots_.size()) {
      grow();
    }
    slot& s = slots_[find(key)];
    if (s.key == kEmpty) {
      s.key = key;
      ++used_;
      ++live_;
    }
    return s.value;
  }

  // Removes `key`, if present.
  void erase(std::uint64_t key) {
    if (slots_.empty()) {
      return;
    }
    slot& s = slots_[find(key)];
    if (s.key != kEmpty) {
      s.key = kErased;
      s.value = kAbsent;
      --live_;
    }
  }

  // The value of `key`, or kAbsent.
  [[nodiscard]] std::uint32_t get(std::uint64_t key) const {
    if (slots_.empty()) {
      return kAbsent;
    }
    const slot& s = slots_[find(key)];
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

  // The index of `key`'s slot, or of the empty slot where it would go.
  [[nodiscard]] std::size_t find(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    // The two halves of a key are often small counters; mixing them first
    // keeps such keys from piling up in runs.
    std::uint64_t h = key ^ (key >> 29);
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    // shift_ is below 64 whenever there are slots to find.
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
    std::size_t i = (h * 0x9E3779B97F4A7C15ULL) >> shift_;
    while (slots_[i].key != key && slots_[i].key != kEmpty) {
      i = (i + 1) & mask;
    }
    return i;
  }

  // Doubles the table, or rebuilds it at its size when erased entries make
  // up much of what is used.
  void grow() {
    const std::size_t size = 4 * (live_ + 1) <= slots_.size()
                                 ? slots_.size()
                                 : std::max<std::size_t>(16, 2 * slots_.size());
    std::vector<slot> old(size);
    old.swap(slots_);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    for (const slot& s : old) {
      if (s.key != kEmpty && s.key != kErased) {
        slots_[find(s.key)] = s;
      }
    }
    used_ = live_;
  }

  std::vector<slot> slots_;
  std::size_t used_ = 0;  // slots not empty, erased ones included
  std::size_t live_ = 0;
  unsigned shift_ = 64;
};

#endif  // LOSSLESS_FLAT_MAP_H_
