/*
 * Finds the client jar written last, and hands out the paths of its six panorama images in the
 * cache. panorama_faces picks the version, derives the six paths from its name and looks whether
 * they all exist. Only if one is missing does it open the jar, and then each face is read into
 * memory under a size cap and written before the next is read.
 */
#include "system/panorama.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "archive/zip_reader.hpp"
#include "platform/archive_files.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr int kFaces = 6;

struct Candidate {
  std::string name;
  std::int64_t modified_ns = 0;
  fs::path jar;
};

// Shared by both ways of finding nothing: a versions folder that can't be listed, and one without
// a matching jar.
Error no_version() {
  return Error::msg("NO_VERSION");
}

std::string face_entry(int i) {
  return fmt::format("assets/minecraft/textures/gui/title/background/panorama_{}.png", i);
}

Result<Candidate> newest_version(const fs::path& game_dir) {
  const fs::path versions = game_dir / "versions";
  auto entries = list_dir_below(versions, {});
  if (!entries) return fail(no_version());
  std::vector<Candidate> found;
  for (const DirEntry& e : *entries) {
    std::string name = lossy_utf8(e.name);
    // The jar must bear its folder's name: versions/1.21/1.21.jar counts, versions/1.21/other.jar
    // doesn't. The path is built before `name` is moved into the candidate below.
    fs::path jar = versions / e.name / (name + ".jar");
    auto info = file_info(jar);
    if (!info) continue;
    found.push_back({std::move(name), info->modified_ns, std::move(jar)});
  }
  // max_element keeps the first of equals, so ties go by the listing's order.
  auto newest = std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.modified_ns < b.modified_ns;
  });
  if (newest == found.end()) return fail(no_version());
  return std::move(*newest);
}

Error face_too_large(std::string_view entry) {
  return Error::zip(fmt::format("{} is larger than {} MiB", entry, kPanoramaFaceCap >> 20));
}

// The cap holds against the directory's word before anything is inflated,
// and against the bytes themselves, which may say otherwise.
Result<std::string> read_face(const ZipReader& jar, std::uint64_t index, std::string_view entry) {
  auto stated = jar.stated_size(index);
  if (stated && *stated > kPanoramaFaceCap) return fail(face_too_large(entry));
  std::string bytes;
  bool over = false;
  auto streamed = jar.stream_at(index, [&](std::string_view slice) -> Status {
    // `bytes` never grows past the cap, so the subtraction can't wrap. With 33,554,000 of the
    // 33,554,432 bytes held, 432 are left and a slice of 433 is refused before it is appended.
    if (slice.size() > kPanoramaFaceCap - bytes.size()) {
      over = true;
      return fail(face_too_large(entry));
    }
    bytes.append(slice);
    return ok();
  });
  // Must come before the check of `streamed`: the refusal also ends the stream with an error,
  // which the branch below would turn into an Io error.
  if (over) return fail(face_too_large(entry));
  if (!streamed) {
    const Error& e = streamed.error();
    return fail(e.is(ErrorKind::Io) ? e : Error::io(e.detail()));
  }
  return bytes;
}

// `faces` must hold kFaces paths in face order, as the index picks both the jar entry and its
// target.
Status extract_faces(const fs::path& jar_path, const std::vector<fs::path>& faces) {
  auto jar = TRY(open_archive(jar_path));
  for (int i = 0; i < kFaces; ++i) {
    const std::string entry = face_entry(i);
    auto index = jar.find(entry);
    if (!index) return fail(Error::msg("NO_PANORAMA"));
    auto bytes = TRY(read_face(jar, *index, entry));
    TRY(write_atomic(faces[static_cast<std::size_t>(i)], bytes, Durability::Cache));
  }
  return ok();
}

}  // namespace

Result<std::vector<fs::path>> panorama_faces(const fs::path& game_dir, const fs::path& cache_dir) {
  auto version = TRY(newest_version(game_dir));
  const fs::path folder = cache_dir / "panorama" / version.name;
  std::vector<fs::path> faces;
  for (int i = 0; i < kFaces; ++i) faces.push_back(folder / fmt::format("panorama_{}.png", i));
  const bool cached = std::all_of(faces.begin(), faces.end(),
                                  [](const fs::path& f) { return file_info(f).has_value(); });
  if (!cached) TRY(extract_faces(version.jar, faces));
  return faces;
}

}  // namespace quarn
