// Test helpers for end-to-end tests: run the built program as a user would,
// in a scratch folder of its own, and capture its console text and status.
#ifndef LOSSLESS_TESTS_RUN_H_
#define LOSSLESS_TESTS_RUN_H_

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct outcome {
  int status = -1;  // exit status, or -1 when the program did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The names in `dir`, sorted.
inline std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// What the program runs with beyond its arguments. By default it inherits the
// test's standard input, and standard output goes to a file.
struct setting {
  std::optional<std::string> feed;  // bytes piped into standard input
  fs::path from;                    // or a file as standard input (in `dir`)
  bool pipe_out = false;            // standard output through a pipe
  fs::path to;        // or appended to a file (in `dir`), as `>>` does
  rlim_t memory = 0;  // its address space limit, 0 for none
};

namespace detail {

// Feeds `feed` into `in` and reads `out` until the child closes it; either end
// may be -1. A child that stops reading ends the feeding, not the test.
inline std::string pump(int in, const std::string& feed, int out) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::string got;
  std::size_t fed = 0;
  if (in >= 0 && feed.empty()) {
    close(in);
    in = -1;
  }
  while (in >= 0 || out >= 0) {
    pollfd fds[2] = {{in, POLLOUT, 0}, {out, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      break;
    }
    if (in >= 0 && fds[0].revents != 0) {
      const ssize_t n = write(in, feed.data() + fed, feed.size() - fed);
      fed += n > 0 ? static_cast<std::size_t>(n) : 0;
      if (n <= 0 || fed == feed.size()) {
        close(in);
        in = -1;
      }
    }
    if (out >= 0 && fds[1].revents != 0) {
      char buf[1 << 16];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) {
        close(out);
        out = -1;
      } else {
        got.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  sigaction(SIGPIPE, &old, nullptr);
  return got;
}

}  // namespace detail

// Runs `argv` (argv[0] is passed as given; the program is `bin`) with `dir`
// as the working folder; console output is captured through files outside it
// (or standard output through a pipe, as `how` says).
inline outcome run(const std::string& bin, const std::vector<std::string>& argv,
                   const fs::path& dir, const setting& how = {}) {
  const fs::path out = dir.parent_path() / (dir.filename().string() + ".out");
  const fs::path err = dir.parent_path() / (dir.filename().string() + ".err");
  int feed[2] = {-1, -1};
  int drain[2] = {-1, -1};
  if ((how.feed && pipe(feed) != 0) || (how.pipe_out && pipe(drain) != 0)) {
    return {};
  }
  // execv takes the arguments as writable strings: copies of them, made
  // before the fork, so that the child allocates nothing.
  std::vector<std::string> own(argv.begin(), argv.end());
  std::vector<char*> args;
  args.reserve(own.size() + 1);
  for (std::string& a : own) {
    args.push_back(a.data());
  }
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (e < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    const int o = how.pipe_out ? drain[1]
                  : how.to.empty()
                      ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                      : open(how.to.c_str(), O_WRONLY | O_APPEND);
    if (o < 0 || dup2(o, 1) < 0) {
      _exit(127);
    }
    const int i = how.feed           ? feed[0]
                  : how.from.empty() ? -1
                                     : open(how.from.c_str(), O_RDONLY);
    if ((how.feed || !how.from.empty()) && (i < 0 || dup2(i, 0) < 0)) {
      _exit(127);
    }
    for (const int fd : {feed[0], feed[1], drain[0], drain[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    const rlimit limit = {how.memory, how.memory};
    if (how.memory != 0 && setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(127);
    }
    execv(bin.c_str(), args.data());
    _exit(127);
  }
  for (const int fd : {feed[0], drain[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  outcome r;
  const std::string piped =
      detail::pump(feed[1], how.feed.value_or(""), drain[0]);
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  }
  r.out = how.pipe_out ? piped : how.to.empty() ? slurp(out) : "";
  r.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A fresh scratch folder, removed with everything in it at the end. A test
// cannot go on without its folder, so failing to make one stops the process
// with the reason.
struct scratch {
  fs::path dir;
  scratch() {
    std::string tmpl = (fs::temp_directory_path() / "lossless-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror(("cannot make the scratch folder " + tmpl).c_str());
      std::abort();
    }
    dir = tmpl;
  }
  ~scratch() {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
};

// The grading fixture (tests/data/grading) copied into the scratch folder
// `s`, and its answers' paths as the golden files name them, in order, then
// one path that is no file.
inline std::vector<std::string> grading_fixture(const scratch& s) {
  fs::copy(fs::path(LOSSLESS_DATA) / "grading", s.dir,
           fs::copy_options::recursive);
  std::vector<std::string> answers;
  for (const auto& e : fs::directory_iterator(s.dir / "answers")) {
    answers.push_back("answers/" + e.path().filename().string());
  }
  std::sort(answers.begin(), answers.end());
  answers.emplace_back("answers/absent.txt");
  return answers;
}

#endif  // LOSSLESS_TESTS_RUN_H_
