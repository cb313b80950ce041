/*
 * Turns input lines into a schema: names become column numbers in order of first appearance, and
 * each line is filed as a dependency or as a component. Which dependency columns lie outside every
 * component is settled only in take(), since a component on a later line may still hold them.
 */
#include "schema.h"

#include <algorithm>

std::size_t reader::comp_hash::operator()(const std::vector<column>& v) const {
  std::size_t h = v.size();
  for (const column c : v) {
    h = (h ^ c) * 0x100000001B3ULL;
  }
  return h;
}

column reader::intern(std::string_view name) {
  if (const auto it = ids_.find(name); it != ids_.end()) {
    return it->second;
  }
  const auto id = static_cast<column>(s_.names.size());
  s_.names.emplace_back(name);
  s_.held.push_back(false);
  in_deps_.push_back(false);
  ids_.emplace(name, id);
  return id;
}

void reader::intern(const std::vector<std::string_view>& from,
                    std::vector<column>& to) {
  to.clear();
  for (const std::string_view name : from) {
    to.push_back(intern(name));
  }
}

void reader::line(std::string_view text) {
  split(text, rec_);
  if (rec_.arrow) {
    fd d;
    intern(rec_.lhs, d.lhs);
    intern(rec_.rhs, d.rhs);
    for (const auto* side : {&d.lhs, &d.rhs}) {
      for (const column c : *side) {
        if (!in_deps_[c]) {
          in_deps_[c] = true;
          dep_order_.push_back(c);
        }
      }
    }
    s_.deps.push_back(std::move(d));
    return;
  }
  intern(rec_.lhs, buf_);
  // Sorted and without repeats, so that the names B, A, B and the names A, B give one and the same
  // key in `seen_`.
  std::sort(buf_.begin(), buf_.end());
  buf_.erase(std::unique(buf_.begin(), buf_.end()), buf_.end());
  if (seen_.find(buf_) != seen_.end()) {
    return;
  }
  for (const column c : buf_) {
    s_.held[c] = true;
  }
  seen_.insert(buf_);
  s_.comps.push_back(buf_);
}

schema reader::take() {
  for (const column c : dep_order_) {
    if (!s_.held[c]) {
      s_.outside.push_back(c);
    }
  }
  // A moved-from schema is not promised to be empty, so the whole reader is replaced, and
  // numbering starts again from 0.
  schema out = std::move(s_);
  *this = reader();
  return out;
}

schema read(std::string_view text, bool& lastempty) {
  reader r;
  lastempty = each_line(text, [&](std::string_view line) { r.line(line); });
  return r.take();
}
