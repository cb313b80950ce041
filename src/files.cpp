#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// The name of a named temporary report while it exists, for the signal
// handler to remove: a fixed buffer, since a handler may not allocate.
char g_temp_name[4096];
std::atomic<bool> g_temp_live{false};

extern "C" void remove_temp_and_die(int sig) {
  if (g_temp_live.load()) {
    unlink(g_temp_name);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Catches the signals that end a run politely, so that a named temporary
// report goes with it.
void guard_temp(const std::string& name) {
  if (name.size() >= sizeof g_temp_name) {
    return;  // too long to remember; O_TMPFILE covers most systems anyway
  }
  std::memcpy(g_temp_name, name.c_str(), name.size() + 1);
  g_temp_live.store(true);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(sig, remove_temp_and_die);
  }
}

void unguard_temp() {
  g_temp_live.store(false);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(sig, SIG_DFL);
  }
}

// The folder a path names a file in, "." for a bare file name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside `target` that no file has yet: a dot, the report's name and a
// random suffix, so that a listing shows whose it is.
std::string temp_name(const std::string& target) {
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<std::uint64_t>(getpid()));
  const std::size_t slash = target.rfind('/');
  const std::string base =
      slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string at =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx",
                static_cast<unsigned long long>(random()));
  return at + "." + base + suffix;
}

// A written report: the open file and, when it has one, its temporary name.
struct temp_file {
  int fd = -1;
  std::string name;  // empty for an unnamed (O_TMPFILE) file
};

// Gives the unnamed file `fd` the name `name`, through its /proc entry.
bool link_unnamed(int fd, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(),
                AT_SYMLINK_FOLLOW) == 0;
}

// Opens a temporary file in the folder of `target`, unnamed (when `unnamed`)
// where the system can give it a name later, with mode `mode` (before the
// umask).
temp_file open_temp(const std::string& target, mode_t mode, bool unnamed) {
  temp_file t;
#ifdef O_TMPFILE
  if (unnamed && access("/proc/self/fd", X_OK) == 0) {
    t.fd =
        open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      return t;
    }
    // Only a file system without unnamed files falls back to a name; any
    // other failure (no folder, no right to write in it) would recur.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return t;
    }
  }
#endif
  for (int tries = 0; tries < 100; ++tries) {
    t.name = temp_name(target);
    t.fd = open(t.name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      guard_temp(t.name);
      return t;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  t.name.clear();
  return t;
}

// Drops a temporary file that is not to become the report.
void discard(temp_file& t) {
  if (t.fd >= 0) {
    close(t.fd);
    t.fd = -1;
  }
  if (!t.name.empty()) {
    unlink(t.name.c_str());
    unguard_temp();
  }
}

// Puts the complete temporary file `t` in the place of `target`.
bool install(temp_file& t, const std::string& target,
             const write_options& how) {
  std::string name = t.name;
  if (name.empty()) {
    // An unnamed file gets a hidden name first: link cannot replace a file,
    // rename can, and does so in one step.
    for (int tries = 0; tries < 100 && name.empty(); ++tries) {
      name = temp_name(target);
      if (!link_unnamed(t.fd, name)) {
        if (errno != EEXIST) {
          return false;
        }
        name.clear();
      }
    }
    if (name.empty()) {
      return false;
    }
    t.name = name;
    guard_temp(name);
  }
  const bool closed = close(t.fd) == 0;
  t.fd = -1;
  if (how.before_rename != nullptr) {
    how.before_rename(name);
  }
  if (!closed || std::rename(name.c_str(), target.c_str()) != 0) {
    return false;
  }
  unguard_temp();
  t.name.clear();
  return true;
}

// Writes the report in place, as a special file or a linked one is.
written in_place(const std::string& path, std::string_view head,
                 std::string_view tail) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return written::not_opened;
  }
  const bool ok = write_all(fd, head) && write_all(fd, tail);
  return close(fd) == 0 && ok ? written::ok : written::failed;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

written write_report(const std::string& path, std::string_view head,
                     std::string_view tail, const write_options& how) {
  // A symbolic link stays a link: its target is what is replaced.
  std::string target = path;
  if (struct stat l{}; lstat(path.c_str(), &l) == 0 && S_ISLNK(l.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      return in_place(path, head, tail);  // a dangling link: make its target
    }
    target = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    return written::not_opened;
  }
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1)) {
    return in_place(target, head, tail);
  }
  if (exists && access(target.c_str(), W_OK) != 0) {
    return written::not_opened;  // as opening it for writing would say
  }
  temp_file t =
      open_temp(target, exists ? (old.st_mode & 07777) : 0666, how.unnamed);
  if (t.fd < 0) {
    // No new file may be made in the folder, but the report itself may be
    // written: do so, as the report was always written.
    const bool barred = errno == EACCES || errno == EPERM || errno == EROFS;
    return exists && barred ? in_place(target, head, tail)
                            : written::not_opened;
  }
  if (exists) {
    // The umask applied at creation; the old report's mode and owner are
    // kept as far as this user may.
    if (fchown(t.fd, old.st_uid, old.st_gid) != 0) {
      // Another user's report becomes this user's, as overwriting it in a
      // folder this user may write to would allow anyway.
    }
    if (fchmod(t.fd, old.st_mode & 07777) != 0) {
      // The mode is then the umask's, as for a new report.
    }
  }
  if (!write_all(t.fd, head) || !write_all(t.fd, tail) ||
      !install(t, target, how)) {
    discard(t);
    return written::failed;
  }
  return written::ok;
}

void settle_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // open takes the lowest free number, which is this one.
      if (open("/dev/null", O_RDWR) < 0) {
        std::_Exit(1);
      }
    }
  }
  std::signal(SIGXFSZ, SIG_IGN);
}
