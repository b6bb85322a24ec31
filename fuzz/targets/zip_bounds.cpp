// An archive from outside, as every reader of one opens it: no entry yields
// a byte past the size its headers state, entries that share bytes are
// refused on open, and the room check of a pack's overrides adds up what
// the entries state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/zip_reader.hpp"
#include "modpack/overrides.hpp"
#include "platform/archive_files.hpp"
#include "support/record_checks.hpp"
#include "support/scratch.hpp"

namespace {

using namespace quarn;

// Enough to read every seed whole, small enough to keep a run quick.
constexpr std::uint64_t kCap = std::uint64_t{4} << 20;

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  const auto file = fuzz::scratch_file("archive.zip", fuzz::as_text(data, size));
  auto zip = open_archive(file);
  if (!zip) return 0;
  std::uint64_t stated_total = 0;
  for (std::uint64_t i = 0; i < zip->count(); ++i) {
    const auto stated = zip->stated_size(i);
    if (stated) stated_total += *stated > kCap ? kCap : *stated;
    std::uint64_t streamed = 0;
    auto read = zip->stream_at(
        i,
        [&](std::string_view slice) -> Status {
          streamed += slice.size();
          return ok();
        },
        kCap);
    if (stated) fuzz::expect(streamed <= *stated, "an entry yielded more than it states");
    (void)read;
    if (auto whole = zip->read_at(i, kCap)) {
      fuzz::expect(!stated || whole->size() <= *stated, "an entry read whole past its size");
      fuzz::expect(whole->size() <= kCap, "an entry read past the cap");
    }
  }
  (void)check_overrides_fit(*zip, stated_total);
  return 0;
}
