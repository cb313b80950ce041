// lossless [--explain | --json] INPUT REPORT: echoes INPUT into REPORT and
// ends the report with the verdict of the tableau test, "veszteségmentes"
// (lossless) or "nem veszteségmentes" (not lossless). Status 0 after a
// verdict, 1 on error. With --explain, once the report is written, the chase
// and the reason for the verdict are printed on standard output; with --json,
// the same explanation as JSON.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "input.h"
#include "json.h"
#include "report.h"
#include "tableau.h"

namespace {

// Every console text of the tool.
constexpr const char* kBadArgs = "ERROR: invalid number of parameters\n";
constexpr const char* kNoInput = "ERROR: can not open input file\n";
constexpr const char* kNoOutput = "ERROR: can not open output file\n";
constexpr const char* kSameFile = "ERROR: input and output are the same file\n";
constexpr const char* kReadFail = "ERROR: can not read input file\n";
constexpr const char* kWriteFail = "ERROR: can not write output file\n";
constexpr const char* kUsage = "example:\n\t%s input.txt output.txt\n";
constexpr std::string_view kExplain = "--explain";
constexpr std::string_view kJson = "--json";
constexpr std::string_view kOutsideHead = "WARNING: dependency attribute \"";
constexpr std::string_view kOutsideTail = "\" is in no component\n";

struct closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file = std::unique_ptr<std::FILE, closer>;

int fail(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  return 1;
}

// Reads the whole stream; false when a read fails other than at end of file.
bool slurp(std::FILE* in, std::string& text) {
  std::vector<char> buf(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
    text.append(buf.data(), got);
  }
  return std::ferror(in) == 0;
}

bool same_file(const char* a, const char* b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

int main(int argc, char** argv) {
  // The option comes first and only with both paths; `lossless --explain X`
  // is a wrong count, not an input named "--explain".
  const bool as_text = argc > 1 && argv[1] == kExplain;
  const bool as_json = argc > 1 && argv[1] == kJson;
  const bool explaining = as_text || as_json;
  if (argc != (explaining ? 4 : 3)) {
    std::fputs(kBadArgs, stderr);
    std::fflush(stderr);
    std::printf(kUsage, argc > 0 && argv[0] != nullptr ? argv[0] : "");
    std::fflush(stdout);
    return 1;
  }
  const char* const input = argv[argc - 2];
  const char* const report = argv[argc - 1];
  const file in(std::fopen(input, "r"));
  if (!in) {
    return fail(kNoInput);
  }
  // Opening the report would truncate the input before it is read.
  if (same_file(input, report)) {
    return fail(kSameFile);
  }
  // The whole input is read before the report is opened, so that a failed
  // read leaves an existing report as it was.
  std::string text;
  // A regular file's size is known: one allocation instead of a copy per
  // doubling. Anything else (a pipe, a device) simply grows as it is read.
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(input, ec); !ec) {
    text.reserve(static_cast<std::size_t>(size));
  }
  if (!slurp(in.get(), text)) {
    return fail(kReadFail);
  }
  file out(std::fopen(report, "w"));
  if (!out) {
    return fail(kNoOutput);
  }

  const model problem = read(text);
  for (const column c : problem.outside) {
    // Written whole: a name may hold any byte, NUL included.
    const std::string warning = std::string(kOutsideHead) + problem.names[c] +
                                std::string(kOutsideTail);
    std::fwrite(warning.data(), 1, warning.size(), stderr);
  }
  const bool verdict = decide(problem);

  // The report: each line read followed by a newline (so the input and one
  // newline), then a newline unless the last line was empty, then the verdict.
  const std::string tail = report_tail(problem.lastempty, verdict);
  std::fwrite(text.data(), 1, text.size(), out.get());
  std::fwrite(tail.data(), 1, tail.size(), out.get());
  const bool written = std::fflush(out.get()) == 0 && !std::ferror(out.get());
  if (std::fclose(out.release()) != 0 || !written) {
    return fail(kWriteFail);
  }
  // Only a run that wrote its verdict explains it.
  if (explaining) {
    const explanation e = explained(problem);
    const std::string shown = as_text ? text_of(e) : json_of(e);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}
