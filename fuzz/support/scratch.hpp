#pragma once
// A private folder for targets whose readers take a path: made once per
// process under $TMPDIR (else /dev/shm, else /tmp), removed at exit.

#include <filesystem>
#include <string_view>

namespace quarn::fuzz {

const std::filesystem::path& scratch_dir();
// `bytes` written as scratch_dir()/name (replacing it); aborts when it can't be.
std::filesystem::path scratch_file(std::string_view name, std::string_view bytes);
// True when `path`, made lexically normal, is `folder` or lies below it.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace quarn::fuzz
