#include "input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "checks.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

constexpr std::string_view kArrow = "->";

// The number of `name`, a new one if it is new: looked up by its hash.
attr intern_hashed(model& m, std::string_view name) {
  make_room(m.ids, m.names.size(),
            [&](attr c) { return model::hash_of(m.names[c]); });
  const std::uint64_t h = model::hash_of(name);
  std::uint64_t& slot = m.ids[m.slot(name, h)];
  if (slot != kEmptySlot) {
    return static_cast<attr>(slot);
  }
  const auto id = static_cast<attr>(m.names.size());
  m.names.push_back(name);
  m.held.push_back(false);
  slot = tagged(h, id);
  return id;
}

// What `intern_short` does when `model::recent` does not know the name: a
// call of its own, so that the lookup that finds it, nearly every time, is
// a few instructions that need no registers saved.
[[gnu::noinline]] attr intern_missed(model& m, std::string_view name,
                                     std::uint64_t word) {
  if (m.recent.empty()) {
    m.recent.assign(model::kRecent, {kEmptySlot, 0});
  }
  auto& [known, id] =
      m.recent[(word * 0x9E3779B97F4A7C15U) >> (64 - model::kRecentBits)];
  id = intern_hashed(m, name);
  known = word;
  return id;
}

// The number of a name of up to 7 bytes, `word` its bytes above its length
// (see `intern`), first looked up in `model::recent`.
attr intern_short(model& m, std::string_view name, std::uint64_t word) {
  if (!m.recent.empty()) {
    const auto& [known, id] =
        m.recent[(word * 0x9E3779B97F4A7C15U) >> (64 - model::kRecentBits)];
    if (known == word) {
      return id;
    }
  }
  return intern_missed(m, name, word);
}

// The same, a short name first in `model::recent`: most files spell few
// distinct short names very often, and one compare of a word finds such a
// name's number without hashing its bytes. A name of up to 7 bytes is one
// word, its bytes above its length, and no two names share a word; a slot
// keeps the last short name filed there, and a number never changes.
attr intern(model& m, std::string_view name) {
  if (name.size() > 7) {
    return intern_hashed(m, name);
  }
  std::uint64_t word = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i + 8);
  }
  return intern_short(m, name, word);
}

// Appends the numbers of `names` to the model's lists.
slice append(model& m, const std::vector<std::string_view>& names) {
  const slice s{static_cast<std::uint32_t>(m.lists.size()),
                static_cast<std::uint32_t>(names.size())};
  for (const std::string_view name : names) {
    m.lists.push_back(intern(m, name));
  }
  return s;
}

// Appends the numbers of the names of `part`, split at every comma and each
// trimmed, to the model's lists: explode, trim and intern in one pass over
// the bytes, with no list of pieces between and a short name's word (see
// `intern`) packed on the way. Blanks around a name are rare, and such a
// name is trimmed and interned apart.
slice append_split(model& m, std::string_view part) {
  const auto at = static_cast<std::uint32_t>(m.lists.size());
  for (std::size_t start = 0;;) {
    std::size_t stop = start;
    std::uint64_t bytes = 0;  // the piece's first 7 bytes
    for (; stop < part.size() && part[stop] != ','; ++stop) {
      if (stop - start < 7) {
        bytes |= std::uint64_t{static_cast<unsigned char>(part[stop])}
                 << (8 * (stop - start));
      }
    }
    const std::string_view piece = part.substr(start, stop - start);
    if (!piece.empty() && (blank(piece.front()) || blank(piece.back()))) {
      m.lists.push_back(intern(m, trim(piece)));
    } else if (piece.size() > 7) {
      m.lists.push_back(intern_hashed(m, piece));
    } else {
      m.lists.push_back(intern_short(m, piece, bytes << 8 | piece.size()));
    }
    if (stop == part.size()) {
      break;
    }
    start = stop + 1;
  }
  return {at, static_cast<std::uint32_t>(m.lists.size() - at)};
}

// Where the first arrow of `s` begins, or npos: a loop of its own, as most
// lines are short and a call of memchr costs as much as the bytes it looks at.
std::size_t arrow_in(std::string_view s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '-' && s[i + 1] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Not std::ranges::equal: the page's build (Emscripten 3.1.6's libc++) has no
// such algorithm.
bool same(std::span<const attr> a, std::span<const attr> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The component lines' table (see `probe`) holds every distinct list of
// names: each spelling, and each set that no line has spelled yet, by its
// row. Every set is thus in it, and finding a list there finds its set too.
constexpr std::uint32_t kRowKey = 0x80000000U;

// The set of key k of the table: its row's, or its spelling's.
slice key_set(const model& m, std::uint32_t k) {
  return (k & kRowKey) != 0 ? m.comps[m.rows[k & ~kRowKey]].set
                            : m.comps.spellings_[k].set;
}

// The names that key k of the table lists.
std::span<const attr> listed(const model& m, std::uint32_t k) {
  return m.of((k & kRowKey) != 0 ? key_set(m, k) : m.comps.spellings_[k].names);
}

// The slot of the table that holds `ids`, of hash `h`, or the empty slot
// where it would go, with room for one key more. A table that would be more
// than half full doubles (or grows to fit) and takes back every spelling and
// every set no spelling lists; so does an empty one, as after `read`.
std::uint64_t& list_slot(model& m, std::span<const attr> ids, std::uint64_t h) {
  component_lines& lines = m.comps;
  std::vector<std::uint64_t>& table = lines.table_;
  const auto find = [&](std::span<const attr> xs,
                        std::uint64_t hx) -> std::uint64_t& {
    return table[probe(
        table, hx, [&](std::uint32_t k) { return same(listed(m, k), xs); })];
  };
  // Every spelling is a key, so a table sized for them has room for all the
  // keys, which are at most one per spelling more. An empty table never has
  // room for one key.
  while (2 * (lines.keys_ + 1) > table.size()) {
    std::size_t size = std::max<std::size_t>(16, 2 * table.size());
    while (size < 2 * (std::max(lines.keys_, lines.spellings_.size()) + 1)) {
      size *= 2;
    }
    table.assign(size, kEmptySlot);
    lines.keys_ = 0;
    for (std::uint32_t k = 0; k < lines.spellings_.size(); ++k) {
      const std::span<const attr> xs = listed(m, k);
      const std::uint64_t hk = hash_of(xs);
      find(xs, hk) = tagged(hk, k);  // the spellings are distinct
      ++lines.keys_;
    }
    for (std::uint32_t r = 0; r < m.rows.size(); ++r) {
      const std::span<const attr> xs = listed(m, r | kRowKey);
      const std::uint64_t hr = hash_of(xs);
      std::uint64_t& slot = find(xs, hr);
      if (slot == kEmptySlot) {
        slot = tagged(hr, r | kRowKey);
        ++lines.keys_;
      }
    }
  }
  LOSSLESS_EXPECT(2 * (lines.keys_ + 1) <= table.size(),
                  "room for one key more in a table at most half full");
  return find(ids, h);
}

// Files key k in the empty slot of the table that list_slot returned.
void file_key(model& m, std::uint64_t& slot, std::uint64_t h, std::uint32_t k) {
  slot = tagged(h, k);
  ++m.comps.keys_;
}

void settle_set(model& m, std::uint32_t k);

// Files component line `number`, of names `names`: a list of names spelled
// like an earlier line's is shared with it.
void add_component(model& m, const std::vector<std::string_view>& names,
                   std::uint32_t number) {
  thread_local std::vector<attr> ids;
  ids.clear();
  for (const std::string_view name : names) {
    ids.push_back(intern(m, name));
  }
  component_lines& lines = m.comps;
  const auto k = static_cast<std::uint32_t>(lines.spellings_.size());
  const std::uint64_t h = hash_of(ids);
  std::uint64_t& slot = list_slot(m, ids, h);
  if (slot == kEmptySlot) {
    const slice written{static_cast<std::uint32_t>(m.lists.size()),
                        static_cast<std::uint32_t>(ids.size())};
    m.lists.insert(m.lists.end(), ids.begin(), ids.end());
    lines.spellings_.push_back({written, written});
    file_key(m, slot, h, k);
    lines.lines_.push_back({k, number});
    settle_set(m, k);
    return;
  }
  auto found = static_cast<std::uint32_t>(slot);
  if ((found & kRowKey) != 0) {
    // The first line to spell a set as it is, sorted: the set's key becomes
    // this spelling.
    const slice set = key_set(m, found);
    lines.spellings_.push_back({set, set});
    slot = tagged(h, k);
    found = k;
  }
  lines.lines_.push_back({found, number});
}

// The set of spelling k, new, of the latest line: its names sorted, each
// once. A set seen before is shared, and the component adds no row. Most
// lines list their names in the order they were first seen, which is the
// set's order: such a list is its own set, and new since its spelling is.
void settle_set(model& m, std::uint32_t k) {
  component_lines& lines = m.comps;
  const slice names = lines.spellings_[k].names;
  const std::span<const attr> written = m.of(names);
  if (std::adjacent_find(written.begin(), written.end(),
                         std::greater_equal<>()) == written.end()) {
    m.rows.push_back(static_cast<std::uint32_t>(lines.size() - 1));
  } else {
    slice set{static_cast<std::uint32_t>(m.lists.size()), 0};
    m.lists.resize(m.lists.size() + names.size);
    std::copy_n(m.lists.begin() + names.at, names.size,
                m.lists.begin() + set.at);
    const auto first = m.lists.begin() + set.at;
    std::sort(first, m.lists.end());
    m.lists.erase(std::unique(first, m.lists.end()), m.lists.end());
    set.size = static_cast<std::uint32_t>(m.lists.size() - set.at);
    const std::span<const attr> mine = m.of(set);
    const std::uint64_t h = hash_of(mine);
    std::uint64_t& slot = list_slot(m, mine, h);
    if (slot != kEmptySlot) {
      m.lists.resize(set.at);
      lines.spellings_[k].set = key_set(m, static_cast<std::uint32_t>(slot));
      return;
    }
    lines.spellings_[k].set = set;
    const auto r = static_cast<std::uint32_t>(m.rows.size());
    m.rows.push_back(static_cast<std::uint32_t>(lines.size() - 1));
    file_key(m, slot, h, r | kRowKey);
  }
  for (const attr c : m.of(lines.spellings_[k].set)) {
    m.held[c] = true;
  }
}

// The columns, once every line is in: the held names in byte order, then the
// names only dependencies use, in order of first appearance.
void settle_columns(model& m) {
  std::vector<bool> seen(m.names.size(), false);
  const auto see = [&](const dep& d) {
    for (const slice side : {d.lhs, d.rhs}) {
      for (const attr c : m.of(side)) {
        if (!m.held[c] && !seen[c]) {
          seen[c] = true;
          m.outside.push_back(c);
        }
      }
    }
  };
  const auto see_join = [&](const join_dep& j) {
    for (const slice part : j.parts) {
      see(dep{part, {}, j.line});
    }
  };
  // Every kind of dependency in line order.
  std::size_t mi = 0;
  std::size_t ji = 0;
  const auto up_to = [&](std::uint32_t line) {
    for (;;) {
      const std::uint32_t ml =
          mi < m.mvds.size() ? m.mvds[mi].line : UINT32_MAX;
      const std::uint32_t jl =
          ji < m.joins.size() ? m.joins[ji].line : UINT32_MAX;
      if (std::min(ml, jl) >= line) {
        return;
      }
      if (ml < jl) {
        see(m.mvds[mi++]);
      } else {
        see_join(m.joins[ji++]);
      }
    }
  };
  for (const dep& d : m.deps) {
    up_to(d.line);
    see(d);
  }
  up_to(UINT32_MAX);
  // Sorted by the first 8 bytes as one number, most names' whole order,
  // and by the names themselves only where those are equal.
  struct keyed {
    std::uint64_t prefix;
    attr c;
  };
  std::vector<keyed> held;
  for (attr c = 0; c < m.names.size(); ++c) {
    if (m.held[c]) {
      std::uint64_t prefix = 0;
      const std::string_view name = m.names[c];
      for (std::size_t i = 0; i < 8; ++i) {
        prefix = prefix << 8 |
                 (i < name.size() ? static_cast<unsigned char>(name[i]) : 0U);
      }
      held.push_back({prefix, c});
    }
  }
  std::sort(held.begin(), held.end(), [&](const keyed& a, const keyed& b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix
                                : m.names[a.c] < m.names[b.c];
  });
  m.order.reserve(m.names.size());
  for (const keyed& k : held) {
    m.order.push_back(k.c);
  }
  m.inside = m.order.size();
  m.order.insert(m.order.end(), m.outside.begin(), m.outside.end());
  m.colof.assign(m.names.size(), column{0});
  for (std::uint32_t k = 0; k < m.order.size(); ++k) {
    m.colof[m.order[k]] = column{k};
  }
  // The prefixes order the components' names as their bytes do, unsigned,
  // a name before every longer one it begins.
  for (std::size_t k = 1; k < m.inside; ++k) {
    LOSSLESS_EXPECT(m.names[m.order[k - 1]] < m.names[m.order[k]],
                    "the components' names in ascending byte order");
  }
}

// The eight bytes of `text` from `at`, as one load: the counts below look
// at every byte of a word alike, and at bytes at the same place in two
// words, so which byte is lowest does not matter.
std::uint64_t word_at(std::string_view text, std::size_t at) {
  std::uint64_t w = 0;
  std::memcpy(&w, text.data() + at, sizeof w);
  return w;
}

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// The high bit of each byte of `w` that equals `b`, and no other bit: a
// byte of x = w ^ b's is zero exactly where it is b, and adding 0x7F to its
// low seven bits sets its high bit unless all eight are clear. No carry
// crosses a byte, so no byte is counted for its neighbour.
std::uint64_t equal_bytes(std::uint64_t w, char b) {
  const std::uint64_t x =
      w ^ (0x0101010101010101ULL * static_cast<unsigned char>(b));
  return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
}

// How many bytes of `high_bits` (equal_bytes's) have their high bit set:
// each byte, shifted down to 0 or 1, summed into the top byte by one
// multiply (at most 8, so no byte overflows).
std::size_t count_of(std::uint64_t high_bits) {
  return static_cast<std::size_t>(((high_bits >> 7) * 0x0101010101010101ULL) >>
                                  56);
}

}  // namespace

std::uint64_t hash_of(std::span<const attr> xs) {
  return hash_table::list_hash(xs);
}

void dep_lines::push_back(const dep& d) {
  LOSSLESS_EXPECT(d.rhs.at == d.lhs.at + d.lhs.size,
                  "a dependency's right side right after its left side");
  std::uint32_t sizes = d.lhs.size << 16 | d.rhs.size;
  if (d.lhs.size >= kWide >> 16 || d.rhs.size > 0xFFFFU) {
    // Their numbers stay below the top bit: `model::lists` holds at most
    // 2^32 names, and each such line more than 32,767 of them.
    sizes = kWide | static_cast<std::uint32_t>(wide_.size());
    wide_.push_back({d.lhs.size, d.rhs.size});
  }
  lines_.push_back({d.lhs.at, d.line, sizes});
}

void name_store::reserve(std::size_t names, std::size_t bytes) {
  chars_.reserve(bytes);
  start_.reserve(names + 1);
}

void name_store::push_back(std::string_view name) {
  // Offsets are 4 bytes: more than 4 GiB of distinct names is more than this
  // tool can hold, and says so as it does when memory runs out.
  if (name.size() > UINT32_MAX - chars_.size()) {
    throw std::bad_alloc();
  }
  chars_.append(name);
  start_.push_back(static_cast<std::uint32_t>(chars_.size()));
}

std::string_view trim(std::string_view s) {
  std::size_t lead = 0;
  while (lead < s.size() && blank(s[lead])) {
    ++lead;
  }
  std::size_t stop = s.size();
  while (stop > lead && blank(s[stop - 1])) {
    --stop;
  }
  return s.substr(lead, stop - lead);
}

std::vector<std::string_view> explode(std::string_view s,
                                      std::string_view delim) {
  std::vector<std::string_view> pieces;
  explode(s, delim, pieces);
  return pieces;
}

void explode(std::string_view s, std::string_view delim,
             std::vector<std::string_view>& out) {
  out.clear();
  std::size_t start = 0;
  for (std::size_t at = s.find(delim); at != std::string_view::npos;
       at = s.find(delim, start)) {
    out.push_back(trim(s.substr(start, at - start)));
    start = at + delim.size();
  }
  out.push_back(trim(s.substr(start)));
}

std::optional<std::vector<std::vector<std::string_view>>> join_parts(
    std::string_view line) {
  std::string_view body = trim(line);
  if (!body.starts_with("*(") || !body.ends_with(')') ||
      body.find(kArrow) != std::string_view::npos) {
    return std::nullopt;
  }
  body = body.substr(2, body.size() - 3);
  std::vector<std::vector<std::string_view>> parts;
  for (const std::string_view part : explode(body, ";")) {
    std::vector<std::string_view> names = explode(part, ",");
    if (std::any_of(names.begin(), names.end(),
                    [](std::string_view n) { return n.empty(); })) {
      return std::nullopt;
    }
    parts.push_back(std::move(names));
  }
  return parts;
}

void classify(std::string_view line, std::uint32_t number, model& m) {
  // One buffer for the pieces of every line: reading allocates per name, not
  // per line.
  thread_local std::vector<std::string_view> left;
  const std::size_t arrow = arrow_in(line);
  if (m.multivalued && arrow == std::string_view::npos) {
    if (const auto parts = join_parts(line); parts.has_value()) {
      join_dep j;
      j.line = number;
      for (const std::vector<std::string_view>& part : *parts) {
        j.parts.push_back(append(m, part));
      }
      m.joins.push_back(std::move(j));
      return;
    }
  }
  if (arrow == std::string_view::npos) {
    explode(line, ",", left);
    add_component(m, left, number);
    return;
  }
  // Only the text up to a second arrow belongs to the right side.
  std::string_view rest = line.substr(arrow + kArrow.size());
  const bool multivalued = m.multivalued && rest.starts_with('>');
  if (multivalued) {
    rest.remove_prefix(1);
  }
  rest = rest.substr(0, arrow_in(rest));
  // The left side's names first: names are numbered as first seen.
  const slice lhs = append_split(m, line.substr(0, arrow));
  const slice rhs = append_split(m, rest);
  (multivalued ? m.mvds : m.deps).push_back(dep{lhs, rhs, number});
}

model read(std::string_view text, bool multivalued) {
  model m;
  m.multivalued = multivalued;
  // Room for what the lines hold, counted first: a line with an arrow is
  // a dependency (or, at worst, a line to warn about), every other line a
  // component line, and the name lists hold at most a name per comma and
  // two per line. One allocation each, where growing by doubling would
  // copy them and, while it copies, hold both: two million dependency
  // lines kept 100 MB more at the peak of the run.
  std::size_t lines = 1;
  std::size_t arrows = 0;
  std::size_t forks = 0;  // arrows followed by ">", counted when multivalued
  std::size_t commas = 0;
  // Eight bytes at a time (see `equal_bytes`), the last few one by one.
  std::size_t at = 0;
  for (; at + 10 <= text.size(); at += 8) {
    const std::uint64_t w = word_at(text, at);
    lines += count_of(equal_bytes(w, '\n'));
    commas += count_of(equal_bytes(w, ','));
    const std::uint64_t arrow =
        equal_bytes(w, '-') & equal_bytes(word_at(text, at + 1), '>');
    arrows += count_of(arrow);
    if (multivalued) {
      forks += count_of(arrow & equal_bytes(word_at(text, at + 2), '>'));
    }
  }
  for (; at < text.size(); ++at) {
    lines += text[at] == '\n' ? 1U : 0U;
    commas += text[at] == ',' ? 1U : 0U;
    if (text[at] == '-' && at + 1 < text.size() && text[at + 1] == '>') {
      ++arrows;
      forks += multivalued && at + 2 < text.size() && text[at + 2] == '>';
    }
  }
  const std::size_t deps = std::min(arrows, lines);
  m.comps.lines_.reserve(lines - deps);
  // So for the distinct lines and the names, at most one a line and one a
  // comma besides: a store that grows by doubling holds its old and its new
  // block at once, which put a one-name line's peak at half as much again.
  // The pages of a reserve that no line fills are never touched.
  m.comps.spellings_.reserve(lines - deps);
  m.rows.reserve(lines - deps);
  m.names.reserve(commas + lines + deps, text.size());
  // Each kind of dependency its own: every "->>" may be a multivalued one,
  // every other arrow a functional one.
  m.deps.reserve(std::min(arrows - forks, lines));
  m.mvds.reserve(std::min(forks, lines));
  m.lists.reserve(commas + 2 * lines);
  m.lastempty =
      each_line(text, [&](std::string_view line, std::uint32_t number) {
        classify(line, number, m);
      });
  // The table that finds repeated lines is not needed once every line is
  // in: a million distinct lines hold 16 MB in it.
  std::vector<std::uint64_t>().swap(m.comps.table_);
  std::vector<std::pair<std::uint64_t, attr>>().swap(m.recent);
  m.comps.keys_ = 0;
  settle_columns(m);
  return m;
}
