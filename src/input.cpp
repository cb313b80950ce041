#include "input.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

constexpr std::string_view kArrow = "->";

column intern(model& m, std::string_view name) {
  make_room(m.ids, m.names.size(),
            [&](column c) { return model::hash_of(m.names[c]); });
  const std::uint64_t h = model::hash_of(name);
  std::uint64_t& slot = m.ids[m.slot(name, h)];
  if (slot != kEmptySlot) {
    return static_cast<column>(slot);
  }
  const auto id = static_cast<column>(m.names.size());
  m.names.push_back(name);
  m.held.push_back(false);
  slot = tagged(h, id);
  return id;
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

// Not std::ranges::equal: the page's build (Emscripten 3.1.6's libc++) has no
// such algorithm.
bool same(std::span<const column> a, std::span<const column> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

slice settle_set(model& m, slice names, std::uint32_t index);

// Files component line `number`, of names `names`: a list of names spelled
// like an earlier line's is shared with it.
void add_component(model& m, const std::vector<std::string_view>& names,
                   std::uint32_t number) {
  thread_local std::vector<column> ids;
  ids.clear();
  for (const std::string_view name : names) {
    ids.push_back(intern(m, name));
  }
  component_lines& lines = m.comps;
  const auto spelled = [&](std::uint32_t k) {
    return m.of(lines.spellings_[k].names);
  };
  make_room(lines.table_, lines.spellings_.size(),
            [&](std::uint32_t k) { return hash_of(spelled(k)); });
  const std::uint64_t h = hash_of(ids);
  std::uint64_t& slot = lines.table_[probe(
      lines.table_, h, [&](std::uint32_t k) { return same(spelled(k), ids); })];
  if (slot == kEmptySlot) {
    const auto k = static_cast<std::uint32_t>(lines.spellings_.size());
    slot = tagged(h, k);
    const slice written{static_cast<std::uint32_t>(m.lists.size()),
                        static_cast<std::uint32_t>(ids.size())};
    m.lists.insert(m.lists.end(), ids.begin(), ids.end());
    const auto index = static_cast<std::uint32_t>(lines.size());
    lines.spellings_.push_back({written, settle_set(m, written, index)});
  }
  lines.lines_.push_back({static_cast<std::uint32_t>(slot), number});
}

// The component's set: its names sorted, each once. A set seen before is
// shared, and the component adds no row. Most lines list their names in the
// order they were first seen, which is the set's order: such a list is its
// own set.
slice settle_set(model& m, slice names, std::uint32_t index) {
  const std::span<const column> written = m.of(names);
  slice set = names;
  if (std::adjacent_find(written.begin(), written.end(),
                         std::greater_equal<>()) != written.end()) {
    set.at = static_cast<std::uint32_t>(m.lists.size());
    m.lists.insert(m.lists.end(), m.lists.begin() + names.at,
                   m.lists.begin() + names.at + names.size);
    const auto first = m.lists.begin() + set.at;
    std::sort(first, m.lists.end());
    m.lists.erase(std::unique(first, m.lists.end()), m.lists.end());
    set.size = static_cast<std::uint32_t>(m.lists.size() - set.at);
  }
  const auto row_set = [&](std::uint32_t r) {
    return m.of(m.comps[m.rows[r]].set);
  };
  make_room(m.sets, m.rows.size(),
            [&](std::uint32_t r) { return hash_of(row_set(r)); });
  const std::span<const column> mine = m.of(set);
  const std::uint64_t h = hash_of(mine);
  std::uint64_t& slot = m.sets[probe(
      m.sets, h, [&](std::uint32_t r) { return same(row_set(r), mine); })];
  if (slot != kEmptySlot) {
    if (set.at != names.at) {
      m.lists.resize(set.at);
    }
    return m.comps[m.rows[static_cast<std::uint32_t>(slot)]].set;
  }
  slot = tagged(h, m.rows.size());
  m.rows.push_back(index);
  for (const column c : mine) {
    m.held[c] = true;
  }
  return set;
}

// The columns, once every line is in: the held names in byte order, then the
// names only dependencies use, in order of first appearance.
void settle_columns(model& m) {
  std::vector<bool> seen(m.names.size(), false);
  for (const dep& d : m.deps) {
    for (const slice side : {d.lhs, d.rhs}) {
      for (const column c : m.of(side)) {
        if (!m.held[c] && !seen[c]) {
          seen[c] = true;
          m.outside.push_back(c);
        }
      }
    }
  }
  // Sorted by the first 8 bytes as one number, most names' whole order,
  // and by the names themselves only where those are equal.
  struct keyed {
    std::uint64_t prefix;
    column c;
  };
  std::vector<keyed> held;
  for (column c = 0; c < m.names.size(); ++c) {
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
  m.colof.assign(m.names.size(), 0);
  for (std::uint32_t k = 0; k < m.order.size(); ++k) {
    m.colof[m.order[k]] = k;
  }
}

}  // namespace

std::uint64_t hash_of(std::span<const column> xs) {
  std::uint64_t h = xs.size();
  for (const column c : xs) {
    h = (h ^ c) * 0x100000001B3ULL;
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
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

void classify(std::string_view line, std::uint32_t number, model& m) {
  // One buffer for the pieces of every line: reading allocates per name, not
  // per line.
  thread_local std::vector<std::string_view> left, right;
  const std::size_t arrow = line.find(kArrow);
  if (arrow == std::string_view::npos) {
    explode(line, ",", left);
    add_component(m, left, number);
    return;
  }
  // Only the text up to a second arrow belongs to the right side.
  std::string_view rest = line.substr(arrow + kArrow.size());
  rest = rest.substr(0, rest.find(kArrow));
  explode(rest, ",", right);
  explode(line.substr(0, arrow), ",", left);
  const slice lhs = append(m, left);
  const slice rhs = append(m, right);
  m.deps.push_back(dep{lhs, rhs, number});
}

model read(std::string_view text) {
  model m;
  // Room for every line to be a component line: one allocation, 8 bytes a
  // line, where growing by doubling would copy them and leave gaps.
  m.comps.lines_.reserve(
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  m.lastempty =
      each_line(text, [&](std::string_view line, std::uint32_t number) {
        classify(line, number, m);
      });
  // The tables that find repeated lines are not needed once every line is
  // in: a million distinct lines hold 32 MB in them.
  std::vector<std::uint64_t>().swap(m.comps.table_);
  std::vector<std::uint64_t>().swap(m.sets);
  settle_columns(m);
  return m;
}
