#include "sentences.h"

#include "spelling.h"

std::string rule_text(const model& m, const rule& r) {
  return joined(m, r.lhs) + "->" + shown(m.names[r.rhs]);
}

std::string reason(const explanation& e, std::size_t d) {
  const model& m = e.source;
  const kept& k = e.preservation[d];
  if (k.preserved) {
    return "";
  }
  if (!k.nowhere.empty()) {
    return "no component holds " + joined(m, k.nowhere) +
           ", so nothing can reach " + (k.nowhere.size() == 1 ? "it" : "them");
  }
  return "from " + joined(m, m.of(m.deps[d].lhs)) +
         " the components reach only " + joined(m, k.reached) + ", not " +
         joined(m, k.missing);
}

std::string reason(const model& m, const part& p, const breach& b) {
  const std::string x = joined(m, b.by.lhs);
  const std::string r = joined(m, p.names);
  std::string out =
      rule_text(m, b.by) + " breaks " + form_name(b.missed) + " in " + r + ": ";
  switch (b.missed) {
    case normal_form::second:
      return out + x + " is part of the key " + joined(m, b.key) + " and " +
             shown(m.names[b.by.rhs]) + " is not prime";
    case normal_form::third:
      return out + x + " is not a superkey of " + r + " and " +
             shown(m.names[b.by.rhs]) + " is not prime";
    default:
      return out + x + " is not a superkey of " + r;
  }
}
