// The driver: `lossless [OPTION]... INPUT REPORT` echoes INPUT into REPORT
// and ends it with the verdict, `--explain INPUT` or `--json INPUT` prints
// the explanation alone; `lossless --grade` grades answers. Status 0 after a
// verdict, 1 on error, 2 with --status after a lossy one.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "acyclic.h"
#include "diagnose.h"
#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "feedback.h"
#include "files.h"
#include "generate.h"
#include "grade.h"
#include "grade_formats.h"
#include "input.h"
#include "json.h"
#include "mvd_chase.h"
#include "options.h"
#include "report.h"
#include "spelling.h"

namespace {

// Every console text of the driver; the usage and the help are in options.cpp.
constexpr const char* kBadArgs = "ERROR: invalid number of parameters\n";
constexpr const char* kNoInput = "ERROR: can not open input file\n";
constexpr const char* kNoOutput = "ERROR: can not open output file\n";
constexpr const char* kSameFile = "ERROR: input and output are the same file\n";
constexpr const char* kReadFail = "ERROR: can not read input file\n";
constexpr const char* kWriteFail = "ERROR: can not write output file\n";
constexpr const char* kNoMemory = "ERROR: not enough memory\n";
constexpr const char* kStdoutFail = "ERROR: can not write standard output\n";
constexpr const char* kTooBig =
    "ERROR: the input is larger than %s bytes, the most --max-input allows\n";
constexpr const char* kBadSize =
    "ERROR: --max-input takes a size in bytes, such as 1048576, 512K or 1G\n";
// The most bytes an input may have unless --max-input says otherwise: far
// more than any exercise, but a bound on what an endless stream can take.
constexpr std::size_t kMaxInput = std::size_t{256} << 20U;
constexpr std::string_view kUnknownHead = "ERROR: unknown option \"";
constexpr std::string_view kUnknownTail = "\"\n";
constexpr const char* kProblem = "ERROR: 1 problem found, no report written\n";
constexpr const char* kProblems =
    "ERROR: %s problems found, no report written\n";
constexpr const char* kMvdBudget =
    "ERROR: the chase with multivalued dependencies passed its budget of "
    "1000000 rows or 67108864 cells, no report written\n";
constexpr const char* kJoinBudget =
    "ERROR: the chase with multivalued and join dependencies passed its "
    "budget of 1000000 rows, 67108864 cells or 200000000 rows looked at for "
    "the join dependencies, no report written\n";
constexpr std::string_view kStream = "-";
constexpr const char* kNoAssignment = "ERROR: can not read assignment file\n";
constexpr const char* kBadAssignment =
    "ERROR: the assignment has slips, nothing was graded\n";
constexpr const char* kNoRubric = "ERROR: can not read rubric file\n";
constexpr std::string_view kBadRubric = "ERROR: rubric file: ";
constexpr std::string_view kNoAnswer = "can not read the file";
constexpr const char* kNoSpec = "ERROR: can not read spec file\n";
constexpr const char* kNoFolder = "ERROR: can not make output folder\n";
constexpr const char* kGraded = "graded %s answers: %s passed every check\n";
constexpr const char* kGradedOne = "graded %s answer: %s passed every check\n";
constexpr const char* kNoList = "ERROR: can not read the list of answers\n";
constexpr const char* kNoResults = "ERROR: can not write %s\n";
constexpr const char* kOneResult =
    "ERROR: without --out, a results.json goes where the platform reads it, "
    "for one answer; give --out DIR for more\n";
constexpr const char* kBadFormat =
    "ERROR: --format takes jsonl, csv, sheet, gradescope or prairielearn\n";
constexpr const char* kBadMedium =
    "ERROR: --feedback takes text, markdown or html\n";
constexpr const char* kCsvAndFormat =
    "ERROR: --csv is --format csv, but --format names another\n";
constexpr const char* kOutOnly =
    "ERROR: option \"--out\" goes only with --format gradescope or "
    "prairielearn\n";
// Where Gradescope's and PrairieLearn's graders read an answer's results.
constexpr const char* kGradescopeResults = "/autograder/results";
constexpr const char* kPrairieLearnResults = "/grade/results";

// The status of a lossy verdict under --status, as diff and grep tell a
// difference or no match from an error.
constexpr int kLossyStatus = 2;

struct closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file = std::unique_ptr<std::FILE, closer>;

int fail(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  return 1;
}

// Writes `text` whole (it may hold any byte, NUL included) to standard
// output or standard error, unbuffered; false when it could not.
bool put(const std::string& text, std::FILE* to) {
  std::fflush(to);
  return write_all(fileno(to), text);
}

// Writes `text` to standard output; 0, or the status of the error printed.
// A reader that went away (a closed pipe) ends the run quietly, as it ends
// other filters: SIGPIPE, or status 1 where that signal is ignored.
int show(const std::string& text) {
  if (put(text, stdout)) {
    return 0;
  }
  return errno == EPIPE ? 1 : fail(kStdoutFail);
}

// Writes the explanation `e` to standard output, as JSON when `json`, piece
// by piece as it is made: the text is never held whole. After a report on
// standard output (`after_report`), whose verdict ends without a newline,
// one empty line parts the explanation from it. 0, or the status of the
// error printed, as for `show`; a failed piece stops the rest.
int explain(const explanation& e, bool json, bool after_report) {
  std::fflush(stdout);
  int failure = 0;  // errno of the write that failed
  const auto out = [&](std::string_view piece) {
    if (write_all(STDOUT_FILENO, piece)) {
      return true;
    }
    failure = errno;
    return false;
  };
  const bool ok = (!after_report || out("\n\n")) &&
                  (json ? write_json(e, out) : write_text(e, out));
  if (ok) {
    return 0;
  }
  return failure == EPIPE ? 1 : fail(kStdoutFail);
}

// Why reading an input failed.
enum class unread { no, failed, too_big };

// Reads the whole stream, at most `most` bytes of it.
unread slurp(std::FILE* in, std::string& text, std::size_t most) {
  // A file's size is known: one block for its text, where growing by
  // doubling would touch (and have the kernel clear) about twice as much.
  struct stat info {};
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= most) {
    text.reserve(text.size() + static_cast<std::size_t>(info.st_size));
  }
  std::vector<char> buf(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
    if (got > most - std::min(most, text.size())) {
      return unread::too_big;
    }
    text.append(buf.data(), got);
  }
  return std::ferror(in) == 0 ? unread::no : unread::failed;
}

// The status of a failed read, its error printed.
int unread_fail(unread why, std::size_t most) {
  if (why == unread::too_big) {
    std::fprintf(stderr, kTooBig, std::to_string(most).c_str());
    return fail("");
  }
  return fail(kReadFail);
}

// Whether INPUT and REPORT are one file, so that writing the report would
// change the input. A "-" stands for the standard stream, which counts only
// when it is a regular file (`lossless - in.txt < in.txt`): a terminal or a
// pipe may well be both standard input and standard output.
bool same_file(const std::string& input, const std::string& report) {
  const bool streams = input == kStream || report == kStream;
  const std::filesystem::path a = input == kStream ? "/dev/stdin" : input;
  const std::filesystem::path b = report == kStream ? "/dev/stdout" : report;
  std::error_code ec;
  if (streams && !std::filesystem::is_regular_file(a, ec)) {
    return false;
  }
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Reads INPUT whole into `text`; 0, or the status of the error printed.
int load(const std::string& input, const std::string& report, std::string& text,
         std::size_t most) {
  if (input == kStream) {
    if (same_file(input, report)) {
      return fail(kSameFile);
    }
    const unread why = slurp(stdin, text, most);
    return why == unread::no ? 0 : unread_fail(why, most);
  }
  const file in(std::fopen(input.c_str(), "r"));
  if (!in) {
    return fail(kNoInput);
  }
  // Writing the report would change the input.
  if (same_file(input, report)) {
    return fail(kSameFile);
  }
  // A regular file's size is known: one allocation instead of a copy per
  // doubling. Anything else (a pipe, a device) simply grows as it is read.
  // A file over the bound fails at once, before a byte is read.
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(input, ec); !ec) {
    if (size > most) {
      return unread_fail(unread::too_big, most);
    }
    text.reserve(static_cast<std::size_t>(size));
  }
  const unread why = slurp(in.get(), text, most);
  return why == unread::no ? 0 : unread_fail(why, most);
}

// Writes the report: INPUT's bytes and `tail`, to standard output or to the
// file REPORT (whole or not at all, files.h); 0, or the status of the error
// printed.
int write(const std::string& report, const std::string& text,
          const std::string& tail) {
  if (report == kStream) {
    std::fflush(stdout);
    const bool ok =
        write_all(STDOUT_FILENO, text) && write_all(STDOUT_FILENO, tail);
    // A standard output closed at start fails with EBADF (files.h).
    return ok               ? 0
           : errno == EPIPE ? 1
           : errno == EBADF ? fail(kStdoutFail)
                            : fail(kWriteFail);
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, before any thread
  const char* switches = std::getenv("LOSSLESS_TEST_WRITER");
  switch (write_report(report, text, tail, test_switches(switches))) {
    case written::ok:
      return 0;
    case written::not_opened:
      return fail(kNoOutput);
    case written::failed:
      break;
  }
  return fail(kWriteFail);
}

// Reads the file `path` ("-": standard input) whole; false when it cannot.
bool read_whole(const std::string& path, std::string& text, std::size_t most) {
  if (path == kStream) {
    return slurp(stdin, text, most) == unread::no;
  }
  const file in(std::fopen(path.c_str(), "r"));
  return in && slurp(in.get(), text, most) == unread::no;
}

// The answers of a folder: its files, not those in folders inside it nor
// those whose names begin with a dot, in the byte order of their names. A
// folder that cannot be listed is itself one answer, which cannot be read.
std::vector<std::string> folder_files(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    return {folder};
  }
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".") && !entry.is_directory(ec)) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  const std::string head = folder.ends_with('/') ? folder : folder + "/";
  for (std::string& n : names) {
    n.insert(0, head);
  }
  return names;
}

// Adds the answer `path` to `paths`, or a folder's files for a folder.
void add_answer(std::vector<std::string>& paths, const std::string& path) {
  std::error_code ec;
  if (path != kStream && std::filesystem::is_directory(path, ec)) {
    const std::vector<std::string> inside = folder_files(path);
    paths.insert(paths.end(), inside.begin(), inside.end());
  } else {
    paths.push_back(path);
  }
}

// Every answer to grade: the arguments, then the lines of --files-from (a
// carriage return at a line's end left out, empty lines passed over), each
// folder among them as its files. False when the list cannot be read.
bool answers_of(const invocation& how, std::size_t most,
                std::vector<std::string>& paths) {
  for (const std::string& a : how.answers) {
    add_answer(paths, a);
  }
  if (how.files_from.empty()) {
    return true;
  }
  std::string list;
  if (!read_whole(how.files_from, list, most)) {
    return false;
  }
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (!line.empty()) {
      add_answer(paths, std::string(line));
    }
  }
  return true;
}

// Where a platform looks for its results.json when it grades one answer.
std::string platform_folder(grade_format f) {
  return f == grade_format::gradescope ? kGradescopeResults
                                       : kPrairieLearnResults;
}

// What one graded answer prints, and for a results.json format, writes.
struct grading_out {
  grade_format format = grade_format::jsonl;
  std::optional<medium> feedback;  // none: no feedback asked for nor needed
  std::filesystem::path folder;    // the results.json formats' folder
  bool one = true;                 // one answer: its results.json in `folder`
  std::set<std::string> taken;     // the identifiers given folders so far
};

// The folder of an answer's results.json: its identifier's, with "~2",
// "~3"... after it when another answer already took it.
std::filesystem::path results_folder(grading_out& to, std::string_view path) {
  if (to.one) {
    return to.folder;
  }
  const std::string id = identifier_of(path);
  std::string name = id;
  for (std::size_t k = 2; !to.taken.insert(name).second; ++k) {
    name = id + "~" + std::to_string(k);
  }
  return to.folder / name;
}

// The format, the feedback and the folder that `how` asks for, into `to`;
// 0, or the status of the error printed.
int set_out(const invocation& how, grading_out& to) {
  const std::string name = how.csv && how.format.empty() ? "csv" : how.format;
  const std::optional<grade_format> f =
      name.empty() ? grade_format::jsonl : format_named(name);
  if (!f) {
    return fail(kBadFormat);
  }
  if (how.csv && f != grade_format::csv) {
    return fail(kCsvAndFormat);
  }
  to.format = *f;
  if (!how.feedback.empty()) {
    to.feedback = medium_named(how.feedback);
    if (!to.feedback) {
      return fail(kBadMedium);
    }
  }
  // The grade sheet and the platforms' results carry feedback always.
  if (to.format == grade_format::sheet || writes_files(to.format)) {
    to.feedback = to.feedback.value_or(medium::text);
  }
  if (!how.out.empty() && !writes_files(to.format)) {
    return fail(kOutOnly);
  }
  return 0;
}

// The result of one answer in its format: its line, and for a results.json
// format the file written first; 0, or the status of the error printed.
int put_graded(grading_out& to, const graded& g, const assignment& task,
               const std::string& answer, const rubric& weights) {
  std::optional<explanation> e;
  const bool why =
      std::any_of(g.checks.begin(), g.checks.end(), [](const check& c) {
        return !c.ok && (c.name == "lossless" || c.name == "preservation");
      });
  if (to.feedback && gradable(g) && why) {
    e = answer_explanation(task, answer);
  }
  const explanation* shown_why = e ? &*e : nullptr;
  const medium m = to.feedback.value_or(medium::text);
  const points p = answer_points(g);
  const std::string text =
      to.feedback ? feedback(g, p.got, p.of, shown_why, m) : "";
  switch (to.format) {
    case grade_format::jsonl:
      return show(jsonl_row(g, to.feedback ? &text : nullptr));
    case grade_format::csv:
      return show(csv_row(g, to.feedback ? &text : nullptr));
    case grade_format::sheet:
      return show(sheet_row(g, text));
    case grade_format::gradescope:
    case grade_format::prairielearn:
      break;
  }
  std::vector<std::string> each;
  each.reserve(g.checks.size());
  for (std::size_t k = 0; k < g.checks.size(); ++k) {
    each.push_back(check_feedback(g, k, shown_why, m));
  }
  const std::string json = to.format == grade_format::gradescope
                               ? gradescope_json(g, weights, text, each, m)
                               : prairielearn_json(g, weights, text, each);
  const std::filesystem::path folder = results_folder(to, g.file);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string written_to = (folder / "results.json").string();
  if (write_report(written_to, json, "") != written::ok) {
    std::fprintf(stderr, kNoResults, escaped(written_to).c_str());
    return fail("");
  }
  return show(file_text(written_to) + "\n");
}

// `lossless --grade`: one result per answer on standard output, written as
// soon as it is graded, so that a run stopped part-way keeps every line it
// wrote; a summary on standard error. Status 0 when every answer passed
// every check, 2 when some did not, 1 when the assignment, the rubric or the
// list of answers could not be used, or a result could not be written.
int grade_run(const invocation& how, std::size_t most) {
  // The command line's mistakes first, before any file is read.
  grading_out to;
  if (const int status = set_out(how, to); status != 0) {
    return status;
  }
  // ASSIGNMENT a folder: each answer against its own variant there, the
  // file named by the answer's name up to its first dot (ann.txt and
  // ann.answer.txt against FOLDER/ann.txt), as --generate names them.
  std::error_code ec;
  const bool variants = std::filesystem::is_directory(how.input, ec);
  std::string text;
  std::string errors;
  std::optional<assignment> task;
  if (!variants) {
    if (!read_whole(how.input, text, most)) {
      return fail(kNoAssignment);
    }
    task = assignment_of(text, errors);
    if (!task) {
      put(errors, stderr);
      return fail(kBadAssignment);
    }
  }
  rubric weights;
  if (!how.rubric.empty()) {
    std::string rubric_text;
    if (!read_whole(how.rubric, rubric_text, most)) {
      return fail(kNoRubric);
    }
    std::optional<rubric> r = rubric_of(rubric_text, errors);
    if (!r) {
      put(std::string(kBadRubric) + errors + "\n", stderr);
      return 1;
    }
    weights = std::move(*r);
  }
  std::vector<std::string> paths;
  if (!answers_of(how, most, paths)) {
    return fail(kNoList);
  }
  to.one = paths.size() == 1;
  to.folder = how.out.empty() ? platform_folder(to.format) : how.out;
  if (writes_files(to.format) && how.out.empty() && !to.one) {
    return fail(kOneResult);
  }
  const std::string head = to.format == grade_format::csv
                               ? csv_head(to.feedback.has_value())
                           : to.format == grade_format::sheet ? sheet_head()
                                                              : "";
  if (const int status = show(head); status != 0) {
    return status;
  }
  std::size_t passed = 0;
  // What an answer with no variant to grade it by is measured against.
  const assignment none{};
  for (const std::string& path : paths) {
    std::string answer;
    std::string why(kNoAnswer);
    if (variants) {
      const std::string name = std::filesystem::path(path).filename().string();
      const std::string variant = name.substr(0, name.find('.')) + ".txt";
      std::string errs;
      task.reset();
      if (!read_whole(how.input + "/" + variant, text, most)) {
        why = "no variant " + variant + " in the assignments' folder";
      } else if (task = assignment_of(text, errs); !task) {
        why = "its variant " + variant + " has slips";
      }
    }
    const graded g = task && read_whole(path, answer, most)
                         ? grade(*task, path, answer, weights)
                         : unreadable(task ? *task : none, path, why, weights);
    passed += g.passed() ? 1U : 0U;
    if (const int status =
            put_graded(to, g, task ? *task : none, answer, weights);
        status != 0) {
      return status;
    }
  }
  // A summary nobody can read must not pass for a clean run either.
  std::array<char, 128> summary{};
  std::snprintf(
      summary.data(), summary.size(), paths.size() == 1 ? kGradedOne : kGraded,
      std::to_string(paths.size()).c_str(), std::to_string(passed).c_str());
  if (!put(summary.data(), stderr)) {
    return 1;
  }
  return passed == paths.size() ? 0 : kLossyStatus;
}

// `lossless --generate SPEC OUTDIR`: the exercises the spec asks for, each
// as NAME.txt, NAME.answer.txt and NAME.json (and NAME.instance.txt when
// asked) in OUTDIR, which is made if it is missing; each file written whole
// or not at all. Status 0, or 1 with one line on standard error.
int generate_run(const invocation& how, std::size_t most) {
  std::string text;
  if (!read_whole(how.input, text, most)) {
    return fail(kNoSpec);
  }
  const auto spec = spec_of(text);
  if (const auto* wrong = std::get_if<spec_error>(&spec)) {
    return fail(("ERROR: " + wrong->message + "\n").c_str());
  }
  const auto made = generated(*std::get_if<exercise_spec>(&spec));
  if (const auto* wrong = std::get_if<spec_error>(&made)) {
    return fail(("ERROR: " + wrong->message + "\n").c_str());
  }
  std::error_code ec;
  std::filesystem::create_directories(how.report, ec);
  if (ec || !std::filesystem::is_directory(how.report, ec)) {
    return fail(kNoFolder);
  }
  for (const exercise& x : *std::get_if<std::vector<exercise>>(&made)) {
    const std::string at = how.report + "/" + x.name;
    for (const auto& [suffix, bytes] :
         {std::pair<const char*, const std::string*>{".txt", &x.assignment},
          {".answer.txt", &x.answer},
          {".json", &x.facts},
          {".instance.txt", &x.instance}}) {
      if (bytes->empty()) {
        continue;
      }
      if (const int status = write(at + suffix, *bytes, ""); status != 0) {
        return status;
      }
    }
  }
  return 0;
}

int run(const invocation& how, std::size_t most) {
  // The whole input is read, decided and explained before the report is
  // opened, so that a failed read, or memory running out on the way, leaves
  // an existing report as it was.
  std::string text;
  if (const int status = load(how.input, how.report, text, most); status != 0) {
    return status;
  }
  model problem = read(text, how.mvd);
  const std::vector<warning> found = diagnose(text, problem);
  // Warnings nobody can read must not pass for a clean run.
  if (!put(rendered(found), stderr)) {
    return 1;
  }
  // Strict: the warnings are the errors, and the report is not opened.
  if (how.strict && !found.empty()) {
    if (found.size() == 1) {
      return fail(kProblem);
    }
    std::fprintf(stderr, kProblems, std::to_string(found.size()).c_str());
    return fail("");
  }
  // Multivalued and join dependencies need their own chase; without them
  // the fast chase decides.
  bool verdict = false;
  if (!problem.adds_rows()) {
    verdict = decide(problem);
  } else {
    // Acyclic components are decided by their join tree, with no budget.
    const mvd_verdict decided = decide_mvd(problem);
    if (decided == mvd_verdict::over_budget) {
      return fail(problem.joins.empty() ? kMvdBudget : kJoinBudget);
    }
    verdict = decided == mvd_verdict::lossless;
  }
  // The report: each line read followed by a newline (so the input and one
  // newline), then a newline unless the last line was empty, then the verdict.
  const std::string tail = report_tail(
      problem.lastempty, verdict, how.utf8 ? accent::utf8 : accent::latin1);
  // The explanation is worked out before the report is written too; only
  // its text is made after, a section at a time as it is written.
  std::optional<explanation> e;
  if (how.explain || how.json) {
    // The model is needed no more: the explanation keeps it, not a copy.
    e = explained(std::move(problem));
    e->warnings = found;
  }
  // Without REPORT (`--json INPUT`) standard output holds the explanation
  // alone, and no report is written.
  if (!how.report.empty()) {
    if (const int status = write(how.report, text, tail); status != 0) {
      return status;
    }
  }
  // Only a run that wrote its verdict explains it.
  if (e) {
    if (const int status = explain(*e, how.json, how.report == kStream);
        status != 0) {
      return status;
    }
  }
  return how.status && !verdict ? kLossyStatus : 0;
}

}  // namespace

int main(int argc, char** argv) {
  settle_streams();
  // The program's name and an unknown option are shown as names are: a
  // control byte in them must not act on the terminal.
  const std::string program =
      escaped(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  // Running out of memory anywhere, be it on an endless input, ends the run
  // like any other error; the report is opened only once nothing more is
  // allocated.
  try {
    const invocation how = parse(argc, argv);
    switch (how.what) {
      case command::help:
        return show(help(program));
      case command::version:
        return show(version());
      case command::usage:
        fail(kBadArgs);
        put(usage(program), stdout);
        return 1;
      case command::unknown:
        put(std::string(kUnknownHead) + escaped(how.unknown) +
                std::string(kUnknownTail),
            stderr);
        put(usage(program), stdout);
        return 1;
      case command::misuse:
        return fail(how.problem.c_str());
      case command::run:
        break;
    }
    std::optional<std::size_t> most = kMaxInput;
    if (!how.max_input.empty()) {
      most = size_of(how.max_input);
    }
    if (!most) {
      return fail(kBadSize);
    }
    return how.grade      ? grade_run(how, *most)
           : how.generate ? generate_run(how, *most)
                          : run(how, *most);
  } catch (const std::bad_alloc&) {
    return fail(kNoMemory);
  }
}
