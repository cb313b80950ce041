// End-to-end, under faults: a file size limit, a kill while the report is
// being written, a full file system, outputs that refuse every byte, closed
// standard streams. Whatever happens, an old report is either kept whole or
// replaced whole, no temporary file is left beside it, and a failure says so
// with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;

constexpr const char* kInput = "P,Q\nP,R\nP->Q\n";
constexpr const char* kReport = "P,Q\nP,R\nP->Q\n\nvesztes\xE9gmentes";
constexpr const char* kOld = "an older report\n";

// How the child runs: descriptors to close or point at a file, limits, and a
// signal to send it after a delay.
struct fault {
  std::vector<int> closed;    // descriptors closed before exec
  const char* out = nullptr;  // standard output, when not the capture file
  const char* err = nullptr;  // standard error, likewise
  rlim_t file_size = RLIM_INFINITY;
  int kill_signal = 0;
  std::chrono::milliseconds kill_after{0};
};

struct ended {
  int status = -1;  // exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  std::string out, err;
};

// Runs the program with `args` in `dir` under fault `f`.
ended run_under(const std::vector<std::string>& args, const fs::path& dir,
                const fault& f) {
  const fs::path out = dir.parent_path() / (dir.filename().string() + ".o");
  // The arguments as writable copies, as execv takes them, made before the
  // fork.
  std::vector<std::string> words = {kBin};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  // Standard error through a pipe, which no file size limit cuts short.
  int drain[2] = {-1, -1};
  if (f.err == nullptr && pipe(drain) != 0) {
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int o =
        open(f.out ? f.out : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = f.err ? open(f.err, O_WRONLY) : drain[1];
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    close(o);
    close(e);
    if (drain[0] >= 0) {
      close(drain[0]);
    }
    const rlimit limit = {f.file_size, f.file_size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(127);
    }
    for (const int fd : f.closed) {
      close(fd);
    }
    execv(kBin.c_str(), argv.data());
    _exit(127);
  }
  if (f.kill_signal != 0) {
    std::this_thread::sleep_for(f.kill_after);
    kill(pid, f.kill_signal);
  }
  ended r;
  if (drain[1] >= 0) {
    close(drain[1]);
    char buf[4096];
    for (ssize_t n = 0; (n = read(drain[0], buf, sizeof buf)) > 0;) {
      r.err.append(buf, static_cast<std::size_t>(n));
    }
    close(drain[0]);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  }
  r.out = slurp(out);
  fs::remove(out);
  return r;
}

// A size limit anywhere in the report, the first byte to the last: the old
// report stays whole, no temporary file is left, and the failure is the
// write error, not a silent death by SIGXFSZ. A report that would end just
// after the echoed input must not pass for one with a verdict.
TEST(Faults, AFileSizeLimitKeepsTheOldReport) {
  const std::string report = kReport;
  const std::string input = kInput;
  for (const rlim_t size :
       {rlim_t{0}, rlim_t{1}, rlim_t{input.size()}, rlim_t{input.size() + 1},
        rlim_t{report.size() - 1}}) {
    SCOPED_TRACE("limit " + std::to_string(size));
    const scratch s;
    spill(s.dir / "in.txt", input);
    spill(s.dir / "out.txt", kOld);
    fault f;
    f.file_size = size;
    const ended r = run_under({"in.txt", "out.txt"}, s.dir, f);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: can not write output file\n");
    EXPECT_EQ(slurp(s.dir / "out.txt"), kOld);
    EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"in.txt", "out.txt"}));
  }
  // A new report under the limit: none is made.
  const scratch s;
  spill(s.dir / "in.txt", input);
  fault f;
  f.file_size = 4;
  EXPECT_EQ(run_under({"in.txt", "new.txt"}, s.dir, f).status, 1);
  EXPECT_EQ(listing(s.dir), (std::vector<std::string>{"in.txt"}));
}

// Killed at any moment of a long write, by any signal: the report is the
// old one or the whole new one, never a part, and nothing else is left.
TEST(Faults, AKillWhileWritingLeavesTheOldReportOrTheNewOne) {
  const scratch s;
  std::string input;
  for (int i = 0; i < 2'000'000; ++i) {
    input += "P,Q\nP,R\nP->Q\n";  // 26 MB
  }
  spill(s.dir / "in.txt", input);
  const std::string whole = input + "\nvesztes\xE9gmentes";
  // A run left alone, timed, so that the kills below fall late in a run,
  // when the report is being written, on a fast machine or a slow one.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
  const auto full = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(slurp(s.dir / "out.txt"), whole);
  int old_kept = 0;
  for (const int sig : {SIGKILL, SIGTERM, SIGINT}) {
    for (const int percent : {50, 80, 95}) {
      const auto after = full * percent / 100;
      SCOPED_TRACE("signal " + std::to_string(sig) + " after " +
                   std::to_string(after.count()) + " ms");
      spill(s.dir / "out.txt", kOld);
      fault f;
      f.kill_signal = sig;
      f.kill_after = after;
      const ended r = run_under({"in.txt", "out.txt"}, s.dir, f);
      const std::string got = slurp(s.dir / "out.txt");
      // Killed, the report is the old one, or already the whole new one
      // when the kill came after the rename; never a part.
      if (r.signal != 0) {
        old_kept += got == kOld ? 1 : 0;
        EXPECT_TRUE(got == kOld || got == whole) << got.size() << " bytes";
      } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(got == whole) << got.size() << " bytes";
      }
      EXPECT_EQ(listing(s.dir),
                (std::vector<std::string>{"in.txt", "out.txt"}));
    }
  }
  // On a slow machine every run may finish first, on a fast one every run be
  // killed; either way the report was whole. Say which was seen.
  std::cout << "killed before the end: " << old_kept << " of 9\n";
}

// A file system that fills up: the old report stays, and nothing of the new
// one is left taking the space. Needs a small tmpfs, which only root may
// mount.
TEST(Faults, AFullFileSystemKeepsTheOldReport) {
  const scratch s;
  const fs::path small = s.dir / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  constexpr std::size_t kKiB = 1024;
  std::string input;
  while (input.size() < 48 * kKiB) {
    input += "P,Q\nP,R\nP->Q\n";
  }
  spill(s.dir / "in.txt", input);
  spill(small / "out.txt", std::string(20 * kKiB, 'o'));
  const ended r = run_under({"../in.txt", "out.txt"}, small, fault{});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: can not write output file\n");
  EXPECT_EQ(slurp(small / "out.txt"), std::string(20 * kKiB, 'o'));
  EXPECT_EQ(listing(small), (std::vector<std::string>{"out.txt"}));
  umount(small.c_str());
}

// Every output refusing every byte (/dev/full): a message where one can still
// be written, and status 1. The report, when it is a file, is still written.
TEST(Faults, EveryOutputThatFailsIsAnError) {
  struct refusal {
    const char* name;
    std::vector<std::string> args;
    const char* out;  // standard output to /dev/full?
    const char* err;
    int status;
    const char* message;
  };
  const refusal cases[] = {
      {"report",
       {"in.txt", "/dev/full"},
       nullptr,
       nullptr,
       1,
       "ERROR: can not write output file\n"},
      {"report on standard output",
       {"in.txt", "-"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write output file\n"},
      {"explanation",
       {"--explain", "in.txt", "out.txt"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"JSON",
       {"--json", "in.txt", "out.txt"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"help",
       {"--help"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"version",
       {"--version"},
       "/dev/full",
       nullptr,
       1,
       "ERROR: can not write standard output\n"},
      {"warnings", {"warned.txt", "out.txt"}, nullptr, "/dev/full", 1, ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const scratch s;
    spill(s.dir / "in.txt", kInput);
    spill(s.dir / "warned.txt", "P,Q\nP->Z\n");
    fault f;
    f.out = c.out;
    f.err = c.err;
    const ended r = run_under(c.args, s.dir, f);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status);
    if (c.err == nullptr) {
      EXPECT_EQ(r.err, c.message);
    }
  }
}

// A closed standard stream is /dev/null to the program: no file it opens
// takes the stream's number, so a report on standard output is not mistaken
// for the input, and writing to it goes nowhere but is no error.
TEST(Faults, ClosedStandardStreamsAreEmpty) {
  const scratch s;
  spill(s.dir / "in.txt", kInput);
  fault out_closed;
  out_closed.closed = {1};
  ended r = run_under({"in.txt", "-"}, s.dir, out_closed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // Standard input closed: "-" reads nothing, the report of an empty input.
  fault in_closed;
  in_closed.closed = {0};
  r = run_under({"-", "out.txt"}, s.dir, in_closed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), "\nnem vesztes\xE9gmentes");

  // Standard error closed: a warning goes nowhere, the run goes on.
  spill(s.dir / "warned.txt", "P,Q\nP->Z\n");
  fault err_closed;
  err_closed.closed = {2};
  r = run_under({"warned.txt", "out.txt"}, s.dir, err_closed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), "P,Q\nP->Z\n\nvesztes\xE9gmentes");
}

// Replacing the report keeps what the old file was: its permissions, and a
// symbolic link stays a link to the file that gets the report.
TEST(Faults, AReplacedReportKeepsItsModeAndItsLink) {
  const scratch s;
  spill(s.dir / "in.txt", kInput);
  spill(s.dir / "out.txt", kOld);
  fs::permissions(s.dir / "out.txt", fs::perms::owner_read |
                                         fs::perms::owner_write |
                                         fs::perms::group_read);
  EXPECT_EQ(run_under({"in.txt", "out.txt"}, s.dir, fault{}).status, 0);
  EXPECT_EQ(slurp(s.dir / "out.txt"), kReport);
  EXPECT_EQ(
      fs::status(s.dir / "out.txt").permissions(),
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  spill(s.dir / "target.txt", kOld);
  fs::create_symlink("target.txt", s.dir / "link.txt");
  EXPECT_EQ(run_under({"in.txt", "link.txt"}, s.dir, fault{}).status, 0);
  EXPECT_TRUE(fs::is_symlink(s.dir / "link.txt"));
  EXPECT_EQ(slurp(s.dir / "target.txt"), kReport);
}

}  // namespace
