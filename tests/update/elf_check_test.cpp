/*
 * Checks that an update is taken only if it is a 64-bit x86 ELF program, and that the version it
 * carries can be read. The refused programs are copies of the test's own first 64 KiB with one
 * header field changed, or cut short.
 */
#include "update/elf_check.hpp"

#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "support/minisign_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(ElfCheck, TakesOnlyAWhole64BitX86Program) {
  testing::TempDir dir;
  // The start of this test's own program: its headers all lie there.
  auto program = open_regular("/proc/self/exe");
  ASSERT_TRUE(program);
  const std::string self = *read_up_to(*program, 1 << 16);
  // Each copy differs in one field, so its refusal has one cause. The machine number takes two
  // bytes, low one first: 183, then 0.
  std::string thirty_two = self;
  thirty_two[4] = 1;  // ELFCLASS32
  std::string arm = self;
  arm[18] = static_cast<char>(183);  // EM_AARCH64
  arm[19] = 0;
  std::string object = self;
  object[16] = 1;  // ET_REL
  struct Case {
    const char* name;
    std::string bytes;
    bool program;
  };
  // The ELF header is 64 bytes long: 40 ends inside it, and 100 ends before a 56-byte program
  // header after it would, at 120.
  const Case cases[] = {
      {"this test", self, true},
      {"32-bit", thirty_two, false},
      {"arm64", arm, false},
      {"relocatable", object, false},
      {"script", "#!/bin/sh\necho hello\n", false},
      {"cut in the header", self.substr(0, 40), false},
      {"cut before its program headers", self.substr(0, 100), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    testing::write_text(file, c.bytes);
    auto checked = check_x86_64_program(file);
    EXPECT_EQ(bool(checked), c.program);
    if (!checked) {
      EXPECT_EQ(checked.error().display(), "The update isn't a Linux x86-64 program.");
    }
  }
}

TEST(ElfCheck, ReadsTheVersionAProgramCarries) {
  testing::TempDir dir;
  testing::write_text(dir / "script", "#!/bin/sh\necho 0.2.0\n");
  // Tells a file that can't be read from one that was read but carries no version, like the
  // script, whose text 0.2.0 doesn't count.
  auto version = [](const fs::path& file) {
    auto v = program_version(file);
    return v ? v->value_or("none") : "unreadable";
  };
  EXPECT_EQ(version(testing::update_probe_program()), "0.2.0");
  EXPECT_EQ(version("/proc/self/exe"), "none");
  EXPECT_EQ(version(dir / "script"), "none");
  EXPECT_EQ(version(dir / "missing"), "unreadable");
}

}  // namespace
}  // namespace quarn
