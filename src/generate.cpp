#include "generate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>
#include <random>
#include <set>
#include <utility>

#include "analysis_answers.h"
#include "closure.h"
#include "engine.h"
#include "explanation.h"
#include "input.h"
#include "json.h"
#include "preserve.h"

namespace {

// --- The spec ----------------------------------------------------------------

constexpr std::string_view kKeys[] = {
    "names",      "dependencies", "keys",       "form",    "decomposition",
    "preserving", "target",       "difficulty", "count",   "seed",
    "vocabulary", "instance",     "unique",     "students"};

// The names of the built-in vocabularies, in the order an exercise takes
// them.
constexpr std::array<std::string_view, kMostNames> kCourses = {
    "course", "teacher", "room", "hour", "student", "grade",
    "book",   "dept",    "term", "exam", "credit",  "office"};
constexpr std::array<std::string_view, kMostNames> kStaff = {
    "employee", "project", "dept", "manager", "salary", "skill",
    "office",   "phone",   "city", "budget",  "task",   "hours"};

std::optional<std::size_t> number(std::string_view s) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return n;
}

std::optional<count_range> range(std::string_view s) {
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos) {
    const auto n = number(s);
    return n ? std::optional<count_range>({*n, *n}) : std::nullopt;
  }
  const auto low = number(trim(s.substr(0, dash)));
  const auto high = number(trim(s.substr(dash + 1)));
  if (!low || !high || *low > *high) {
    return std::nullopt;
  }
  return count_range{*low, *high};
}

std::optional<normal_form> form_named(std::string_view s) {
  constexpr std::pair<std::string_view, normal_form> kForms[] = {
      {"1NF", normal_form::first},
      {"2NF", normal_form::second},
      {"3NF", normal_form::third},
      {"BCNF", normal_form::boyce_codd}};
  for (const auto& [name, f] : kForms) {
    if (s == name) {
      return f;
    }
  }
  return std::nullopt;
}

std::optional<bool> yes_no(std::string_view s) {
  if (s == "yes") {
    return true;
  }
  if (s == "no") {
    return false;
  }
  return std::nullopt;
}

spec_error bad(std::uint32_t line, std::string_view key,
               std::string_view says) {
  return {"spec line " + std::to_string(line) + ": \"" + std::string(key) +
          "\" " + std::string(says)};
}

// Sets `key` of `spec` from `value`; what is wrong with it otherwise.
std::optional<std::string> set(exercise_spec& spec, std::string_view key,
                               std::string_view value) {
  if (key == "names" || key == "dependencies") {
    const auto r = range(value);
    const std::size_t most = key == "names" ? kMostNames : kMostDependencies;
    const std::size_t least = key == "names" ? 2 : 1;
    if (!r || r->low < least || r->high > most) {
      return "takes a count or a range such as 5-7, from " +
             std::to_string(least) + " to " + std::to_string(most);
    }
    (key == "names" ? spec.names : spec.dependencies) = *r;
  } else if (key == "keys") {
    const auto n = number(value);
    if (!n || *n == 0) {
      return std::string("takes a count of 1 or more");
    }
    spec.keys = *n;
  } else if (key == "form" || key == "target") {
    const auto f = form_named(value);
    if (!f) {
      return std::string("takes 1NF, 2NF, 3NF or BCNF");
    }
    if (key == "form") {
      spec.form = *f;
    } else if (*f == normal_form::third || *f == normal_form::boyce_codd) {
      spec.target = *f;
    } else {
      return std::string(
          "takes 3NF or BCNF: the form the answer's "
          "components must meet");
    }
  } else if (key == "decomposition") {
    if (value == "none") {
      spec.decomposition = given_decomposition::none;
    } else if (value == "lossless") {
      spec.decomposition = given_decomposition::lossless;
    } else if (value == "lossy") {
      spec.decomposition = given_decomposition::lossy;
    } else {
      return std::string("takes none, lossless or lossy");
    }
  } else if (key == "preserving" || key == "instance" || key == "unique") {
    const auto b = yes_no(value);
    if (!b) {
      return std::string("takes yes or no");
    }
    if (key == "preserving") {
      spec.preserving = *b;
    } else if (key == "instance") {
      spec.instance = *b;
    } else {
      spec.unique = *b;
    }
  } else if (key == "difficulty") {
    constexpr std::pair<std::string_view, difficulty> kLevels[] = {
        {"any", difficulty::any},
        {"easy", difficulty::easy},
        {"medium", difficulty::medium},
        {"hard", difficulty::hard}};
    const auto it =
        std::find_if(std::begin(kLevels), std::end(kLevels),
                     [&](const auto& l) { return l.first == value; });
    if (it == std::end(kLevels)) {
      return std::string("takes easy, medium, hard or any");
    }
    spec.level = it->second;
  } else if (key == "count") {
    const auto n = number(value);
    if (!n || *n == 0 || *n > kMostExercises) {
      return "takes a count from 1 to " + std::to_string(kMostExercises);
    }
    spec.count = *n;
  } else if (key == "seed") {
    const auto n = number(value);
    if (!n) {
      return std::string("takes a number");
    }
    spec.seed = *n;
  } else if (key == "students") {
    // Identifiers separated by commas or blanks; each names its files.
    std::string id;
    for (const char c : std::string(value) + ",") {
      if (c == ',' || c == ' ' || c == '\t') {
        if (!id.empty()) {
          spec.students.push_back(id);
        }
        id.clear();
        continue;
      }
      // No dot: --grade pairs an answer with its variant by the name up to
      // its first dot.
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!plain) {
        return std::string(
            "takes identifiers of letters, digits, - and _, "
            "separated by commas");
      }
      id += c;
    }
    std::vector<std::string> sorted = spec.students;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty() || sorted.size() > kMostExercises ||
        std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      return "takes 1 to " + std::to_string(kMostExercises) +
             " identifiers, each once";
    }
  } else if (key == "vocabulary") {
    if (value != "letters" && value != "courses" && value != "staff") {
      return std::string("takes letters, courses or staff");
    }
    spec.vocabulary = std::string(value);
  }
  return std::nullopt;
}

// --- Drawing an exercise
// ---------------------------------------------------------

std::string name_of(const exercise_spec& spec, std::size_t k) {
  if (spec.vocabulary == "courses") {
    return std::string(kCourses[k]);
  }
  if (spec.vocabulary == "staff") {
    return std::string(kStaff[k]);
  }
  return std::string(1, static_cast<char>('A' + k));
}

// A dependency by bit sets of names: one name on the right.
struct drawn_dep {
  std::uint32_t lhs = 0;
  std::uint32_t rhs = 0;
  friend bool operator<(const drawn_dep& a, const drawn_dep& b) {
    return a.lhs != b.lhs ? a.lhs < b.lhs : a.rhs < b.rhs;
  }
};

// A drawn exercise: its names' count, F, and the components given (none
// when it gives no decomposition).
struct draft {
  std::size_t n = 0;
  std::vector<drawn_dep> deps;
  std::vector<std::uint32_t> comps;
};

// A number from `low` to `high`. mt19937_64 is the same everywhere, and so
// is this (the standard's distributions and shuffle are not), so that a seed
// gives the same exercises to the program and to the page. The bias of the
// remainder is below 2^-50 for the few numbers drawn here.
std::size_t pick(std::mt19937_64& rng, std::size_t low, std::size_t high) {
  const std::uint64_t span = std::uint64_t{high - low} + 1;  // 0: every value
  const std::uint64_t x = rng();
  return low + static_cast<std::size_t>(span == 0 ? x : x % span);
}

std::uint32_t random_set(std::mt19937_64& rng, std::size_t n, std::size_t k) {
  std::vector<std::size_t> all(n);
  std::iota(all.begin(), all.end(), 0);
  for (std::size_t i = n; i > 1; --i) {
    std::swap(all[i - 1], all[pick(rng, 0, i - 1)]);
  }
  std::uint32_t s = 0;
  for (std::size_t i = 0; i < k; ++i) {
    s |= 1U << all[i];
  }
  return s;
}

draft draw(const exercise_spec& spec, std::mt19937_64& rng) {
  draft d;
  d.n = pick(rng, spec.names.low, spec.names.high);
  const std::size_t count =
      pick(rng, spec.dependencies.low, spec.dependencies.high);
  const std::uint32_t all = (1U << d.n) - 1;
  std::set<drawn_dep> seen;
  for (std::size_t tries = 0; d.deps.size() < count && tries < 100; ++tries) {
    // Left sides of one name mostly, of two often, of three now and then.
    const std::size_t roll = pick(rng, 0, 19);
    const std::size_t width = std::min<std::size_t>(roll < 11   ? 1
                                                    : roll < 18 ? 2
                                                                : 3,
                                                    d.n - 1);
    const std::uint32_t lhs = random_set(rng, d.n, width);
    const std::uint32_t rest = all & ~lhs;
    std::uint32_t rhs = 0;
    for (std::size_t k = pick(rng, 0, d.n - 1);; k = (k + 1) % d.n) {
      if ((rest >> k) & 1U) {
        rhs = 1U << k;
        break;
      }
    }
    if (seen.insert({lhs, rhs}).second) {
      d.deps.push_back({lhs, rhs});
    }
  }
  if (spec.decomposition != given_decomposition::none) {
    // Two or three components, none inside another, that hold every name.
    const std::size_t parts = d.n >= 5 ? pick(rng, 2, 3) : 2;
    for (std::size_t tries = 0; tries < 50; ++tries) {
      d.comps.clear();
      std::uint32_t covered = 0;
      for (std::size_t k = 0; k < parts; ++k) {
        const std::uint32_t c = random_set(rng, d.n, pick(rng, 2, d.n - 1));
        d.comps.push_back(c);
        covered |= c;
      }
      const bool nested =
          std::any_of(d.comps.begin(), d.comps.end(), [&](std::uint32_t a) {
            return std::count_if(
                       d.comps.begin(), d.comps.end(),
                       [&](std::uint32_t b) { return (a & b) == a; }) > 1;
          });
      if (covered == all && !nested) {
        break;
      }
      d.comps.clear();
    }
  }
  return d;
}

std::string names_text(const exercise_spec& spec, std::uint32_t s,
                       std::string_view comma = ",") {
  std::string out;
  for (std::size_t k = 0; k < kMostNames; ++k) {
    if ((s >> k) & 1U) {
      out += out.empty() ? "" : std::string(comma);
      out += name_of(spec, k);
    }
  }
  return out;
}

// F as lines of an input file.
std::string dependencies_text(const exercise_spec& spec, const draft& d) {
  std::string out;
  for (const drawn_dep& f : d.deps) {
    out += names_text(spec, f.lhs) + "->" + names_text(spec, f.rhs) + "\n";
  }
  return out;
}

// R as one line of an input file.
std::string schema_line(const exercise_spec& spec, const draft& d) {
  return names_text(spec, (1U << d.n) - 1) + "\n";
}

// The assignment's input lines: the schema as one line, or the components
// given, then F.
std::string input_of(const exercise_spec& spec, const draft& d) {
  std::string out = d.comps.empty() ? schema_line(spec, d) : "";
  for (const std::uint32_t c : d.comps) {
    out += names_text(spec, c) + "\n";
  }
  return out + dependencies_text(spec, d);
}

// The draft in a form that does not change when its names are renamed: the
// least, over every order of the names, of its dependencies and components
// renamed and sorted. Up to eight names every order is tried; past that the
// names keep their order, so two drafts that differ only by a renaming may
// both be kept.
std::vector<std::uint32_t> canonical(const draft& d) {
  std::vector<std::size_t> order(d.n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::uint32_t> best;
  const auto renamed = [&](std::uint32_t s) {
    std::uint32_t out = 0;
    for (std::size_t k = 0; k < d.n; ++k) {
      if ((s >> k) & 1U) {
        out |= 1U << order[k];
      }
    }
    return out;
  };
  do {
    std::vector<std::uint32_t> form;
    std::vector<std::uint64_t> deps;
    for (const drawn_dep& f : d.deps) {
      deps.push_back((std::uint64_t{renamed(f.lhs)} << 32U) | renamed(f.rhs));
    }
    std::sort(deps.begin(), deps.end());
    for (const std::uint64_t x : deps) {
      form.push_back(static_cast<std::uint32_t>(x >> 32U));
      form.push_back(static_cast<std::uint32_t>(x));
    }
    std::vector<std::uint32_t> comps;
    for (const std::uint32_t c : d.comps) {
      comps.push_back(renamed(c));
    }
    std::sort(comps.begin(), comps.end());
    form.push_back(static_cast<std::uint32_t>(d.n));
    form.insert(form.end(), comps.begin(), comps.end());
    if (best.empty() || form < best) {
      best = std::move(form);
    }
  } while (d.n <= 8 && std::next_permutation(order.begin(), order.end()));
  return best;
}

std::string joined_names(const model& m, const names_list& xs) {
  std::string out;
  for (const attr a : xs) {
    out += out.empty() ? "" : ",";
    out += m.names[a];
  }
  return out;
}

// The model answer: the target's decomposition from the library, and the
// reasons it found: R's keys, a minimal cover and R's normal form.
std::string answer_of(const model& m, const analysis& a, normal_form target) {
  const decomposition& d =
      target == normal_form::boyce_codd ? a.bcnf() : a.synthesis();
  std::string out;
  for (const names_list& c : d.comps) {
    out += joined_names(m, c) + "\n";
  }
  out += "keys: ";
  for (std::size_t k = 0; k < a.keys.keys.size(); ++k) {
    out += (k > 0 ? "; " : "") + joined_names(m, a.keys.keys[k]);
  }
  out += "\ncover: ";
  for (std::size_t k = 0; k < a.cover.size(); ++k) {
    out += (k > 0 ? "; " : "") + joined_names(m, a.cover[k].lhs) + "->";
    out += m.names[a.cover[k].rhs];
  }
  out += "\nnf: ";
  out += form_name(a.whole.form);
  if (!a.whole.breaches.empty()) {
    const rule& r = a.whole.breaches.front().by;
    out += " because " + joined_names(m, r.lhs) + "->";
    out += m.names[r.rhs];
  }
  return out + "\n";
}

// Whether the given decomposition preserves every dependency of F.
bool preserves(const model& m) {
  const std::vector<kept> k = preserve(m);
  return std::all_of(k.begin(), k.end(),
                     [](const kept& x) { return x.preserved; });
}

// The exercise as a spec asks, or nothing: the library decides every fact.
struct judged {
  std::string text;  // its input lines
  model problem;     // as the assignment reads
  model schema;      // R as one component, and F
  analysis found;    // of `schema`
  std::size_t passes = 0;
  std::size_t score = 0;
  answer_count answers;  // the target's correct answers
};

std::optional<judged> judge(const exercise_spec& spec, const draft& d) {
  if (d.deps.empty() ||
      (spec.decomposition != given_decomposition::none && d.comps.empty())) {
    return std::nullopt;
  }
  judged j;
  j.text = input_of(spec, d);
  j.problem = read(j.text);
  // R itself, one component, for its keys and form; the decomposition
  // given, if any, for its verdict and preservation.
  j.schema = d.comps.empty()
                 ? j.problem
                 : read(schema_line(spec, d) + dependencies_text(spec, d));
  const budgets full{};
  j.found = analyse(j.schema, full);
  const analysis& a = j.found;
  if (!a.keys.finished || !a.whole.finished) {
    return std::nullopt;
  }
  if (spec.keys && a.keys.keys.size() != *spec.keys) {
    return std::nullopt;
  }
  if (spec.form && a.whole.form != *spec.form) {
    return std::nullopt;
  }
  // Not trivial: asked for a decomposition into the target, R is not in it
  // already, unless the spec asks for a schema in that form.
  if (a.whole.form >= spec.target &&
      !(spec.form && *spec.form >= spec.target) &&
      spec.decomposition == given_decomposition::none) {
    return std::nullopt;
  }
  const decomposition& answer =
      spec.target == normal_form::boyce_codd ? a.bcnf() : a.synthesis();
  if (!answer.done || !answer.finished || !answer.lossless) {
    return std::nullopt;
  }
  if (!d.comps.empty()) {
    // The decomposition given must not be the answer asked for.
    std::vector<std::uint32_t> asked;
    for (const names_list& c : answer.comps) {
      std::uint32_t bits = 0;
      for (const attr x : c) {
        bits |= 1U << x;  // the schema's names are numbered as drawn
      }
      asked.push_back(bits);
    }
    std::vector<std::uint32_t> given = d.comps;
    std::sort(asked.begin(), asked.end());
    std::sort(given.begin(), given.end());
    if (asked == given) {
      return std::nullopt;
    }
    const bool lossless = decide(j.problem);
    if (lossless != (spec.decomposition == given_decomposition::lossless)) {
      return std::nullopt;
    }
    if (spec.preserving && preserves(j.problem) != *spec.preserving) {
      return std::nullopt;
    }
    const explanation e = explained(j.problem);
    j.passes = e.passes;
  }
  j.score = difficulty_of(j.schema, a, j.passes);
  if (spec.level != difficulty::any && level_of(j.score) != spec.level) {
    return std::nullopt;
  }
  // Counted last, as it closes every subset of each piece.
  const std::optional<answer_count> answers =
      answers_for(j.schema, spec.target);
  if (!answers || (spec.unique && (answers->count != 1 || answers->capped))) {
    return std::nullopt;
  }
  j.answers = *answers;
  return j;
}

std::string target_line(normal_form f) {
  return std::string("target: ") + form_name(f) + "\n";
}

std::string two_digits(std::size_t k, std::size_t count) {
  std::string n = std::to_string(k);
  const std::size_t wide = std::to_string(count).size();
  return std::string(wide > n.size() ? wide - n.size() : 0, '0') + n;
}

std::string instance_text(const model& m) {
  const auto rows = armstrong_relation(m);
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], row[c].size());
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += (c > 0 ? "  " : "") + row[c] +
              std::string(widths[c] - row[c].size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::variant<exercise_spec, spec_error> spec_of(std::string_view text) {
  exercise_spec spec;
  std::vector<std::string> given;
  std::optional<spec_error> wrong;
  each_line(text, [&](std::string_view line, std::uint32_t n) {
    if (wrong) {
      return;
    }
    line = trim(line.substr(0, line.find('#')));
    if (!line.empty() && line.back() == '\r') {
      line = trim(line.substr(0, line.size() - 1));
    }
    if (line.empty()) {
      return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      wrong = spec_error{"spec line " + std::to_string(n) +
                         ": not a \"key: value\" line"};
      return;
    }
    const std::string_view key = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
      wrong = bad(n, key, "is not a key of a spec");
      return;
    }
    if (std::find(given.begin(), given.end(), key) != given.end()) {
      wrong = bad(n, key, "is given twice");
      return;
    }
    given.emplace_back(key);
    if (const auto says = set(spec, key, value)) {
      wrong = bad(n, key, *says);
    }
  });
  if (wrong) {
    return *wrong;
  }
  if (!spec.students.empty() &&
      std::find(given.begin(), given.end(), "count") != given.end()) {
    return spec_error{
        "\"students\" and \"count\" are both given: the "
        "students are the count"};
  }
  if (spec.instance && spec.names.high > 6) {
    return spec_error{
        "\"instance\" needs at most 6 names, and \"names\" "
        "allows " +
        std::to_string(spec.names.high)};
  }
  if (spec.keys && *spec.keys > (std::size_t{1} << spec.names.high)) {
    return spec_error{"\"keys\" asks for more keys than " +
                      std::to_string(spec.names.high) + " names can have"};
  }
  return spec;
}

std::size_t difficulty_of(const model& m, const analysis& a,
                          std::size_t passes) {
  std::size_t score = 2 * (a.keys.keys.empty() ? 0 : a.keys.keys.size() - 1);
  const std::size_t n = a.schema.size();
  score += n > 4 ? n - 4 : 0;
  closer close(m);
  for (const rule& r : a.cover) {
    if (!close.gives_all(r.lhs, a.schema)) {
      score += 2;
    }
  }
  return score + passes;
}

difficulty level_of(std::size_t score) {
  return score <= 4   ? difficulty::easy
         : score <= 8 ? difficulty::medium
                      : difficulty::hard;
}

std::variant<std::vector<exercise>, spec_error> generated(
    const exercise_spec& spec) {
  std::vector<exercise> out;
  std::set<std::vector<std::uint32_t>> seen;
  const std::size_t count =
      spec.students.empty() ? spec.count : spec.students.size();
  for (std::size_t k = 1; k <= count; ++k) {
    // Each exercise from its own stream: the seed and its number, or the
    // seed and the student's identifier, so that a student's exercise does
    // not depend on who else is on the list (unless two would be the same:
    // the later one draws again from its own stream).
    std::uint64_t stream = k;
    if (!spec.students.empty()) {
      stream = 14695981039346656037ULL;  // FNV-1a
      for (const char c : spec.students[k - 1]) {
        stream = (stream ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
      }
    }
    std::mt19937_64 rng(spec.seed * 0x9E3779B97F4A7C15ULL ^ stream);
    std::optional<judged> found;
    for (std::size_t t = 0; t < kTries && !found; ++t) {
      const draft d = draw(spec, rng);
      if (std::optional<judged> j = judge(spec, d)) {
        if (seen.insert(canonical(d)).second) {
          found = std::move(j);
        }
      }
    }
    if (!found) {
      return spec_error{"no exercise " + std::to_string(k) +
                        " meets the spec in " + std::to_string(kTries) +
                        " tries; loosen \"keys\", \"form\", \"decomposition\", "
                        "\"preserving\" or \"difficulty\""};
    }
    exercise x;
    x.name = spec.students.empty() ? "exercise-" + two_digits(k, count)
                                   : spec.students[k - 1];
    x.assignment = found->text + target_line(spec.target);
    x.answer = answer_of(found->schema, found->found, spec.target);
    x.score = found->score;
    constexpr const char* kLevels[] = {"any", "easy", "medium", "hard"};
    x.facts = "{\"generated\": {\"name\": \"" + x.name +
              "\", \"seed\": " + std::to_string(spec.seed) +
              ", \"number\": " + std::to_string(k) + ", \"difficulty\": \"" +
              kLevels[static_cast<std::size_t>(level_of(x.score))] +
              "\", \"score\": " + std::to_string(x.score) +
              ", \"answers\": " + std::to_string(found->answers.count) +
              (found->answers.capped ? ", \"answers_capped\": true" : "") +
              "},\n\"explanation\": " + json_of(explained(found->problem)) +
              "}\n";
    if (spec.instance) {
      x.instance = instance_text(found->schema);
    }
    out.push_back(std::move(x));
  }
  return out;
}

std::vector<std::vector<std::string>> armstrong_relation(const model& m) {
  const std::size_t n = m.names.size();
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> header;
  for (std::size_t k = 0; k < n; ++k) {
    header.emplace_back(m.names[static_cast<attr>(k)]);
  }
  out.push_back(std::move(header));
  out.emplace_back(n, "0");
  // Every closed set but the set of all names, each once.
  std::set<std::vector<bool>> closed;
  for (std::uint64_t s = 0; s + 1 < (std::uint64_t{1} << n); ++s) {
    std::string x;
    for (std::size_t k = 0; k < n; ++k) {
      if ((s >> k) & 1U) {
        x += x.empty() ? "" : ",";
        x += m.names[k];
      }
    }
    const closure_trace t = closure_steps(m, x);
    std::vector<bool> in(n, false);
    for (const attr a : t.closure) {
      in[a] = true;
    }
    if (std::count(in.begin(), in.end(), true) < static_cast<long>(n)) {
      closed.insert(in);
    }
  }
  std::size_t row = 1;
  for (const std::vector<bool>& in : closed) {
    std::vector<std::string> r;
    for (std::size_t k = 0; k < n; ++k) {
      r.push_back(in[k] ? "0" : std::to_string(row));
    }
    out.push_back(std::move(r));
    ++row;
  }
  return out;
}
