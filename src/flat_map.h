// A map from 64-bit keys to 32-bit values in one array, open addressing with
// linear probing: the fast chase does little else than look cells and keys
// up, and this is several times faster than std::unordered_map for it.
//
// What it does not do, by design:
// - Entries are never erased; a value is overwritten in place.
// - The key ~0 (all bits set) is reserved to mark an empty slot and must not
//   be inserted.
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
    }
    return s.value;
  }

  // The value of `key`, or kAbsent.
  [[nodiscard]] std::uint32_t get(std::uint64_t key) const {
    if (slots_.empty()) {
      return kAbsent;
    }
    const slot& s = slots_[find(key)];
    return s.key == kEmpty ? kAbsent : s.value;
  }

  [[nodiscard]] std::size_t size() const { return used_; }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  struct slot {
    std::uint64_t key = kEmpty;
    std::uint32_t value = kAbsent;
  };

  // The index of `key`'s slot, or of the empty slot where it would go.
  [[nodiscard]] std::size_t find(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = (key * 0x9E3779B97F4A7C15ULL) >> shift_;
    while (slots_[i].key != key && slots_[i].key != kEmpty) {
      i = (i + 1) & mask;
    }
    return i;
  }

  void grow() {
    std::vector<slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    for (const slot& s : old) {
      if (s.key != kEmpty) {
        slots_[find(s.key)] = s;
      }
    }
  }

  std::vector<slot> slots_;
  std::size_t used_ = 0;
  unsigned shift_ = 64;
};

#endif  // LOSSLESS_FLAT_MAP_H_
