// Warnings about an input that probably means something other than what it
// says ("B-C", "# Exercise 3", a UTF-16 file), as data (line, kind,
// sentence); they change nothing that was read (doc/design.md, "Warnings").
#ifndef LOSSLESS_DIAGNOSE_H_
#define LOSSLESS_DIAGNOSE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"

// What a warning is about.
enum class slip : std::uint8_t {
  wide_text,     // the input looks like UTF-16 (whole input)
  nul_byte,      // a line holds a NUL byte
  no_component,  // the input has no component line (whole input)
  comment,       // a line that looks like a comment
  arrow_like,    // a component line that looks like a dependency
  blank_line,    // a line of blanks and tabs: the empty name
  empty_name,    // an empty name at a comma or the arrow
  second_arrow,  // text after a second "->", which is ignored
  shorthand,     // "ABC" where every other name is a single letter
  letter_case,   // two names that differ only in letter case
  look_alike,    // two names that differ only by invisible or look-alike
                 // characters
  label,         // a line that begins with a label: "R1: A,B", "R(A,B,C)"
  inner_blank,   // a component name with a blank inside: "A B", a title
  outside,       // a dependency name that no component holds
  multivalued,   // "->>" read as a functional dependency (no --mvd)
  whole_schema,  // a component line holding every name: "R(A,B,C)" above
                 // the components
  answer_line,   // an answer in an input: "Keys: A,D", "Answer: lossless"
  brackets,      // names in braces or brackets: "{A,B,C}", "{A}->{B}"
  end_comment,   // a comment after the names: "A,B  # given"
  final_mark,    // a line ended by "." or ";"
  semicolon,     // ";" between names for ","
  spaced_side,   // a dependency name with a blank for a comma: "C D->E"
  several,       // dependencies on one line: "A->B, B->C"
};

struct warning {
  std::uint32_t line = 0;  // the line it is about, from 1; 0: the whole input
  slip kind = slip::no_component;
  std::string text;  // one sentence, names and lines quoted and escaped
                     // (spelling.h); no "WARNING: line N: " before it.
                     // A sentence that suggests a fix gives the whole line
                     // as meant, every slip of the line undone
};

// How many warnings of one kind the console shows before it only counts them.
inline constexpr std::size_t kShownPerKind = 10;

// Every warning about `text`, which `m` was read from, ordered by line (those
// about the whole input first). Names, components and dependencies are taken
// from `m`; the text is looked at to quote lines and to tell what they were
// meant to say.
[[nodiscard]] std::vector<warning> diagnose(std::string_view text,
                                            const model& m);

// The console lines of `found`: "WARNING: line N: " and the sentence (just
// "WARNING: " and the sentence for the whole input, line 0), each ended by a
// newline: a name in no component is told on the line that first uses it. Of
// each kind, at most `shown` are written (all of them when just one more is
// left), and a line at the end counts the rest.
[[nodiscard]] std::string rendered(std::span<const warning> found,
                                   std::size_t shown = kShownPerKind);

// Line `line` of a file read as `m`, as it was probably meant: what the
// warnings about it suggest, every slip undone (a label, braces, a comment
// after the names, a final "." or ";", ";" for ",", a blank for "," in a
// dependency, another arrow for "->"). A line of several dependencies comes
// back as one a line; a line of only a label as nothing; a line with
// nothing to undo as itself, trimmed. Grading reads answers through it.
[[nodiscard]] std::string meant_line(std::string_view line, const model& m);

// What a name looks like on paper: look-alike characters as the letters they
// resemble, invisible ones dropped, blanks at either end dropped, small
// letters. Two names that differ only in letter case or by look-alikes give
// the same text.
[[nodiscard]] std::string likeness(std::string_view name);

#endif  // LOSSLESS_DIAGNOSE_H_
