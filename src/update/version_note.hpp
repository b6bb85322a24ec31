#pragma once
// The program's version as an ELF note: the updater reads it from a
// downloaded program before that program takes the place of the running
// one, since the signature vouches for the file and not for the version the
// feed claims for it. Header only, so every program can carry one.

#include <cstddef>
#include <cstdint>

namespace quarn {

// The note's owner name and type, as readelf -n shows them; it lies in the
// section ".note.quarn.version".
inline constexpr char kVersionNoteOwner[] = "Quarn";
inline constexpr std::uint32_t kVersionNoteType = 1;  // NT_VERSION

// An ELF note: three 4-byte words, then the owner name and the version
// text, each padded to 4 bytes.
template <std::size_t N>
struct alignas(4) VersionNote {
  std::uint32_t name_size = sizeof kVersionNoteOwner;
  std::uint32_t desc_size = N - 1;
  std::uint32_t type = kVersionNoteType;
  char name[(sizeof kVersionNoteOwner + 3) / 4 * 4] = {};
  char desc[(N - 1 + 3) / 4 * 4] = {};
};

template <std::size_t N>
constexpr VersionNote<N> make_version_note(const char (&version)[N]) {
  VersionNote<N> note;
  for (std::size_t i = 0; i < sizeof kVersionNoteOwner; ++i) note.name[i] = kVersionNoteOwner[i];
  for (std::size_t i = 0; i + 1 < N; ++i) note.desc[i] = version[i];
  return note;
}

}  // namespace quarn

// Placed once in a program's entry source, with its version text. The
// assembler gives a ".note" section the note type, and the linker keeps it
// (`used`) in the program's note segment.
#define QUARN_VERSION_NOTE(version)                                                             \
  [[gnu::section(".note.quarn.version"), gnu::used]] static constexpr auto quarn_version_note = \
      ::quarn::make_version_note(version)
