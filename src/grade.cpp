#include "grade.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <span>
#include <utility>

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
  std::string_view written;  // the word as written, when not as `word`:
                             // "Keys", "key"
};

char small(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_but_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return small(x) == small(y); });
}

// The reserved words, and the words read as them: "Keys:", "KEY:" and
// "key:" are "keys:".
constexpr std::pair<std::string_view, std::string_view> kWords[] = {
    {"keys", "keys"}, {"key", "keys"},      {"cover", "cover"},
    {"nf", "nf"},     {"target", "target"},
};

std::optional<reserved> reserved_of(std::string_view line,
                                    std::uint32_t number) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view head = trim(line.substr(0, colon));
  const std::size_t blank = head.find_first_of(" \t");
  const std::string_view word = head.substr(0, blank);
  const auto it =
      std::find_if(std::begin(kWords), std::end(kWords),
                   [&](const auto& w) { return same_but_case(w.first, word); });
  if (it == std::end(kWords)) {
    return std::nullopt;
  }
  const std::string_view of =
      blank == std::string_view::npos ? "" : trim(head.substr(blank));
  return reserved{it->second, of, trim(line.substr(colon + 1)), number,
                  word == it->second ? std::string_view() : word};
}

// "1NF" to "BCNF", in any letter case.
std::optional<normal_form> form_of(std::string_view s) {
  for (const normal_form f : {normal_form::first, normal_form::second,
                              normal_form::third, normal_form::boyce_codd}) {
    const std::string_view name = form_name(f);
    if (std::equal(s.begin(), s.end(), name.begin(), name.end(),
                   [](char a, char b) {
                     // Only the written side is raised to upper case, so this relies on form_name
                     // spelling its letters in upper case.
                     return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
                   })) {
      return f;
    }
  }
  return std::nullopt;
}

// Text from a file, in quotes and escaped as the console shows it, cut
// short (at a character, followed by "...") when it is long.
std::string quote(std::string_view s) {
  constexpr std::size_t kLongest = 60;
  std::string_view cut = s;
  if (cut.size() > kLongest) {
    std::size_t end = kLongest;
    while (end > kLongest - 3 &&
           (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) {
      --end;
    }
    cut = s.substr(0, end);
  }
  return '"' + escaped(cut) + '"' + (cut.size() < s.size() ? "..." : "");
}

// A reason of at most kLongestReason bytes: a longer one is cut at a
// character and ends in "...".
constexpr std::size_t kLongestReason = 400;

void bound(std::string& reason) {
  if (reason.size() <= kLongestReason) {
    return;
  }
  std::size_t end = kLongestReason - 3;
  while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) {
    --end;
  }
  reason.resize(end);
  reason += "...";
}

// What a name looks like with no blank at all: "Student ID" and "StudentID"
// are near misses of each other.
std::string packed(std::string_view name) {
  std::string out = likeness(name);
  std::erase_if(out, [](char c) { return c == ' ' || c == '\t'; });
  return out;
}

// The name of `m` that `name`, no name of `m`, probably means: one that
// differs only in letter case, look-alike characters or blanks. Empty when
// there is none.
std::string_view near_miss(std::string_view name, const model& m) {
  const std::string like = packed(name);
  for (const std::string_view n : m.names) {
    if (n != name && packed(n) == like) {
      return n;
    }
  }
  return {};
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
    // Five items with the default limit read "a; b; c; and 2 more". Callers that want the whole
    // list pass its size as the limit.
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
      const std::string_view meant = near_miss(name, m);
      unknown.push_back(quote(name) + " is no name of the exercise" +
                        (meant.empty() ? "" : " (for " + quote(meant) + ")"));
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Sorts a copy, so that a list from the analysis can be compared with one from names_in without
// changing the analysis.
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

// How much of a check is right: `right` of its `parts`, for partial credit.
struct tally {
  std::size_t right = 0;
  std::size_t parts = 0;
};

// A check and how much of it is right.
struct judged {
  check c;
  tally share;
};

judged whole(check c) {
  const std::size_t right = c.ok ? 1 : 0;
  return {std::move(c), {right, 1}};
}

// A line graded otherwise than written: the line, and what it was read as.
struct mended {
  std::uint32_t line = 0;
  std::string written;
  std::string meant;  // lines parted by "\n"
};

// What one answer is made of, its lines sorted by kind and read as meant.
struct answer_lines {
  std::string body;          // the lines read as meant, reasons and text out
  std::string written;       // the same lines as written
  std::string components;    // the component lines only, at their lines
  std::string dependencies;  // the dependency lines only
  std::vector<reserved> reasons;
  std::vector<warning> aside;  // the lines set aside, and reserved words
                               // written otherwise
  std::vector<mended> mends;
};

constexpr std::string_view kAsText =
    "%s was read as text, not as a component, and was left out";

std::string said(std::string_view format, std::string_view what) {
  std::string sentence(format);
  sentence.replace(sentence.find("%s"), 2, what);
  return sentence;
}

// A comment mark settles it at once. Otherwise a line is text when it has no comma but does have a
// blank, a tab or a colon, and is not as a whole a name of the exercise: "see below" is text,
// while "AB" and "A, B" are components. The lookup keeps a single name that itself contains a
// blank from being set aside.
bool looks_like_text(std::string_view line, const model& schema) {
  const std::string_view t = trim(line);
  if (t.starts_with("#") || t.starts_with("//")) {
    return true;
  }
  return t.find(',') == std::string_view::npos &&
         t.find_first_of(" \t:") != std::string_view::npos &&
         !schema.find(t).has_value();
}

bool digits(std::string_view s) {
  return !s.empty() && s.size() <= 3 &&
         std::all_of(s.begin(), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A one-word heading over an answer: "Solution", "Answer:", "Q2", "2.",
// "a)", "(b)". No name of R is one.
bool heading(std::string_view t, const model& schema) {
  if (schema.find(t).has_value() ||
      t.find_first_of(",>") != std::string_view::npos) {
    return false;
  }
  std::string_view w = t;
  const bool closed = w.ends_with(')');
  if (w.ends_with(':') || w.ends_with('.') || closed) {
    w.remove_suffix(1);
  }
  if (closed && w.starts_with('(')) {
    w.remove_prefix(1);
  }
  w = trim(w);
  if (w.empty() || schema.find(w).has_value() ||
      w.find_first_of(" \t") != std::string_view::npos) {
    return false;  // a title of words is text, told as such
  }
  if (digits(w)) {
    return w.size() < t.size();  // "2." or "2)", not a name "2"
  }
  if (w.size() == 1 && closed) {
    return true;  // "a)"
  }
  if ((w[0] == 'Q' || w[0] == 'q') && digits(w.substr(1))) {
    return true;
  }
  std::string low;
  for (const char c : w.substr(0, w.find_first_of(" \t"))) {
    low += small(c);
  }
  constexpr std::string_view kHeadings[] = {
      "answer",   "answers",  "solution", "solutions",
      "question", "exercise", "task",     "part",
      "problem",  "result",   "results",  "decomposition"};
  return std::find(std::begin(kHeadings), std::end(kHeadings), low) !=
         std::end(kHeadings);
}

// Unicode and other arrows in a reason read as "->".
std::string plain_arrows(std::string_view text) {
  std::string out(text);
  for (const std::string_view arrow :
       {"\xE2\x86\x92", "\xE2\x9F\xB6", "\xE2\x87\x92", "=>"}) {
    for (std::size_t at = out.find(arrow); at != std::string::npos;
         at = out.find(arrow, at + 2)) {
      out.replace(at, arrow.size(), "->");
    }
  }
  return out;
}

// Whether component line `written`, meant as `meant`, names R: a label of
// letters only ("R", "Schema"; not "R1"), no name of R, before "(", "=" or
// ":", and every name of R, no other.
bool schema_label(std::string_view written, std::string_view meant,
                  const model& schema) {
  std::size_t end = 0;
  while (end < written.size() &&
         ((written[end] >= 'A' && written[end] <= 'Z') ||
          (written[end] >= 'a' && written[end] <= 'z'))) {
    ++end;
  }
  const std::string_view word = written.substr(0, end);
  const std::string_view after = trim(written.substr(end));
  if (word.empty() || after.empty() ||
      std::string_view("(=:").find(after[0]) == std::string_view::npos ||
      schema.find(word).has_value()) {
    return false;
  }
  std::vector<bool> held(schema.names.size(), false);
  for (const std::string_view name : explode(meant, ",")) {
    const auto x = schema.find(trim(name));
    if (!x) {
      return false;
    }
    held[*x] = true;
  }
  return std::all_of(held.begin(), held.end(), [](bool h) { return h; });
}

// The answer's lines sorted by kind, each read as meant: reasons (their
// texts as meant kept in `kept`), lines set aside (headings, comments,
// titles), then components and dependencies as the plain reader's advice
// has them. Blank lines are passed over.
answer_lines sort_lines(std::string_view text, const model& schema,
                        std::deque<std::string>& kept) {
  answer_lines a;
  struct component_line {
    std::uint32_t line;
    std::string meant;
    std::string_view written;
    bool names_r;  // labelled without a number, and holding every name of R
  };
  std::vector<component_line> comps;
  // The lines of `a.body` and `a.written`, laid out once R's line is known.
  std::vector<std::pair<std::uint32_t, std::string_view>> body, written;
  std::deque<std::string> meanings;
  const auto aside = [&](std::uint32_t n, std::string sentence) {
    a.aside.push_back({n, slip::comment, std::move(sentence)});
  };
  each_line(text, [&](std::string_view line, std::uint32_t number) {
    const std::string_view t = trim(line);
    if (t.empty()) {
      return;
    }
    auto r = reserved_of(line, number);
    if (r && r->word != "target") {
      if (!r->written.empty()) {
        aside(number, quote(std::string(r->written) + ":") + " was graded as " +
                          quote(std::string(r->word) + ":") +
                          ", the reserved word");
      }
      // A reason's text as meant: its arrows, as other lines', read as "->".
      kept.push_back(plain_arrows(r->rest));
      if (kept.back() != r->rest) {
        aside(number, quote(r->rest) + " was graded as " + quote(kept.back()) +
                          " (another arrow for \"->\")");
      }
      r->rest = kept.back();
      a.reasons.push_back(*r);
      return;
    }
    if (t.starts_with("#") || t.starts_with("//") ||
        (r && r->word == "target")) {
      aside(number, said(kAsText, quote(t)));
      return;
    }
    if (heading(t, schema)) {
      aside(number, quote(t) + " was read as a heading and left out");
      return;
    }
    const std::string meant = meant_line(line, schema);
    if (meant.empty()) {
      aside(number, quote(t) + " was read as a heading and left out");
      return;
    }
    std::vector<std::string_view> pieces = explode(meant, "\n");
    if (pieces.size() == 1 && looks_like_text(pieces[0], schema)) {
      aside(number, said(kAsText, quote(t)));
      return;
    }
    if (meant != t) {
      a.mends.push_back({number, std::string(t), meant});
    }
    written.emplace_back(number, line);
    if (pieces.size() > 1) {
      for (const std::string_view d : pieces) {
        a.dependencies.append(d).append("\n");
      }
      return;
    }
    body.emplace_back(number, meanings.emplace_back(meant));
    if (meant.find("->") != std::string::npos) {
      a.dependencies.append(meant).append("\n");
    } else {
      comps.push_back({number, meant, t, schema_label(t, meant, schema)});
    }
  });
  // R written above its decomposition, "R(A,B,C)" over "R1(A,B)" and
  // "R2(B,C)", is R itself, not a component. A plain line of every name
  // stays a component: the warnings say when it probably names R.
  const auto others = static_cast<std::size_t>(
      std::count_if(comps.begin(), comps.end(),
                    [](const component_line& c) { return !c.names_r; }));
  std::vector<std::uint32_t> dropped;
  std::uint32_t reached = 1;
  for (const component_line& c : comps) {
    if (c.names_r && others >= 2) {
      aside(c.line, quote(c.written) +
                        " names R itself, not a component, and was left out");
      dropped.push_back(c.line);
      continue;
    }
    for (; reached < c.line; ++reached) {
      a.components += '\n';
    }
    a.components.append(c.meant);
  }
  if (!a.components.empty()) {
    a.components += '\n';
  }
  const auto gone = [&](std::uint32_t n) {
    return std::find(dropped.begin(), dropped.end(), n) != dropped.end();
  };
  std::erase_if(a.mends, [&](const mended& m) { return gone(m.line); });
  for (const auto& [lines, out] :
       {std::pair(&body, &a.body), std::pair(&written, &a.written)}) {
    std::uint32_t at = 1;
    for (const auto& [n, line] : *lines) {
      if (gone(n)) {
        continue;
      }
      for (; at < n; ++at) {
        *out += '\n';
      }
      out->append(line);
    }
  }
  return a;
}

// The missing names of R (numbered as in R) and the check of names.
struct names_found {
  judged j;
  names_list missing;
};

names_found names_check(const model& r, const model& c) {
  names_found out;
  std::vector<std::string> missing, extra;
  for (attr x = 0; x < r.names.size(); ++x) {
    const auto y = c.find(r.names[x]);
    if (!y || !c.held[*y]) {
      missing.push_back(quote(r.names[x]));
      out.missing.push_back(x);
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
    if (const std::string_view n = near_miss(name, r); !n.empty()) {
      note = " (for " + quote(n) + ")";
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
      note = " (for " + quote(split) + ": names are parted by commas)";
    }
    extra.push_back(quote(name) + note);
  }
  if (missing.empty() && extra.empty()) {
    out.j =
        whole({"names", true, "the components hold every name of R, no other"});
    return out;
  }
  std::string why;
  if (!missing.empty()) {
    why = "missing " + listed(missing, 12, ", ");
  }
  if (!extra.empty()) {
    why += why.empty() ? "" : "; ";
    why += "not in R: " + listed(extra, 12, ", ");
  }
  out.j = whole({"names", false, why});
  return out;
}

// What one answer's own repair may spend, in steps of its chases' work
// (effort, engine.h), their reading included: about a millisecond, so that
// a class's answers are graded in seconds. An answer whose repair needs more
// is told that the repair's budget ran out, on its own line of results.
constexpr std::size_t kRepairWork = 200'000;
constexpr std::string_view kRepairRanOut = "; the repair's budget ran out";

// What the repair for R may spend, in steps of its small chase's work
// (cells and words read or written, small_chase::work) and the candidates'
// names read: well under a millisecond. On the first 1,000 answers of the
// benchmark's 40-name exercise every hint the repair found when it was
// counted in the program's chases' work (at most 227,796 steps of these) is
// still found.
constexpr std::size_t kRepairForRWork = 230'000;

// The answer's own explanation, its repair within kRepairWork. When the
// components miss names of R, the repair for R (repair_for_r) is the one
// shown, so the answer's own is not searched for.
// With the assignment's shared pieces, F's minimal cover in the answer's
// numbers and closures under it stand for those the explanation would work
// out again: the same explanation.
explanation answer_explained(const assignment& a, const model& c, bool holds_r,
                             bool shown = true) {
  budgets spend = scaled(c);
  spend.chase = std::min(spend.chase, kRepairWork);
  if (!holds_r) {
    spend.repair = 0;
  }
  if (!a.shared) {
    return explained(c, spend, false);
  }
  const std::vector<rule> cover = a.shared->cover.cover_of(c);
  closer same(c.names.size());
  same.reserve(cover.size());
  for (const rule& f : cover) {
    same.add(f.lhs, {&f.rhs, 1});
  }
  return explained_components(c, spend, known_of_f{&cover, &same, shown});
}

// The smallest component that, added to the answer's, makes the
// decomposition lossless for R: it holds the names no component does, and
// as few others as will do, tried in order of size. The answer's names that
// are not in R are left out of its components for this. Nothing when none
// is found within kMostTries candidates or kRepairForRWork steps of the small
// chase's work (`ran_out` then).
struct repair_hint {
  std::optional<std::string> names;
  bool ran_out = false;
};

// Calls `f(s)` with each candidate of the repair for R in turn, until it
// returns false: the missing names with k of the `rest`, for k from 0 up,
// each k in order.
template <class F>
void each_candidate(const names_list& missing, const names_list& rest, F&& f) {
  for (std::size_t k = 0; k <= rest.size(); ++k) {
    std::vector<std::size_t> pick(k);
    for (std::size_t i = 0; i < k; ++i) {
      pick[i] = i;
    }
    for (;;) {
      names_list s = missing;
      for (const std::size_t i : pick) {
        s.push_back(rest[i]);
      }
      std::sort(s.begin(), s.end());
      if (!f(s)) {
        return;
      }
      // The next k of `rest`, in order.
      std::size_t i = k;
      while (i > 0 && pick[i - 1] == rest.size() - k + i - 1) {
        --i;
      }
      if (i == 0) {
        break;
      }
      ++pick[i - 1];
      for (std::size_t j = i; j < k; ++j) {
        pick[j] = pick[j - 1] + 1;
      }
    }
  }
}

constexpr std::size_t kMostTries = 512;

// The repair for R, by the small chase of the answer's rows and one for the
// missing names, chased once: each candidate is that row distinguished on
// its names of `rest` too, on a copy (the chase ends in the same tableau
// whatever the order). Its work, the small chase's with each candidate's
// names read, is bounded by kRepairForRWork, and at most kMostTries candidates
// are tried: past either, the repair ran out.
repair_hint repair_for_r(const assignment& a, const model& c,
                         const names_list& missing) {
  const model& r = a.problem;
  std::optional<chase_of_f> own;
  if (!a.shared) {
    own.emplace(r);
  }
  small_chase answer(a.shared ? a.shared->chase : *own);
  std::size_t last = 0;
  for (const component& k : c.comps) {
    names_list in_r;
    for (const attr y : c.of(k.names)) {
      if (const auto x = r.find(c.names[y])) {
        in_r.push_back(*x);
      }
    }
    if (!in_r.empty()) {
      answer.add(in_r);
      ++last;
    }
  }
  answer.add(missing);
  names_list rest;
  for (attr x = 0; x < r.names.size(); ++x) {
    if (!std::binary_search(missing.begin(), missing.end(), x)) {
      rest.push_back(x);
    }
  }
  std::size_t tries = 0;
  std::size_t spent = 0;  // the candidates' own work, past the answer's rows
  repair_hint found;
  names_list more;
  names_list shared_head;
  std::optional<small_chase> from = answer;
  each_candidate(missing, rest, [&](const names_list& s) {
    if (++tries > kMostTries) {
      found.ran_out = true;
      return false;
    }
    more.clear();
    std::set_difference(s.begin(), s.end(), missing.begin(), missing.end(),
                        std::back_inserter(more));
    bool repaired = false;
    if (more.empty()) {
      repaired = answer.lossless();
    } else {
      // Candidates of the same size follow one another with all their
      // names but the last the same: those are distinguished once.
      const std::span<const attr> head(more.data(), more.size() - 1);
      if (!std::equal(head.begin(), head.end(), shared_head.begin(),
                      shared_head.end())) {
        shared_head.assign(head.begin(), head.end());
        from = answer.fork();
        from->distinguish(last, head);
        spent += from->work() - answer.work();
      }
      // A last name the head's chase already made distinguished there
      // leaves its tableau as it is: that of a smaller candidate, which did
      // not repair the answer, or the search would have stopped.
      spent += 1;
      if (!from->distinguished(last, more.back())) {
        small_chase with = from->fork();
        with.distinguish(last, {&more.back(), 1});
        repaired = with.lossless();
        spent += with.work() - from->work();
      }
    }
    spent += s.size();
    if (answer.work() + spent > kRepairForRWork) {
      found.ran_out = true;
      return false;
    }
    if (repaired) {
      found.names = joined(r, s);
      return false;
    }
    return true;
  });
  if (found.ran_out && a.shared) {
    ++a.shared->ran_out_unchased;
  }
  return found;
}

// Lossless for R: the components hold every name of R and join back to
// every relation of R that satisfies F.
judged lossless_check(const assignment& a, const model& c, const explanation& e,
                      bool lossless,
                      const std::vector<std::string>& missing_names,
                      const names_list& missing) {
  if (lossless && missing.empty()) {
    return whole({"lossless", true, "the decomposition is lossless"});
  }
  if (!missing.empty()) {
    std::string why = "not lossless for R: no component holds " +
                      listed(missing_names, 12, ", ");
    if (c.comps.empty()) {
      return whole({"lossless", false, why});
    }
    const repair_hint fix = repair_for_r(a, c, missing);
    if (fix.names) {
      why += "; adding the component " + *fix.names + " would make it lossless";
    } else if (fix.ran_out) {
      why += kRepairRanOut;
    }
    return whole({"lossless", false, why});
  }
  std::string why = "not lossless";
  if (e.counter) {
    why += ": a relation of " + std::to_string(e.counter->rows.size()) +
           " rows satisfies F and its components join to more";
  }
  if (e.analyses && e.analyses->fix.finished) {
    why += "; adding the component " + joined(c, e.analyses->fix.names) +
           " would make it lossless";
  } else if (e.analyses && e.analyses->fix.needed) {
    why += kRepairRanOut;
  }
  return whole({"lossless", false, why});
}

judged preservation_check(const model& c, const explanation& e) {
  std::vector<std::string> lost;
  std::vector<std::string> untested;
  for (std::size_t d = 0; d < e.preservation.size(); ++d) {
    if (!e.preservation[d].tested) {
      untested.push_back(spelled(c, c.deps[d]));
    } else if (!e.preservation[d].preserved) {
      lost.push_back(spelled(c, c.deps[d]));
    }
  }
  const std::size_t all = std::max<std::size_t>(e.preservation.size(), 1);
  const tally share{all - lost.size() - untested.size(), all};
  if (c.comps.empty()) {
    return {{"preservation", false, "there is no component to keep F"}, {0, 1}};
  }
  if (lost.empty() && untested.empty()) {
    return {{"preservation", true, "every dependency of F is preserved"},
            share};
  }
  if (lost.empty()) {
    return {
        {"preservation", false,
         "too large to tell: not tested: " + listed(untested, untested.size())},
        share};
  }
  return {
      {"preservation", false, "not preserved: " + listed(lost, lost.size())},
      share};
}

judged forms_check(const model& c, const analysis& a,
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
  const tally share{a.parts.size() - short_of.size(), a.parts.size()};
  if (a.parts.empty()) {
    return {{"normal forms", false, "there is no component to judge"}, {0, 1}};
  }
  if (!short_of.empty()) {
    return {{"normal forms", false, listed(short_of)}, share};
  }
  std::string why = listed(forms, 6);
  if (target) {
    why =
        std::string("every component is in ") + form_name(*target) + ": " + why;
  }
  return {{"normal forms", true, why}, share};
}

judged components_check(const model& c) {
  if (c.comps.empty()) {
    return whole({"components", false, "the answer gives no component"});
  }
  std::vector<std::string> found;
  // Each distinct set's first line, found by its names rather than by
  // comparing with every set before it, which grows with the square of the
  // components.
  std::map<std::vector<attr>, std::uint32_t> first_line;
  for (const std::uint32_t r : c.rows) {
    const auto set = c.of(c.comps[r].set);
    first_line.emplace(std::vector<attr>(set.begin(), set.end()),
                       c.comps[r].line);
  }
  for (const component& line : c.comps) {
    const auto set = c.of(line.set);
    const auto at = first_line.find(std::vector<attr>(set.begin(), set.end()));
    if (at != first_line.end() && at->second != line.line) {
      found.push_back(joined(c, set) + " is repeated (line " +
                      std::to_string(line.line) + ")");
    }
  }
  // A set inside another is inside one that holds its rarest name: only
  // those are looked at, in the order of the rows, so the first found is
  // the first of all.
  std::vector<std::vector<std::uint32_t>> holders(c.names.size());
  for (const std::uint32_t s : c.rows) {
    for (const attr x : c.of(c.comps[s].set)) {
      holders[x].push_back(s);
    }
  }
  for (const std::uint32_t r : c.rows) {
    const auto small_set = c.of(c.comps[r].set);
    const std::vector<std::uint32_t>* rarest =
        small_set.empty() ? &c.rows : &holders[small_set.front()];
    for (const attr x : small_set) {
      if (holders[x].size() < rarest->size()) {
        rarest = &holders[x];
      }
    }
    for (const std::uint32_t s : *rarest) {
      const auto big = c.of(c.comps[s].set);
      if (r != s && small_set.size() < big.size() &&
          std::includes(big.begin(), big.end(), small_set.begin(),
                        small_set.end())) {
        found.push_back(joined(c, small_set) + " is inside " + joined(c, big));
        break;
      }
    }
  }
  if (found.empty()) {
    return whole(
        {"components", true, "no component is repeated or inside another"});
  }
  return whole({"components", false, listed(found)});
}

// The answer's own dependencies against F, both read into one model: F
// first, then the answer's.
check dependencies_check(const assignment& a, const std::string& own) {
  const model d = read(a.dependencies + own);
  // F read first numbers its names as F alone does: the shared closures
  // under F serve unless the answer's dependencies name more.
  const bool shared = a.shared && d.names.size() == a.shared->f.names.size();
  dep_sides f, g;
  for (std::size_t k = 0; k < d.deps.size(); ++k) {
    dep_sides& to = k < a.problem.deps.size() ? f : g;
    const auto l = d.of(d.deps[k].lhs);
    const auto r = d.of(d.deps[k].rhs);
    to.lhs.emplace_back(l.begin(), l.end());
    to.rhs.emplace_back(r.begin(), r.end());
  }
  std::optional<closer> own_fi;
  if (!shared) {
    own_fi.emplace(d.names.size(), f);
  }
  closer& fi = shared ? a.shared->of_f : *own_fi;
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

// What a slip of a line graded as meant was, in a few words.
std::string_view slip_words(slip kind) {
  switch (kind) {
    case slip::label:
      return "a label before the names";
    case slip::brackets:
      return "braces or brackets around names";
    case slip::end_comment:
      return "a comment after the names";
    case slip::final_mark:
      return "a mark at the end";
    case slip::semicolon:
      return "\";\" for \",\" between names";
    case slip::spaced_side:
      return "a blank for \",\" between names";
    case slip::several:
      return "several dependencies on one line";
    case slip::arrow_like:
      return "another arrow for \"->\"";
    default:
      return "";
  }
}

// The warnings: the lines graded otherwise than written, with their slips
// named; the lines set aside; and what the reader warns of in the lines as
// meant (names that differ only in letter case, ...).
judged warnings_check(const answer_lines& lines) {
  std::vector<warning> all = diagnose(lines.body, read(lines.body));
  // Each mended line's slips, as the plain reader finds them as written.
  const std::vector<warning> as_written =
      lines.mends.empty() ? std::vector<warning>()
                          : diagnose(lines.written, read(lines.written));
  for (const mended& m : lines.mends) {
    std::string shown_as;
    for (const std::string_view one : explode(m.meant, "\n")) {
      shown_as += shown_as.empty() ? "" : " and ";
      shown_as += quote(one);
    }
    std::string kinds;
    for (const warning& w : as_written) {
      const std::string_view words = slip_words(w.kind);
      if (w.line == m.line && !words.empty() &&
          kinds.find(words) == std::string::npos) {
        kinds += kinds.empty() ? "" : ", ";
        kinds += words;
      }
    }
    std::erase_if(all, [&](const warning& w) {
      return w.line == m.line && !slip_words(w.kind).empty();
    });
    all.push_back({m.line, slip::label,
                   quote(m.written) + " was graded as " + shown_as +
                       (kinds.empty() ? "" : " (" + kinds + ")")});
  }
  all.insert(all.end(), lines.aside.begin(), lines.aside.end());
  std::stable_sort(
      all.begin(), all.end(),
      [](const warning& x, const warning& y) { return x.line < y.line; });
  if (all.empty()) {
    return whole({"warnings", true, "no line reads as something else"});
  }
  std::vector<std::string> said_all;
  said_all.reserve(all.size());
  for (const warning& w : all) {
    said_all.push_back(w.line == 0
                           ? w.text
                           : "line " + std::to_string(w.line) + ": " + w.text);
  }
  return whole({"warnings", false, listed(said_all, 2)});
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
// The closures under F in the answer's numbers are made the first time a
// reason names a component (`fc`).
std::optional<subject> subject_of(const reserved& r, const subject& whole,
                                  const model& c, const analysis& a,
                                  std::optional<closer>& fc,
                                  std::vector<std::string>& why) {
  if (r.of.empty()) {
    return whole;
  }
  std::vector<std::string> unknown;
  const names_list want = names_in(c, r.of, unknown);
  for (const part& p : a.parts) {
    if (unknown.empty() && sorted(p.names) == want) {
      if (!fc) {
        fc.emplace(c);
      }
      return subject{&c, &p, &*fc};
    }
  }
  why.push_back("line " + std::to_string(r.line) + ": " + quote(r.of) +
                " is not a component of the answer");
  return std::nullopt;
}

void check_keys(const reserved& r, const subject& s,
                std::vector<std::string>& why, tally& t) {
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
      ++t.parts;  // a wrong claim is a part of its own
      continue;
    }
    const std::string shown_key = joined(m, key);
    const std::size_t before = why.size();
    if (!within(key, all) || !within(s.p->names, s.f->closure(key))) {
      why.push_back(where + shown_key + " is not a key: its closure is not " +
                    joined(m, s.p->names));
    } else if (std::find_if(s.p->keys.keys.begin(), s.p->keys.keys.end(),
                            [&](const names_list& x) {
                              return sorted(x) == key;
                            }) == s.p->keys.keys.end()) {
      why.push_back(where + shown_key + " is a superkey but not minimal");
    }
    t.parts += why.size() > before ? 1U : 0U;
    claimed.push_back(std::move(key));
  }
  // Each key of the subject is a part, right when claimed.
  for (const names_list& k : s.p->keys.keys) {
    ++t.parts;
    if (std::find(claimed.begin(), claimed.end(), sorted(k)) == claimed.end()) {
      why.push_back(where + "the key " + joined(m, k) + " is missing");
    } else {
      ++t.right;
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
                 std::vector<std::string>& why, tally& t) {
  const std::string where = "line " + std::to_string(r.line) + ": ";
  std::vector<std::string> unknown;
  const dep_sides g = dependencies_in(w, r.rest, unknown);
  for (const std::string& u : unknown) {
    why.push_back(where + u);
  }
  if (!unknown.empty()) {
    ++t.parts;
    return;
  }
  // Each dependency of the cover is a part, and implying F one more.
  closer gi(w.names.size(), g);
  for (std::size_t k = 0; k < g.lhs.size(); ++k) {
    ++t.parts;
    const std::string d = arrow(w, g.lhs[k], g.rhs[k]);
    const auto fault = [&]() -> std::string {
      if (!implies(*whole.f, g.lhs[k], g.rhs[k])) {
        return "F does not imply " + d;
      }
      if (g.rhs[k].size() != 1) {
        return d + " has more than one name on the right";
      }
      if (within(g.rhs[k], gi.closure(g.lhs[k], k))) {
        return d + " follows from the rest of the cover";
      }
      for (const attr x : g.lhs[k]) {
        names_list less;
        std::copy_if(g.lhs[k].begin(), g.lhs[k].end(), std::back_inserter(less),
                     [x](attr y) { return y != x; });
        if (!less.empty() && implies(gi, less, g.rhs[k])) {
          return shown(w.names[x]) + " is not needed in " + d;
        }
      }
      return "";
    }();
    if (fault.empty()) {
      ++t.right;
    } else {
      why.push_back(where + fault);
    }
  }
  ++t.parts;
  bool all = true;
  for (const dep& d : w.deps) {
    if (!implies(gi, w.of(d.lhs), w.of(d.rhs))) {
      why.push_back(where + "the cover does not imply " + spelled(w, d));
      all = false;
      break;
    }
  }
  t.right += all ? 1U : 0U;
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
  if (!unknown.empty()) {
    why.push_back(where + listed(unknown));
    return;
  }
  if (d.lhs.size() != 1) {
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

// What a reason check says when the rubric asks for it and the answer gives
// none.
std::string_view not_given(std::string_view name) {
  if (name == "keys") {
    return "no \"keys:\" line: the keys of R are asked for";
  }
  if (name == "cover") {
    return "no \"cover:\" line: a minimal cover of F is asked for";
  }
  if (name == "claims") {
    return "no \"nf:\" line: the normal form is asked for";
  }
  return "no dependency line: the dependencies are asked for";
}

// The reason checks: one each for keys, cover and claims, when written or
// required, and not unscored.
void reason_checks(const assignment& a, const model& c, const analysis& ca,
                   const std::vector<reserved>& reasons, const rubric& weights,
                   std::vector<judged>& out) {
  std::optional<closer> own_fw;
  if (!a.shared) {
    own_fw.emplace(a.schema);
  }
  closer& fw = a.shared ? a.shared->whole : *own_fw;
  std::optional<closer> fc;
  const subject whole{&a.schema, a.whole.parts.data(), &fw};
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"keys", "keys"}, {"cover", "cover"}, {"nf", "claims"}};
  for (const auto& [word, name] : kinds) {
    const counting how = weights.how(name, a.target);
    if (how == counting::unscored) {
      continue;
    }
    std::vector<std::string> why;
    tally t;
    bool any = false;
    for (const reserved& r : reasons) {
      if (r.word != word) {
        continue;
      }
      any = true;
      if (word == "cover") {
        check_cover(r, whole, a.schema, why, t);
        continue;
      }
      const std::size_t before = why.size();
      const auto s = subject_of(r, whole, c, ca, fc, why);
      if (s && word == "keys") {
        check_keys(r, *s, why, t);
      } else if (s) {
        check_claim(r, *s, why);
      }
      if (!s || word == "nf") {
        ++t.parts;  // a claim, or a line about no component, is one part
        t.right += why.size() == before ? 1U : 0U;
      }
    }
    if (any) {
      out.push_back({{std::string(name), why.empty(),
                      why.empty() ? "right" : listed(why)},
                     t});
    } else if (how == counting::required) {
      out.push_back(
          {{std::string(name), false, std::string(not_given(name))}, {0, 1}});
    }
  }
}

// The points of each check, the score and the maximum. A check that failed
// earns its share of parts right, rounded down, never all its points.
void score(graded& g, const std::vector<judged>& all, const rubric& weights,
           std::optional<normal_form> target) {
  for (const judged& j : all) {
    check c = j.c;
    const bool counts = weights.how(c.name, target) == counting::required;
    c.max_points = counts ? weights.weight(c.name) : 0;
    const auto most = static_cast<double>(c.max_points);
    if (c.ok) {
      c.points = most;
    } else if (j.share.parts > 0 && j.share.right > 0) {
      const std::size_t right = std::min(j.share.right, j.share.parts - 1);
      c.points = std::floor(100 * most * static_cast<double>(right) /
                            static_cast<double>(j.share.parts)) /
                 100;
    }
    bound(c.reason);
    g.max_score += c.max_points;
    g.score += c.points;
    g.checks.push_back(std::move(c));
  }
  g.out_of = g.max_score;
}

}  // namespace

// A cell is quoted only if it holds a comma, a quote or a line end, and quotes inside it are
// doubled: a"b becomes "a""b".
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

bool graded::passed() const {
  return gradable &&
         std::all_of(checks.begin(), checks.end(), [](const check& c) {
           return c.points >= static_cast<double>(c.max_points) - 0.005;
         });
}

std::string points_text(double points) {
  // Hundredths, rounded, without the zeros a whole number does not need.
  const auto hundredths = static_cast<long long>(std::llround(points * 100));
  std::string out = std::to_string(hundredths / 100);
  if (const long long rest = hundredths % 100; rest != 0) {
    out += '.';
    out += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) {
      out += static_cast<char>('0' + rest % 10);
    }
  }
  return out;
}

std::size_t rubric::weight(std::string_view name) const {
  for (const rule& r : rules) {
    if (r.name == name && r.weight) {
      return *r.weight;
    }
  }
  return 1;
}

counting rubric::how(std::string_view name,
                     std::optional<normal_form> target) const {
  for (const rule& r : rules) {
    if (r.name == name && (r.how || r.weight)) {
      return r.how.value_or(counting::required);
    }
  }
  if (name == "keys" || name == "cover" || name == "claims" ||
      name == "dependencies" ||
      (name == "preservation" && target == normal_form::boyce_codd)) {
    return counting::optional;
  }
  return counting::required;
}

std::optional<rubric> rubric_of(std::string_view text, std::string& error) {
  rubric r;
  bool ok = true;
  each_line(text, [&](std::string_view line, std::uint32_t number) {
    if (!ok || trim(line).empty()) {
      return;
    }
    const std::size_t colon = line.rfind(':');
    std::string_view name = trim(line.substr(0, std::min(colon, line.size())));
    name = name == "nf" ? "claims" : name;
    const std::string_view value =
        colon == std::string_view::npos ? "" : trim(line.substr(colon + 1));
    rubric::rule rule{std::string(name), std::nullopt, std::nullopt};
    bool read_all = !value.empty();
    std::string words(value);
    std::replace(words.begin(), words.end(), '\t', ' ');
    for (const std::string_view word : explode(words, " ")) {
      const std::string_view w = trim(word);
      std::size_t n = 0;
      const auto [end, err] = std::from_chars(w.data(), w.data() + w.size(), n);
      if (w.empty()) {
        continue;
      }
      if (w == "required" || w == "optional" || w == "unscored") {
        read_all = read_all && !rule.how;
        rule.how = w == "required"   ? counting::required
                   : w == "optional" ? counting::optional
                                     : counting::unscored;
      } else if (err == std::errc{} && end == w.data() + w.size() &&
                 n <= kMostWeight && !rule.weight) {
        rule.weight = n;
      } else {
        read_all = false;
      }
    }
    if (std::find(std::begin(kCheckNames), std::end(kCheckNames), name) ==
            std::end(kCheckNames) ||
        !read_all) {
      error = "line " + std::to_string(number) + ": " + quote(trim(line)) +
              " is not a check's name, a colon and a weight (a whole number "
              "up to " +
              std::to_string(kMostWeight) +
              "), \"required\", \"optional\" or \"unscored\", or both";
      ok = false;
      return;
    }
    r.rules.push_back(std::move(rule));
  });
  return ok ? std::optional<rubric>(std::move(r)) : std::nullopt;
}

chase_of_f::chase_of_f(const model& problem)
    : sides(sides_of(problem)),
      uses(problem.names.size()),
      words((problem.names.size() + 63) / 64),
      lhs_bits(sides.lhs.size() * words, 0) {
  for (std::size_t d = 0; d < sides.lhs.size(); ++d) {
    for (const attr x : sides.lhs[d]) {
      if (uses[x].empty() || uses[x].back() != d) {
        uses[x].push_back(d);
      }
      lhs_bits[d * words + x / 64] |= std::uint64_t{1} << (x % 64);
    }
  }
}

// A new row is looked at with every dependency against each other row, and
// two rows that come to agree on a column are tried with the dependencies
// that have that column on their left. Where two rows agree is kept as
// bits, so that a dependency is tried on them by a test of its left side's
// bits.
void small_chase::add(const names_list& held) {
  const std::size_t r = rows();
  cells_.resize(cells_.size() + n_);
  for (std::size_t x = 0; x < n_; ++x) {
    cell(r, x) = next_++;
  }
  for (const attr x : held) {
    cell(r, x) = 0;
  }
  const auto row = cells_.begin() + static_cast<std::ptrdiff_t>(r * n_);
  open_.push_back(static_cast<std::uint32_t>(
      std::count_if(row, row + static_cast<std::ptrdiff_t>(n_),
                    [](std::uint32_t c) { return c != 0; })));
  whole_ = whole_ || open_.back() == 0;
  work_ += 2 * n_ + held.size();
  // The pairs (i, r) for i < r follow those before them, in order.
  for (std::size_t i = 0; i < r; ++i) {
    same_.resize(same_.size() + words_, 0);
    std::uint64_t* bits = &same_[same_.size() - words_];
    for (std::size_t x = 0; x < n_; ++x) {
      if (cell(i, x) == cell(r, x)) {
        bits[x / 64] |= std::uint64_t{1} << (x % 64);
      }
    }
    work_ += 2 * n_ + words_;
  }
  for (std::size_t i = 0; i < r; ++i) {
    for (std::size_t d = 0; d < f_->sides.lhs.size(); ++d) {
      apply(d, i, r);
    }
  }
  settle();
}

// The chase of a row that held `names` from the start ends in the same
// tableau, as its symbols there are then made 0 with every symbol they
// were merged with.
void small_chase::distinguish(std::size_t r, std::span<const attr> names) {
  for (const attr x : names) {
    ++work_;
    if (cell(r, x) != 0) {
      merge(x, 0, cell(r, x));
    }
  }
  settle();
}

bool small_chase::lossless() {
  ++work_;
  return whole_;
}

small_chase small_chase::fork() const {
  small_chase copy = *this;
  copy.work_ += cells_.size() + same_.size();
  return copy;
}

// The pairs of rows that came to agree on a column, each tried with the
// dependencies that have the column on their left: agreement only grows
// (a merge never parts two equal symbols), so a dependency once satisfied
// by two rows stays so, and only a new agreement can make it apply.
void small_chase::settle() {
  while (!fresh_.empty()) {
    // A row distinguished everywhere stays so whatever follows: the
    // verdict is known.
    if (whole_) {
      fresh_.clear();
      return;
    }
    const agreement a = fresh_.back();
    fresh_.pop_back();
    const std::vector<std::size_t>& uses = f_->uses[a.column];
    work_ += uses.size() * words_;
    for (const std::size_t d : uses) {
      if (holds(d, a.i, a.j)) {
        apply_right(d, a.i, a.j);
      }
    }
  }
}

// Rows i < j made to agree on dependency d's right side when they agree on
// its left.
void small_chase::apply(std::size_t d, std::size_t i, std::size_t j) {
  work_ += words_;
  if (holds(d, i, j)) {
    apply_right(d, i, j);
  }
}

// Rows i < j, which agree on dependency d's left side, made to agree on its
// right side.
void small_chase::apply_right(std::size_t d, std::size_t i, std::size_t j) {
  for (const attr y : f_->sides.rhs[d]) {
    const std::uint32_t p = cell(i, y);
    const std::uint32_t q = cell(j, y);
    work_ += 2;
    if (p != q) {
      merge(y, std::min(p, q), std::max(p, q));
    }
  }
}

// Symbol `high` becomes `low` in column y; each pair of rows that comes to
// agree there is kept to be tried: a row that held `high` with one that
// holds `low`, as two rows that both held `high` agreed already.
void small_chase::merge(attr y, std::uint32_t low, std::uint32_t high) {
  const std::size_t n = rows();
  changed_.clear();
  for (std::size_t r = 0; r < n; ++r) {
    std::uint32_t& c = cell(r, y);
    if (c == high) {
      c = low;
      changed_.push_back(r);
      if (low == 0 && --open_[r] == 0) {
        whole_ = true;
      }
    }
  }
  const std::uint64_t bit = std::uint64_t{1} << (y % 64);
  for (const std::size_t r : changed_) {
    for (std::size_t o = 0; o < n; ++o) {
      if (o == r || cell(o, y) != low) {
        continue;
      }
      const std::size_t i = std::min(o, r);
      const std::size_t j = std::max(o, r);
      std::uint64_t& word = agreed(i, j)[y / 64];
      if ((word & bit) == 0) {
        word |= bit;
        fresh_.push_back(
            {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), y});
      }
    }
  }
  work_ += n + n * (n - 1) / 2;
}

shared_of_f::shared_of_f(const model& problem, const model& schema,
                         const std::string& dependencies)
    : cover(schema),
      whole(schema),
      f(read(dependencies)),
      of_f(f),
      chase(problem) {}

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
  a.shared = std::make_shared<shared_of_f>(a.problem, a.schema, a.dependencies);
  return a;
}

graded grade(const assignment& a, std::string_view file, std::string_view text,
             const rubric& weights) {
  if (text.empty()) {
    return unreadable(a, file, "not gradable: the file is empty", weights);
  }
  if (trim(text).find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return unreadable(a, file, "not gradable: the file holds only blanks",
                      weights);
  }
  if (text.find('\0') != std::string_view::npos) {
    return unreadable(
        a, file, "not gradable: the file holds NUL bytes, so it is not text",
        weights);
  }
  graded g;
  g.file = file;
  std::deque<std::string> kept;  // the reasons' texts as meant
  answer_lines lines = sort_lines(text, a.problem, kept);
  const model c = read(lines.components + a.dependencies);
  names_found names = names_check(a.problem, c);
  // R's keys, form and decompositions are the assignment's, worked out once
  // in `a.whole`: the answer's own explanation leaves them out.
  // The counterexample's rows are told only when the components hold
  // every name of R: otherwise the verdict alone is wanted of the chase.
  const explanation e =
      answer_explained(a, c, names.missing.empty(), names.missing.empty());
  const bool lossless = e.lossless;
  std::vector<judged> all;
  all.push_back(whole({"read", true, "the file was read"}));
  std::vector<std::string> missing_names;
  for (const attr x : names.missing) {
    missing_names.push_back(quote(a.problem.names[x]));
  }
  all.push_back(std::move(names.j));
  all.push_back(
      lossless_check(a, c, e, lossless, missing_names, names.missing));
  if (weights.how("preservation", a.target) != counting::unscored) {
    all.push_back(preservation_check(c, e));
  }
  all.push_back(forms_check(c, *e.analyses, a.target));
  all.push_back(components_check(c));
  if (const counting how = weights.how("dependencies", a.target);
      how != counting::unscored && !lines.dependencies.empty()) {
    all.push_back(whole(dependencies_check(a, lines.dependencies)));
  } else if (how == counting::required) {
    all.push_back(
        {{"dependencies", false, std::string(not_given("dependencies"))},
         {0, 1}});
  }
  all.push_back(warnings_check(lines));
  reason_checks(a, c, *e.analyses, lines.reasons, weights, all);
  // A rubric may leave any check out.
  std::erase_if(all, [&](const judged& j) {
    return j.c.name != "read" &&
           weights.how(j.c.name, a.target) == counting::unscored;
  });
  score(g, all, weights, a.target);
  return g;
}

explanation answer_explanation(const assignment& a, std::string_view text) {
  std::deque<std::string> kept;
  const answer_lines lines = sort_lines(text, a.problem, kept);
  const model c = read(lines.components + a.dependencies);
  return answer_explained(a, c, names_check(a.problem, c).missing.empty());
}

graded unreadable(const assignment& a, std::string_view file,
                  std::string_view why, const rubric& weights) {
  graded g;
  g.file = file;
  g.gradable = false;
  std::vector<judged> all;
  for (const std::string_view name : kCheckNames) {
    if (name == "read") {
      all.push_back({{"read", false, std::string(why)}, {0, 1}});
    } else if (weights.how(name, a.target) == counting::required) {
      all.push_back({{std::string(name), false, "not graded"}, {0, 1}});
    }
  }
  score(g, all, weights, a.target);
  return g;
}

std::size_t max_score(const assignment& a, const rubric& weights) {
  std::size_t most = 0;
  for (const std::string_view name : kCheckNames) {
    if (weights.how(name, a.target) == counting::required) {
      most += weights.weight(name);
    }
  }
  return most;
}

// The columns follow kCheckNames, and csv_line walks the same list, which keeps header and lines
// in step.
std::string csv_header() {
  std::string out = "file,score,out of";
  for (const std::string_view name : kCheckNames) {
    out.append(",").append(name);
  }
  return out + "\n";
}

std::string csv_checks(const graded& g) {
  std::string out;
  for (const std::string_view name : kCheckNames) {
    out += ',';
    const auto it =
        std::find_if(g.checks.begin(), g.checks.end(),
                     [&](const check& c) { return c.name == name; });
    if (it != g.checks.end()) {
      out += it->ok ? '1' : '0';
    }
  }
  return out;
}

std::string csv_line(const graded& g) {
  std::string out = csv_cell(g.file);
  out += "," + points_text(g.score) + "," + std::to_string(g.out_of);
  return out + csv_checks(g) + "\n";
}
