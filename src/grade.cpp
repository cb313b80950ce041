#include "grade.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <utility>

#include "engine.h"
#include "explanation.h"
#include "preserve.h"
#include "sentences.h"
#include "spelling.h"

namespace {

// --- Reading the reserved lines ---------------------------------------------

// A line of the reserved form: WORD [NAMES]: REST.
struct reserved {
  std::string_view word;  // "keys", "cover", "nf" or "target"
  std::string_view of;    // the component's names, or empty for R
  std::string_view rest;  // after the colon, trimmed
  std::uint32_t line = 0;
};

constexpr std::string_view kWords[] = {"keys", "cover", "nf", "target"};

std::optional<reserved> reserved_of(std::string_view line,
                                    std::uint32_t number) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view head = trim(line.substr(0, colon));
  const std::size_t blank = head.find_first_of(" \t");
  const std::string_view word = head.substr(0, blank);
  if (std::find(std::begin(kWords), std::end(kWords), word) ==
      std::end(kWords)) {
    return std::nullopt;
  }
  const std::string_view of =
      blank == std::string_view::npos ? "" : trim(head.substr(blank));
  return reserved{word, of, trim(line.substr(colon + 1)), number};
}

// "1NF" to "BCNF", in any letter case.
std::optional<normal_form> form_of(std::string_view s) {
  for (const normal_form f : {normal_form::first, normal_form::second,
                              normal_form::third, normal_form::boyce_codd}) {
    const std::string_view name = form_name(f);
    if (std::equal(s.begin(), s.end(), name.begin(), name.end(),
                   [](char a, char b) {
                     return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
                   })) {
      return f;
    }
  }
  return std::nullopt;
}

// Text from a file, in quotes and escaped as the console shows it.
std::string quote(std::string_view s) {
  return '"' + escaped(s) + '"';
}

// The parts of `items` joined by "; ", at most `most` of them, then how many
// more there are.
std::string listed(const std::vector<std::string>& items, std::size_t most = 3,
                   std::string_view between = "; ") {
  std::string out;
  for (std::size_t k = 0; k < items.size() && k < most; ++k) {
    out += k == 0 ? "" : between;
    out += items[k];
  }
  if (items.size() > most) {
    out += "; and " + std::to_string(items.size() - most) + " more";
  }
  return out;
}

// --- Sets of names in one model ---------------------------------------------

// Names of `m` for the names written in `text` (split at ","), in number
// order and each once; a name `m` does not know goes to `unknown`.
names_list names_in(const model& m, std::string_view text,
                    std::vector<std::string>& unknown) {
  names_list out;
  for (const std::string_view name : explode(text, ",")) {
    if (const auto a = m.find(name)) {
      out.push_back(*a);
    } else {
      unknown.push_back(quote(name) + " is no name of the exercise");
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

names_list sorted(names_list xs) {
  std::sort(xs.begin(), xs.end());
  return xs;
}

// Whether the dependencies of `f` imply lhs -> rhs.
bool implies(closer& f, std::span<const attr> lhs, std::span<const attr> rhs) {
  return f.gives_all(lhs, rhs);
}

std::string arrow(const model& m, std::span<const attr> lhs,
                  std::span<const attr> rhs) {
  return joined(m, lhs) + "->" + joined(m, rhs);
}

// --- The checks of the decomposition ----------------------------------------

// What one answer is made of, its lines sorted by kind.
struct answer_lines {
  std::string body;          // the answer without reasons and text lines
  std::string components;    // the component lines only
  std::string dependencies;  // the dependency lines only
  std::vector<reserved> reasons;
  std::vector<warning> aside;  // the lines set aside as text
};

constexpr std::string_view kAsText =
    "%s was read as text, not as a component, and was left out";

bool looks_like_text(std::string_view line, const model& schema) {
  const std::string_view t = trim(line);
  if (t.starts_with("#") || t.starts_with("//")) {
    return true;
  }
  return t.find(',') == std::string_view::npos &&
         t.find_first_of(" \t:") != std::string_view::npos &&
         !schema.find(t).has_value();
}

answer_lines sort_lines(std::string_view text, const model& schema) {
  answer_lines a;
  std::uint32_t at = 1;  // the line `a.body` has reached
  each_line(text, [&](std::string_view line, std::uint32_t number) {
    for (; at < number; ++at) {
      a.body += '\n';
    }
    if (auto r = reserved_of(line, number); r && r->word != "target") {
      a.reasons.push_back(*r);
      return;
    }
    if (line.find("->") != std::string_view::npos) {
      a.dependencies.append(line).append("\n");
    } else if (looks_like_text(line, schema)) {
      std::string sentence(kAsText);
      sentence.replace(sentence.find("%s"), 2, quote(trim(line)));
      a.aside.push_back({number, slip::comment, sentence});
      return;
    } else {
      a.components.append(line).append("\n");
    }
    a.body.append(line);
  });
  return a;
}

check names_check(const model& r, const model& c) {
  std::vector<std::string> missing, extra;
  for (attr x = 0; x < r.names.size(); ++x) {
    const auto y = c.find(r.names[x]);
    if (!y || !c.held[*y]) {
      missing.push_back(shown(r.names[x]));
    }
  }
  const bool letters =
      std::all_of(r.names.begin(), r.names.end(),
                  [](std::string_view n) { return n.size() == 1; });
  for (attr y = 0; y < c.names.size(); ++y) {
    const std::string_view name = c.names[y];
    if (!c.held[y] || r.find(name)) {
      continue;
    }
    std::string note;
    const std::string like = likeness(name);
    for (const std::string_view n : r.names) {
      if (likeness(n) == like) {
        note = " (for " + shown(n) + ")";
        break;
      }
    }
    if (note.empty() && letters && name.size() > 1 &&
        std::all_of(name.begin(), name.end(), [&](char ch) {
          return r.find(std::string_view(&ch, 1)).has_value();
        })) {
      std::string split;
      for (const char ch : name) {
        split += split.empty() ? "" : ",";
        split += ch;
      }
      note = " (for " + split + ": names are parted by commas)";
    }
    extra.push_back(shown(name) + note);
  }
  if (missing.empty() && extra.empty()) {
    return {"names", true, "the components hold every name of R, no other"};
  }
  std::string why;
  if (!missing.empty()) {
    why = "missing " + listed(missing, missing.size(), ", ");
  }
  if (!extra.empty()) {
    why += why.empty() ? "" : "; ";
    why += "not in R: " + listed(extra, extra.size(), ", ");
  }
  return {"names", false, why};
}

check lossless_check(const model& c, const explanation& e, bool lossless) {
  if (lossless) {
    return {"lossless", true, "the decomposition is lossless"};
  }
  std::string why = "not lossless";
  if (e.counter) {
    why += ": a relation of " + std::to_string(e.counter->rows.size()) +
           " rows satisfies F and its components join to more";
  }
  if (e.analyses && e.analyses->fix.finished) {
    why += "; adding the component " + joined(c, e.analyses->fix.names) +
           " would make it lossless";
  }
  return {"lossless", false, why};
}

check preservation_check(const model& c, const explanation& e) {
  std::vector<std::string> lost;
  for (std::size_t d = 0; d < e.preservation.size(); ++d) {
    if (!e.preservation[d].preserved) {
      lost.push_back(spelled(c, c.deps[d]));
    }
  }
  if (lost.empty()) {
    return {"preservation", true, "every dependency of F is preserved"};
  }
  return {"preservation", false, "not preserved: " + listed(lost, lost.size())};
}

check forms_check(const model& c, const analysis& a,
                  std::optional<normal_form> target) {
  std::vector<std::string> forms, short_of;
  for (const part& p : a.parts) {
    const std::string names = joined(c, p.names);
    if (!p.finished) {
      short_of.push_back(names + ": too large to tell");
      continue;
    }
    forms.push_back(names + " " + form_name(p.form));
    if (target && p.form < *target) {
      const auto b =
          std::find_if(p.breaches.begin(), p.breaches.end(),
                       [&](const breach& x) { return x.missed <= *target; });
      short_of.push_back(b == p.breaches.end()
                             ? names + " is not in " + form_name(*target)
                             : reason(c, p, *b));
    }
  }
  if (!short_of.empty()) {
    return {"normal forms", false, listed(short_of)};
  }
  if (forms.empty()) {
    return {"normal forms", true, "there is no component to judge"};
  }
  std::string why = listed(forms, 6);
  if (target) {
    why =
        std::string("every component is in ") + form_name(*target) + ": " + why;
  }
  return {"normal forms", true, why};
}

check components_check(const model& c) {
  std::vector<std::string> found;
  std::vector<bool> seen(c.rows.size());
  for (const component& line : c.comps) {
    const auto set = c.of(line.set);
    for (const std::uint32_t r : c.rows) {
      const component& first = c.comps[r];
      if (first.line == line.line) {
        break;
      }
      // std::equal, not std::ranges::equal, which the page's libc++ lacks.
      const auto other = c.of(first.set);
      if (std::equal(other.begin(), other.end(), set.begin(), set.end())) {
        found.push_back(joined(c, set) + " is repeated (line " +
                        std::to_string(line.line) + ")");
        break;
      }
    }
  }
  for (const std::uint32_t r : c.rows) {
    const auto small = c.of(c.comps[r].set);
    for (const std::uint32_t s : c.rows) {
      const auto big = c.of(c.comps[s].set);
      if (r != s && small.size() < big.size() &&
          std::includes(big.begin(), big.end(), small.begin(), small.end())) {
        found.push_back(joined(c, small) + " is inside " + joined(c, big));
        break;
      }
    }
  }
  if (found.empty()) {
    return {"components", true, "no component is repeated or inside another"};
  }
  return {"components", false, listed(found)};
}

// The answer's own dependencies against F, both read into one model: F
// first, then the answer's.
check dependencies_check(const assignment& a, const std::string& own) {
  const model d = read(a.dependencies + own);
  dep_sides f, g;
  for (std::size_t k = 0; k < d.deps.size(); ++k) {
    dep_sides& to = k < a.problem.deps.size() ? f : g;
    const auto l = d.of(d.deps[k].lhs);
    const auto r = d.of(d.deps[k].rhs);
    to.lhs.emplace_back(l.begin(), l.end());
    to.rhs.emplace_back(r.begin(), r.end());
  }
  closer fi(d.names.size(), f);
  closer gi(d.names.size(), g);
  std::vector<std::string> why;
  for (std::size_t k = 0; k < g.lhs.size(); ++k) {
    if (!implies(fi, g.lhs[k], g.rhs[k])) {
      why.push_back("F does not imply your " + arrow(d, g.lhs[k], g.rhs[k]));
      break;
    }
  }
  for (std::size_t k = 0; k < f.lhs.size(); ++k) {
    if (!implies(gi, f.lhs[k], f.rhs[k])) {
      why.push_back("yours do not imply " + arrow(d, f.lhs[k], f.rhs[k]) +
                    " of F");
      break;
    }
  }
  if (why.empty()) {
    return {"dependencies", true, "your dependencies are equivalent to F"};
  }
  return {"dependencies", false, listed(why)};
}

check warnings_check(const answer_lines& lines) {
  std::vector<warning> all = diagnose(lines.body, read(lines.body));
  all.insert(all.end(), lines.aside.begin(), lines.aside.end());
  std::stable_sort(
      all.begin(), all.end(),
      [](const warning& x, const warning& y) { return x.line < y.line; });
  if (all.empty()) {
    return {"warnings", true, "no line reads as something else"};
  }
  std::vector<std::string> said;
  said.reserve(all.size());
  for (const warning& w : all) {
    said.push_back(w.line == 0
                       ? w.text
                       : "line " + std::to_string(w.line) + ": " + w.text);
  }
  return {"warnings", false, listed(said, 2)};
}

// --- The checks of the reasons ----------------------------------------------

// What a reason is about: a set of names of one model, its keys and prime
// names, its normal form, and the closures of F over that model.
struct subject {
  const model* m = nullptr;
  const part* p = nullptr;
  closer* f = nullptr;
};

// The component of the answer (or R itself) a reason line names.
std::optional<subject> subject_of(const reserved& r, const subject& whole,
                                  const model& c, const analysis& a, closer& fc,
                                  std::vector<std::string>& why) {
  if (r.of.empty()) {
    return whole;
  }
  std::vector<std::string> unknown;
  const names_list want = names_in(c, r.of, unknown);
  for (const part& p : a.parts) {
    if (unknown.empty() && sorted(p.names) == want) {
      return subject{&c, &p, &fc};
    }
  }
  why.push_back("line " + std::to_string(r.line) + ": " + quote(r.of) +
                " is not a component of the answer");
  return std::nullopt;
}

void check_keys(const reserved& r, const subject& s,
                std::vector<std::string>& why) {
  const model& m = *s.m;
  const std::string where = "line " + std::to_string(r.line) + ": ";
  const attrbits all = bits_of(m.names.size(), s.p->names);
  std::vector<names_list> claimed;
  for (const std::string_view k : explode(r.rest, ";")) {
    std::vector<std::string> unknown;
    names_list key = names_in(m, k, unknown);
    for (const std::string& u : unknown) {
      why.push_back(where + u);
    }
    if (!unknown.empty()) {
      continue;
    }
    const std::string shown_key = joined(m, key);
    if (!within(key, all) || !within(s.p->names, s.f->closure(key))) {
      why.push_back(where + shown_key + " is not a key: its closure is not " +
                    joined(m, s.p->names));
    } else if (std::find_if(s.p->keys.keys.begin(), s.p->keys.keys.end(),
                            [&](const names_list& x) {
                              return sorted(x) == key;
                            }) == s.p->keys.keys.end()) {
      why.push_back(where + shown_key + " is a superkey but not minimal");
    }
    claimed.push_back(std::move(key));
  }
  for (const names_list& k : s.p->keys.keys) {
    if (std::find(claimed.begin(), claimed.end(), sorted(k)) == claimed.end()) {
      why.push_back(where + "the key " + joined(m, k) + " is missing");
    }
  }
}

// Reads "A,B->C; D->E" into dependencies of `m`.
dep_sides dependencies_in(const model& m, std::string_view text,
                          std::vector<std::string>& unknown) {
  dep_sides out;
  for (const std::string_view item : explode(text, ";")) {
    // An empty cover is written as nothing after the colon.
    if (item.empty() && trim(text).empty()) {
      continue;
    }
    const std::vector<std::string_view> sides = explode(item, "->");
    if (sides.size() != 2) {
      unknown.push_back(quote(item) + " is not a dependency");
      continue;
    }
    out.lhs.push_back(names_in(m, sides[0], unknown));
    out.rhs.push_back(names_in(m, sides[1], unknown));
  }
  return out;
}

void check_cover(const reserved& r, const subject& whole, const model& w,
                 std::vector<std::string>& why) {
  const std::string where = "line " + std::to_string(r.line) + ": ";
  std::vector<std::string> unknown;
  const dep_sides g = dependencies_in(w, r.rest, unknown);
  for (const std::string& u : unknown) {
    why.push_back(where + u);
  }
  if (!unknown.empty()) {
    return;
  }
  closer gi(w.names.size(), g);
  for (std::size_t k = 0; k < g.lhs.size(); ++k) {
    const std::string d = arrow(w, g.lhs[k], g.rhs[k]);
    if (!implies(*whole.f, g.lhs[k], g.rhs[k])) {
      why.push_back(where + "F does not imply ");
      why.back() += d;
      continue;
    }
    if (g.rhs[k].size() != 1) {
      why.push_back(where + d + " has more than one name on the right");
      continue;
    }
    if (within(g.rhs[k], gi.closure(g.lhs[k], k))) {
      why.push_back(where + d + " follows from the rest of the cover");
      continue;
    }
    for (const attr x : g.lhs[k]) {
      names_list less;
      std::copy_if(g.lhs[k].begin(), g.lhs[k].end(), std::back_inserter(less),
                   [x](attr y) { return y != x; });
      if (!less.empty() && implies(gi, less, g.rhs[k])) {
        why.push_back(where + shown(w.names[x]) + " is not needed in ");
        why.back() += d;
        break;
      }
    }
  }
  for (const dep& d : w.deps) {
    if (!implies(gi, w.of(d.lhs), w.of(d.rhs))) {
      why.push_back(where + "the cover does not imply " + spelled(w, d));
      break;
    }
  }
}

// Why lhs -> rhs does not break `form` in the subject, or "" when it does.
std::string not_breaking(const subject& s, const names_list& lhs,
                         const names_list& rhs, normal_form form) {
  const model& m = *s.m;
  const attrbits reach = s.f->closure(lhs);
  const attrbits all = bits_of(m.names.size(), s.p->names);
  const std::string on = joined(m, s.p->names);
  if (!within(lhs, all) || !within(rhs, all)) {
    return "it is not a dependency on " + on;
  }
  if (!within(rhs, reach)) {
    return "F does not imply it";
  }
  // The analysis's own rule (analysis.h), told in grading's words.
  const attrbits prime = bits_of(m.names.size(), s.p->keys.prime);
  switch (breach_of(form, lhs, rhs, within(s.p->names, reach), prime,
                    s.p->keys.keys)) {
    case breach_test::breaks:
      return "";
    case breach_test::trivial:
      return "it is trivial";
    case breach_test::superkey:
      return joined(m, lhs) + " is a superkey of " + on;
    case breach_test::prime:
      return "every name it gives is prime";
    case breach_test::no_part_of_key:
      return joined(m, lhs) + " is no proper part of a key";
  }
  return "";
}

void check_claim(const reserved& r, const subject& s,
                 std::vector<std::string>& why) {
  const model& m = *s.m;
  const std::string where = "line " + std::to_string(r.line) + ": ";
  const std::string on = joined(m, s.p->names);
  const std::size_t because = r.rest.find("because");
  const std::string_view said = trim(r.rest.substr(0, because));
  const auto form = form_of(said);
  if (!form) {
    why.push_back(where + quote(said) + " is no normal form");
    return;
  }
  if (!s.p->finished) {
    why.push_back(where + on + " is too large to tell");
    return;
  }
  if (*form != s.p->form) {
    why.push_back(where + on + " is in " + form_name(s.p->form) + ", not " +
                  form_name(*form));
    return;
  }
  if (because == std::string_view::npos) {
    return;
  }
  if (*form == normal_form::boyce_codd) {
    why.push_back(where + "no form comes after BCNF for a dependency to break");
    return;
  }
  std::vector<std::string> unknown;
  const dep_sides d = dependencies_in(m, r.rest.substr(because + 7), unknown);
  if (!unknown.empty() || d.lhs.size() != 1) {
    why.push_back(where + "\"because\" takes one dependency");
    return;
  }
  const auto next = static_cast<normal_form>(static_cast<int>(*form) + 1);
  const std::string no = not_breaking(s, d.lhs[0], d.rhs[0], next);
  if (!no.empty()) {
    why.push_back(where + arrow(m, d.lhs[0], d.rhs[0]) + " does not break " +
                  form_name(next) + " in " + on + ": " + no);
  }
}

// The reason checks: one each for keys, cover and claims, when written.
void reason_checks(const assignment& a, const model& c, const analysis& ca,
                   const std::vector<reserved>& reasons,
                   std::vector<check>& out) {
  closer fw(a.schema);
  closer fc(c);
  const subject whole{&a.schema, a.whole.parts.data(), &fw};
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"keys", "keys"}, {"cover", "cover"}, {"nf", "claims"}};
  for (const auto& [word, name] : kinds) {
    std::vector<std::string> why;
    bool any = false;
    for (const reserved& r : reasons) {
      if (r.word != word) {
        continue;
      }
      any = true;
      if (word == "cover") {
        check_cover(r, whole, a.schema, why);
        continue;
      }
      const auto s = subject_of(r, whole, c, ca, fc, why);
      if (s && word == "keys") {
        check_keys(r, *s, why);
      } else if (s) {
        check_claim(r, *s, why);
      }
    }
    if (any) {
      out.push_back({std::string(name), why.empty(),
                     why.empty() ? "right" : listed(why)});
    }
  }
}

void score(graded& g, const rubric& weights) {
  for (const check& c : g.checks) {
    const std::size_t w = weights.weight(c.name);
    g.out_of += w;
    g.score += c.ok ? w : 0;
  }
}

std::string csv_cell(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(s);
  }
  std::string out = "\"";
  for (const char ch : s) {
    out += ch;
    if (ch == '"') {
      out += '"';
    }
  }
  return out + '"';
}

}  // namespace

std::size_t rubric::weight(std::string_view name) const {
  for (const auto& [n, w] : weights) {
    if (n == name) {
      return w;
    }
  }
  return 1;
}

std::optional<rubric> rubric_of(std::string_view text, std::string& error) {
  rubric r;
  bool ok = true;
  each_line(text, [&](std::string_view line, std::uint32_t number) {
    if (!ok || trim(line).empty()) {
      return;
    }
    const std::size_t colon = line.rfind(':');
    const std::string_view name =
        trim(line.substr(0, std::min(colon, line.size())));
    const std::string_view value =
        colon == std::string_view::npos ? "" : trim(line.substr(colon + 1));
    std::size_t w = 0;
    const auto [end, err] =
        std::from_chars(value.data(), value.data() + value.size(), w);
    if (std::find(std::begin(kCheckNames), std::end(kCheckNames), name) ==
            std::end(kCheckNames) ||
        value.empty() || err != std::errc{} ||
        end != value.data() + value.size()) {
      error = "line " + std::to_string(number) + ": " + quote(trim(line)) +
              " is not a check's name, a colon and a whole number";
      ok = false;
      return;
    }
    r.weights.emplace_back(name, w);
  });
  return ok ? std::optional<rubric>(std::move(r)) : std::nullopt;
}

std::optional<assignment> assignment_of(std::string_view text,
                                        std::string& errors) {
  assignment a;
  std::string body;
  std::uint32_t at = 1;
  each_line(text, [&](std::string_view line, std::uint32_t number) {
    for (; at < number; ++at) {
      body += '\n';
    }
    const auto r = reserved_of(line, number);
    if (!r) {
      body.append(line);
      return;
    }
    const std::string where = "ERROR: line " + std::to_string(number) + ": ";
    if (r->word != "target" || !r->of.empty()) {
      errors += where + "an assignment gives no reasons, only \"target:\"\n";
    } else if (const auto f = form_of(r->rest)) {
      a.target = f;
    } else {
      errors +=
          where + quote(r->rest) + " is no normal form (2NF, 3NF or BCNF)\n";
    }
  });
  a.problem = read(body);
  std::vector<warning> found = diagnose(body, a.problem);
  // Without a reference decomposition every name is in no component, and
  // rightly so.
  if (a.problem.comps.empty()) {
    std::erase_if(found, [](const warning& w) {
      return w.kind == slip::no_component || w.kind == slip::outside;
    });
  }
  errors.insert(0, rendered(found, found.size()));
  if (a.problem.names.empty()) {
    errors += "ERROR: the assignment names no attribute\n";
  }
  if (!errors.empty()) {
    return std::nullopt;
  }
  for (const dep& d : a.problem.deps) {
    a.dependencies += spelled_raw(a.problem, d) + "\n";
  }
  std::vector<attr> all(a.problem.names.size());
  for (attr x = 0; x < all.size(); ++x) {
    all[x] = x;
  }
  a.schema = read(joined_raw(a.problem, all) + "\n" + a.dependencies);
  a.whole = analyse(a.schema, scaled(a.schema), true);
  return a;
}

graded grade(const assignment& a, std::string_view file, std::string_view text,
             const rubric& weights) {
  graded g;
  g.file = file;
  const answer_lines lines = sort_lines(text, a.problem);
  const model c = read(lines.components + a.dependencies);
  const bool lossless = decide(c);
  const explanation e = explained(c);
  g.checks.push_back({"read", true, "the file was read"});
  g.checks.push_back(names_check(a.problem, c));
  g.checks.push_back(lossless_check(c, e, lossless));
  g.checks.push_back(preservation_check(c, e));
  g.checks.push_back(forms_check(c, *e.analyses, a.target));
  g.checks.push_back(components_check(c));
  if (!lines.dependencies.empty()) {
    g.checks.push_back(dependencies_check(a, lines.dependencies));
  }
  g.checks.push_back(warnings_check(lines));
  reason_checks(a, c, *e.analyses, lines.reasons, g.checks);
  score(g, weights);
  return g;
}

explanation answer_explanation(const assignment& a, std::string_view text) {
  const answer_lines lines = sort_lines(text, a.problem);
  return explained(read(lines.components + a.dependencies));
}

graded unreadable(std::string_view file, std::string_view why,
                  const rubric& weights) {
  graded g;
  g.file = file;
  g.checks.push_back({"read", false, std::string(why)});
  score(g, weights);
  return g;
}

std::string csv_header() {
  std::string out = "file,score,out of";
  for (const std::string_view name : kCheckNames) {
    out.append(",").append(name);
  }
  return out + "\n";
}

std::string csv_line(const graded& g) {
  std::string out = csv_cell(g.file);
  out += "," + std::to_string(g.score) + "," + std::to_string(g.out_of);
  for (const std::string_view name : kCheckNames) {
    out += ',';
    const auto it =
        std::find_if(g.checks.begin(), g.checks.end(),
                     [&](const check& c) { return c.name == name; });
    if (it != g.checks.end()) {
      out += it->ok ? '1' : '0';
    }
  }
  return out + "\n";
}
