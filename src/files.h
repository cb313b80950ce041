// The program's files and standard streams, for the driver (not in the library
// or the page; the tests call the writer directly): a report is written whole
// or not at all (doc/design.md, "Writing the report").
#ifndef LOSSLESS_FILES_H_
#define LOSSLESS_FILES_H_

#include <string>
#include <string_view>

// How writing the report went.
enum class written {
  ok,
  not_opened,  // the report could not be created or opened
  failed,      // a write failed: nothing of it is left, the old file is kept
};

// How `write_report` goes about its temporary file. The program takes the
// defaults; the tests set them to reach the named temporary file on a file
// system that has unnamed ones, and to act at the moment before the rename.
struct write_options {
  bool unnamed = true;  // false: a hidden name from the start, no O_TMPFILE
  // Called with the temporary file's name, complete and about to be renamed
  // over the report, when given.
  void (*before_rename)(const std::string& temp) = nullptr;
};

// Writes `head` and then `tail` as the report `path`. A regular file, or a
// new one, is replaced whole as described above and keeps the old file's
// permissions (a new file gets those of the umask). A special file (a
// terminal, a pipe, /dev/full), a file with other hard links, or a report in
// a folder where no new file may be made but whose file may be written, is
// written in place.
[[nodiscard]] written write_report(const std::string& path,
                                   std::string_view head, std::string_view tail,
                                   const write_options& how = {});

// Writes all of `bytes` to descriptor `fd`, going on after short writes and
// interruptions; false when a write fails.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens takes a standard stream's number; and makes
// a file size limit an ordinary write error (EFBIG) instead of a signal that
// ends the process without a word.
void settle_streams();

#endif  // LOSSLESS_FILES_H_
