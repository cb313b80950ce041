#include "flat_map.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hash_table.h"

namespace {

TEST(FlatMap, KeepsEveryKeyThroughGrowthAndOverwrites) {
  flat_map m;
  EXPECT_EQ(m.get(0), flat_map::kAbsent);  // an empty table answers too
  std::unordered_map<std::uint64_t, std::uint32_t> want;
  // Keys that share their low bits, their high bits, or neither, so that
  // probe runs wrap around the end of the table.
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const std::uint64_t keys[] = {i, std::uint64_t{i} << 32,
                                  0xFFFFFFFF00000000ULL + i,
                                  i * 0x9E3779B97F4A7C15ULL};
    for (const std::uint64_t k : keys) {
      if (k == ~std::uint64_t{0}) {
        continue;  // reserved
      }
      std::uint32_t& v = m[k];
      if (want.find(k) == want.end()) {
        EXPECT_EQ(v, flat_map::kAbsent);
      }
      v = i;
      want[k] = i;
    }
  }
  EXPECT_EQ(m.size(), want.size());
  for (const auto& [k, v] : want) {
    ASSERT_EQ(m.get(k), v) << k;
  }
  EXPECT_EQ(m.get(12345678901ULL), flat_map::kAbsent);
}

// Scripts of insertions, erasures and look-ups, each against a plain map: the
// table must answer as the map does after every step.
TEST(FlatMap, AnswersAsAMapThroughInsertsErasesAndGrowth) {
  enum op { put, erase, get };
  struct step {
    op what;
    std::uint64_t key;
    std::uint32_t value;  // for put
  };
  struct script {
    const char* name;
    std::vector<step> steps;
  };
  // n keys spaced by `stride`, put, then every other one erased, then all
  // looked up: erased markers fill the table and a rebuild must drop them.
  auto churn = [](std::uint64_t stride, std::uint64_t n) {
    std::vector<step> out;
    for (std::uint32_t round = 0; round < 3; ++round) {
      for (std::uint64_t i = 0; i < n; ++i) {
        out.push_back({put, i * stride, round});
      }
      for (std::uint64_t i = 0; i < n; i += 2) {
        out.push_back({erase, i * stride, 0});
      }
      for (std::uint64_t i = 0; i < n; ++i) {
        out.push_back({get, i * stride, 0});
      }
    }
    return out;
  };
  const script scripts[] = {
      {"an empty table", {{get, 0, 0}, {erase, 7, 0}, {get, 7, 0}}},
      {"overwrite", {{put, 5, 1}, {put, 5, 2}, {get, 5, 0}}},
      {"erase, then insert again",
       {{put, 5, 1}, {erase, 5, 0}, {get, 5, 0}, {put, 5, 3}, {get, 5, 0}}},
      {"erase of a missing key", {{put, 1, 1}, {erase, 2, 0}, {get, 1, 0}}},
      {"the highest keys allowed and zero",
       {{put, ~std::uint64_t{2}, 1},
        {put, 0, 2},
        {get, ~std::uint64_t{2}, 0},
        {get, ~std::uint64_t{0} - 3, 0}}},
      {"growth past the first 16 slots", churn(1, 40)},
      {"keys that differ in their high half only", churn(1ULL << 32, 300)},
      {"keys that share their low bits", churn(1ULL << 20, 300)},
      {"churn in one small table", churn(3, 7)},
  };
  for (const script& s : scripts) {
    SCOPED_TRACE(s.name);
    flat_map m;
    std::unordered_map<std::uint64_t, std::uint32_t> want;
    for (const step& st : s.steps) {
      switch (st.what) {
        case put:
          m[st.key] = st.value;
          want[st.key] = st.value;
          break;
        case erase:
          m.erase(st.key);
          want.erase(st.key);
          break;
        case get: {
          const auto it = want.find(st.key);
          EXPECT_EQ(m.get(st.key),
                    it == want.end() ? flat_map::kAbsent : it->second)
              << st.key;
          break;
        }
      }
      ASSERT_EQ(m.size(), want.size());
    }
  }
}

// The discipline's parts: sizes, homes and probes.
TEST(HashTable, SizesHomesAndProbesKeepTheirContract) {
  const struct {
    std::size_t count, least, spread, want;
  } sizes[] = {
      {0, 16, 2, 16},     {8, 16, 2, 16},      {9, 16, 2, 32},
      {1, 4, 4, 4},       {2, 4, 4, 8},        {1000, 16, 2, 2048},
      {100, 256, 2, 256}, {1025, 16, 4, 8192},
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(hash_table::size_for(c.count, c.least, c.spread), c.want)
        << c.count << " keys, at least " << c.least << ", spread " << c.spread;
  }
  // A home lies in the table, and hashes that differ only in their high
  // bits or only in their low bits reach different homes.
  const unsigned shift = hash_table::shift_for(1024);
  EXPECT_EQ(shift, 54U);
  std::vector<bool> seen(1024, false);
  std::size_t distinct = 0;
  for (std::uint64_t i = 0; i < 64; ++i) {
    for (const std::uint64_t h : {i, i << 58}) {
      const std::size_t at = hash_table::home(h, shift);
      ASSERT_LT(at, 1024U);
      distinct += seen[at] ? 0U : 1U;
      seen[at] = true;
    }
  }
  EXPECT_GT(distinct, 100U);
  // A probe wraps around the end and stops at the first slot where it may.
  const std::vector<int> slots = {0, 0, 5, 1, 1, 1, 1, 1};
  auto first_not_one = [&](std::size_t i) { return slots[i] != 1; };
  EXPECT_EQ(hash_table::probe(slots.size(), 3, first_not_one), 0U);
  EXPECT_EQ(hash_table::probe(slots.size(), 2, first_not_one), 2U);
  EXPECT_EQ(hash_table::probe(slots.size(), 8 + 4, first_not_one), 0U);
}

// A rebuild keeps what it is told to, drops the rest, and finds every kept
// entry again from its hash, in a table of the size asked for.
TEST(HashTable, OpenTableRebuildKeepsWhatItIsToldTo) {
  struct slot {
    std::uint64_t hash = 0;
    std::uint32_t value = 0;  // 0: empty
  };
  auto empty = [](const slot& s) { return s.value == 0; };
  hash_table::open_table<slot> t;
  t.rebuild(
      slot{}, empty, [](const slot&) { return true; },
      [](const slot& s) { return s.hash; },
      [](std::size_t) { return std::size_t{16}; });
  for (std::uint32_t v = 1; v <= 100; ++v) {
    if (!t.has_room_for_one()) {
      t.rebuild(
          slot{}, empty, [](const slot&) { return true; },
          [](const slot& s) { return s.hash; },
          [](std::size_t n) { return hash_table::size_for(n + 1); });
    }
    const std::uint64_t h = std::uint64_t{v} % 7;  // many equal hashes
    t.fill(t.find(h, empty), slot{h, v});
  }
  EXPECT_EQ(t.used(), 100U);
  EXPECT_LE(2 * t.used(), t.capacity());
  t.rebuild(
      slot{}, empty, [](const slot& s) { return s.value % 3 == 0; },
      [](const slot& s) { return s.hash; },
      [](std::size_t n) { return hash_table::size_for(n, 16, 4); });
  EXPECT_EQ(t.used(), 33U);
  EXPECT_EQ(t.capacity(), 256U);
  for (std::uint32_t v = 1; v <= 100; ++v) {
    const std::uint64_t h = std::uint64_t{v} % 7;
    const slot& s =
        t[t.find(h, [&](const slot& x) { return empty(x) || x.value == v; })];
    EXPECT_EQ(s.value, v % 3 == 0 ? v : 0U) << v;
  }
}

}  // namespace
