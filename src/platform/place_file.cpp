#include "platform/place_file.hpp"

#include <fmt/format.h>

#include "platform/temporaries.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

Result<bool> anything_at(const fs::path& p, Links links) {
  std::error_code ec;
  auto st = links == Links::Follow ? fs::status(p, ec) : fs::symlink_status(p, ec);
  if (st.type() == fs::file_type::not_found) return false;
  if (ec) return fail(Error(ec));
  return true;
}

Status place_new_file(const fs::path& dest, const std::function<Status(FileHandle& out)>& fill) {
  std::error_code ec;
  fs::create_directories(dest.parent_path(), ec);
  if (ec) return fail(Error(ec));
  const LiveTemporary live(dest);
  const fs::path& tmp = live.path();
  auto out = TRY(create_new_file(tmp));
  Status filled = fill(out);
  if (Status closed = out.close(); !closed && filled) filled = closed;
  if (filled) {
    fs::rename(tmp, dest, ec);
    if (ec) filled = fail(Error(ec));
  }
  if (!filled) fs::remove(tmp, ec);
  return filled;
}

Status place_copy(const fs::path& source, const fs::path& dest) {
  // A FIFO (or a device) picked as the source must not hold the caller until
  // something writes to it, and a link could lead anywhere: opened without
  // waiting and without following a link, anything but a regular file is
  // refused here.
  auto in = open_regular(source, Links::NoFollow);
  if (!in && in.error().detail() == "not a regular file")
    return fail(Error::io(fmt::format("{} is not a regular file", path_text(source))));
  if (!in) return fail(std::move(in.error()));
  return place_new_file(dest, [&in](FileHandle& out) -> Status {
    char buf[1 << 16];
    for (;;) {
      auto n = TRY(in->read(buf, sizeof buf));
      if (n == 0) return ok();
      TRY(out.write_all(std::string_view(buf, n)));
    }
  });
}

}  // namespace quarn
