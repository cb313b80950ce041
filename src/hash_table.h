// The one hash-table discipline of lossless: open addressing with linear
// probing over a power-of-two array kept at most half full, and
// `open_table` (doc/design.md, "Hash tables", gives the contract).
#ifndef LOSSLESS_HASH_TABLE_H_
#define LOSSLESS_HASH_TABLE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace hash_table {

// 2^64 / phi, odd: multiplying by it scatters keys over the high bits.
inline constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

// The hash of a list of numbers that every table keyed by a list uses: an
// FNV-1a step per number from the list's length, finished by MurmurHash3's
// final mix so that each bit of it depends on every number. `list_step` adds
// one number and `list_done` finishes, for a list hashed as it is read;
// `list_hash` hashes a whole one.
[[nodiscard]] constexpr std::uint64_t list_step(std::uint64_t h,
                                                std::uint64_t x) {
  return (h ^ x) * 0x100000001B3ULL;
}

[[nodiscard]] constexpr std::uint64_t list_done(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 33);
}

template <class T>
[[nodiscard]] constexpr std::uint64_t list_hash(std::span<const T> xs) {
  std::uint64_t h = xs.size();
  for (const T x : xs) {
    h = list_step(h, x);
  }
  return list_done(h);
}

// The shift `home` takes for a table of `size` slots (a power of two, >= 2).
[[nodiscard]] constexpr unsigned shift_for(std::size_t size) {
  return 64 - static_cast<unsigned>(std::countr_zero(size));
}

// The home slot of hash h in a table whose `shift_for` is `shift`.
[[nodiscard]] constexpr std::size_t home(std::uint64_t h, unsigned shift) {
  // A table has at least two slots, so `shift` is below 64.
  // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
  return static_cast<std::size_t>((h * kGolden) >> shift);
}

// The first slot from `start` on (wrapping around a table of `size` slots, a
// power of two) where stop(slot) holds.
template <class Stop>
[[nodiscard]] std::size_t probe(std::size_t size, std::size_t start,
                                Stop&& stop) {
  const std::size_t mask = size - 1;
  std::size_t i = start & mask;
  while (!stop(i)) {
    i = (i + 1) & mask;
  }
  return i;
}

// The least power of two, at least `least` (itself a power of two), whose
// table holds `count` keys with `spread` slots a key or more.
[[nodiscard]] constexpr std::size_t size_for(std::size_t count,
                                             std::size_t least = 16,
                                             std::size_t spread = 2) {
  std::size_t size = least;
  while (size < spread * count) {
    size *= 2;
  }
  return size;
}

// A table of `Slot`s that keeps its slots itself. An empty slot is one for
// which `empty(slot)` holds (the caller's test, given to each call); a new
// or rebuilt table is filled with the `blank` slot, which must be empty.
template <class Slot>
class open_table {
 public:
  [[nodiscard]] std::size_t capacity() const { return slots_.size(); }
  [[nodiscard]] std::size_t used() const { return used_; }
  [[nodiscard]] bool has_room_for_one() const {
    return 2 * (used_ + 1) <= slots_.size();
  }

  // The slot of hash h where `stop` holds (see `probe`); the table must not
  // be empty.
  template <class Stop>
  [[nodiscard]] std::size_t find(std::uint64_t h, Stop&& stop) const {
    return probe(slots_.size(), home(h, shift_),
                 [&](std::size_t i) { return stop(slots_[i]); });
  }

  Slot& operator[](std::size_t i) { return slots_[i]; }
  const Slot& operator[](std::size_t i) const { return slots_[i]; }

  // Fills empty slot i with s.
  void fill(std::size_t i, const Slot& s) {
    slots_[i] = s;
    ++used_;
  }

  // Rebuilds the table, keeping the slots for which keep(slot) holds (of
  // those that are not empty, by empty(slot)), each placed by hash_of(slot),
  // in a table of sizing(kept) slots (from `size_for`) of `blank`.
  template <class Empty, class Keep, class HashOf, class Sizing>
  void rebuild(const Slot& blank, Empty&& empty, Keep&& keep, HashOf&& hash_of,
               Sizing&& sizing) {
    std::vector<Slot> old;
    old.swap(slots_);
    std::vector<bool> kept(old.size(), false);
    std::size_t count = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      kept[i] = !empty(old[i]) && keep(old[i]);
      count += kept[i] ? 1U : 0U;
    }
    slots_.assign(sizing(count), blank);
    shift_ = shift_for(slots_.size());
    used_ = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (kept[i]) {
        fill(find(hash_of(old[i]), empty), old[i]);
      }
    }
  }

  // Calls f(slot) for every slot, empty or not.
  template <class F>
  void each_slot(F&& f) const {
    for (const Slot& s : slots_) {
      f(s);
    }
  }

 private:
  std::vector<Slot> slots_;
  std::size_t used_ = 0;  // slots not empty
  unsigned shift_ = 64;
};

}  // namespace hash_table

#endif  // LOSSLESS_HASH_TABLE_H_
