#pragma once
// The running program's own file, replaced in place by a new version, and
// the process replaced by that new program.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

// The real file the running program was started from, every link resolved.
Result<std::filesystem::path> running_program_file();

// A temporary file beside a program that takes the program's place in one
// rename. It is created at once, so a folder that can't be written shows
// before anything is fetched; it is removed again unless the replacement
// went through.
class ProgramReplacement {
 public:
  // None when the folder can't be written to (no permission, a read-only
  // file system); other failures are Io errors.
  static Result<std::optional<ProgramReplacement>> create_beside(
      const std::filesystem::path& program);
  ProgramReplacement(ProgramReplacement&& o) noexcept;
  ProgramReplacement& operator=(ProgramReplacement&&) = delete;
  ProgramReplacement(const ProgramReplacement&) = delete;
  ~ProgramReplacement();

  const std::filesystem::path& temporary() const { return temporary_; }

  // Copies `source` into the temporary with the program's permission bits,
  // flushes it, renames it over the program and flushes the folder. Until
  // that rename the program is untouched; a failure leaves it byte for byte
  // and takes the temporary away. Blocks on the disk.
  Status replace_with(const std::filesystem::path& source);

 private:
  ProgramReplacement(std::filesystem::path program, std::filesystem::path temporary, int fd)
      : program_(std::move(program)), temporary_(std::move(temporary)), fd_(fd) {}
  void discard();
  std::filesystem::path program_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool done_ = false;
};

// Replaces this process with `program`, started with `args` after its own
// path, with no signal blocked and no descriptor but the standard three
// open. Call it from the main thread. Returns only when the exec failed,
// with why.
Error exec_program(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace quarn
