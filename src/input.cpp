#include "input.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

constexpr std::string_view kArrow = "->";

column intern(model& m, std::string_view name) {
  const std::uint64_t h = model::hash_of(name);
  std::size_t at = m.slot(name, h);
  if (at < m.ids.size() && m.ids[at] != model::kEmptySlot) {
    return static_cast<column>(m.ids[at]);
  }
  const auto id = static_cast<column>(m.names.size());
  m.names.push_back(name);
  m.held.push_back(false);
  if (2 * m.names.size() > m.ids.size()) {
    // Twice the size, at most half full: every name finds its slot again.
    m.ids.assign(std::max<std::size_t>(16, 2 * m.ids.size()),
                 model::kEmptySlot);
    for (column c = 0; c < m.names.size(); ++c) {
      const std::uint64_t hc = model::hash_of(m.names[c]);
      m.ids[m.slot(m.names[c], hc)] = hc >> 32 << 32 | c;
    }
    return id;
  }
  m.ids[at] = h >> 32 << 32 | id;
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

std::uint64_t hash(std::span<const column> set) {
  std::uint64_t h = set.size();
  for (const column c : set) {
    h = (h ^ c) * 0x100000001B3ULL;
  }
  return h >> 1;  // the table reserves the two highest keys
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
  std::vector<std::uint32_t>& table = lines.table_;
  const auto slot_of = [&](std::span<const column> written) {
    const std::size_t mask = table.size() - 1;
    std::size_t i = hash(written) & mask;
    while (table[i] != model::kNoName) {
      const std::span<const column> other =
          m.of(lines.spellings_[table[i]].names);
      if (std::equal(other.begin(), other.end(), written.begin(),
                     written.end())) {
        break;
      }
      i = (i + 1) & mask;
    }
    return i;
  };
  if (2 * (lines.spellings_.size() + 1) > table.size()) {
    // Twice the size, at most half full: every spelling finds its slot again.
    table.assign(std::max<std::size_t>(16, 2 * table.size()), model::kNoName);
    for (std::uint32_t k = 0; k < lines.spellings_.size(); ++k) {
      table[slot_of(m.of(lines.spellings_[k].names))] = k;
    }
  }
  std::uint32_t& k = table[slot_of(ids)];
  if (k == model::kNoName) {
    k = static_cast<std::uint32_t>(lines.spellings_.size());
    const slice written{static_cast<std::uint32_t>(m.lists.size()),
                        static_cast<std::uint32_t>(ids.size())};
    m.lists.insert(m.lists.end(), ids.begin(), ids.end());
    const auto index = static_cast<std::uint32_t>(lines.size());
    lines.spellings_.push_back({written, settle_set(m, written, index)});
  }
  lines.lines_.push_back({k, number});
}

// The component's set: its names sorted, each once. A set seen before is
// shared, and the component adds no row.
slice settle_set(model& m, slice names, std::uint32_t index) {
  const auto at = static_cast<std::uint32_t>(m.lists.size());
  m.lists.insert(m.lists.end(), m.lists.begin() + names.at,
                 m.lists.begin() + names.at + names.size);
  const auto first = m.lists.begin() + at;
  std::sort(first, m.lists.end());
  m.lists.erase(std::unique(first, m.lists.end()), m.lists.end());
  const slice set{at, static_cast<std::uint32_t>(m.lists.size() - at)};
  const std::span<const column> mine = m.of(set);
  std::uint32_t& head = m.sets[hash(mine)];
  for (std::uint32_t r = head; r != flat_map::kAbsent; r = m.samehash[r]) {
    const slice other = m.comps[m.rows[r]].set;
    // Not std::ranges::equal: the page's build (Emscripten 3.1.6's libc++)
    // has no such algorithm.
    const std::span<const column> theirs = m.of(other);
    if (std::equal(theirs.begin(), theirs.end(), mine.begin(), mine.end())) {
      m.lists.resize(at);
      return other;
    }
  }
  m.samehash.push_back(head);
  head = static_cast<std::uint32_t>(m.rows.size());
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
  settle_columns(m);
  return m;
}
