// The machine's facts from made-up /proc, /sys and /etc trees, the
// recommended memory sizes, and system_info through the headless runner.

#include "system/system_info.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "platform/system_facts.hpp"
#include "platform/system_memory.hpp"
#include "state/settings.hpp"
#include "support/invoke_runner.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// A small pci.ids: sub-device lines and the class table must not be read as
// devices.
constexpr const char* kPciIds =
    "# pci.ids\n"
    "10de  NVIDIA Corporation\n"
    "\t1e84  TU104 [GeForce RTX 2070 SUPER]\n"
    "\t2204  GA102 [GeForce RTX 3090]\n"
    "\t\t8086 3e92  Not a device\n"
    "8086  Intel Corporation\n"
    "\t15bc  Ethernet Connection (7) I219-V\n"
    "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
    "C 03  Display controller\n"
    "\t00  VGA compatible controller\n";

// Holds a made-up root folder that a test fills with just the files it wants found. Paths are
// given relative to that root, such as `proc/meminfo`, and the readers under test take the root as
// an argument, so nothing comes from the real machine.
struct Machine {
  TempDir root;

  void file(const std::string& path, const std::string& text) { write_text(root / path, text); }
  // A PCI device as sysfs shows it: a link from the bus to the device.
  void pci(const std::string& address, const std::string& klass, const std::string& vendor,
           const std::string& device) {
    // The three id files live in the real device folder; the bus folder holds only a link to it. A
    // reader therefore has to follow the link to reach `class`, `vendor` and `device`.
    const std::string real = "sys/devices/pci0000:00/" + address;
    file(real + "/class", klass + "\n");
    file(real + "/vendor", vendor + "\n");
    file(real + "/device", device + "\n");
    fs::create_directories(root / "sys/bus/pci/devices");
    // The target is relative to the folder holding the link: from `sys/bus/pci/devices`, three
    // steps up lead to `sys`, then down into `devices/pci0000:00`. An absolute target would point
    // out of the made-up root.
    fs::create_directory_symlink("../../../devices/pci0000:00/" + address,
                                 root / "sys/bus/pci/devices" / address);
  }
  // Processors that share both the package and the core id are threads of one core, so the pair
  // decides how many cores are counted.
  void cpu(int n, const std::string& package, const std::string& core) {
    const std::string topology = "sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/";
    file(topology + "physical_package_id", package + "\n");
    file(topology + "core_id", core + "\n");
  }
};

TEST(SystemFacts, ReadsTheMachineFromItsFiles) {
  Machine m;
  m.file("etc/os-release",
         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
  // Both copies of os-release exist here, and the one in `etc` must win.
  m.file("usr/lib/os-release", "PRETTY_NAME=\"Not this one\"\n");
  // Each processor gets its own model number, 8400 to 8403, so the expected name shows that the
  // first entry is used. The spaces around the name must be trimmed as well.
  std::string cpuinfo;
  for (int n = 0; n < 4; ++n)
    cpuinfo += "processor\t: " + std::to_string(n) + "\nvendor_id\t: GenuineIntel\n" +
               "model name\t:   Intel(R) Core(TM) i5-" + std::to_string(8400 + n) +
               " CPU @ 2.80GHz  \n\n";
  m.file("proc/cpuinfo", cpuinfo);
  // Two cores with two threads each; an offline processor has no topology
  // and the folder's other entries aren't processors.
  m.cpu(0, "0", "0");
  // Processors 0 and 2 share the pair (0, 0), 1 and 3 the pair (0, 1): four threads but two
  // distinct cores.
  m.cpu(1, "0", "1");
  m.cpu(2, "0", "0");
  m.cpu(3, "0", "1");
  fs::create_directories(m.root / "sys/devices/system/cpu/cpu4");
  // This name starts with `cpu` too, but no number follows. Were it taken for a processor, core id
  // 9 would make a third core.
  m.file("sys/devices/system/cpu/cpufreq/topology/core_id", "9\n");
  m.file("proc/meminfo",
         "MemTotal:       16384000 kB\nMemFree:  1 kB\nMemAvailable:    8388608 kB\n");
  // VmPeak comes first with a larger figure, so reading the wrong line would show.
  m.file("proc/self/status", "Name:\tquarn\nVmPeak:\t  999999 kB\nVmRSS:\t  204800 kB\n");

  const SystemFacts f = read_system_facts(m.root.path());
  EXPECT_EQ(f.os, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(f.cpu, "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz");
  EXPECT_EQ(f.threads, 4u);
  EXPECT_EQ(f.cores, 2u);
  // The kB in these files are units of 1024 bytes: 8388608 kB is 8 GiB, and the 204800 kB below
  // are 200 MiB.
  EXPECT_EQ(f.available_memory_bytes, 8388608ull * 1024);
  EXPECT_EQ(f.own_resident_bytes, 204800ull * 1024);
}

TEST(SystemFacts, FallsBackWhenTheSystemDoesNotSay) {
  struct Case {
    const char* name;
    const char* etc;  // nullptr: no such file
    const char* usr_lib;
    const char* os;
  };
  // The copy in `usr/lib` counts only when `etc` has no file. In "no pretty name" the `etc` file
  // exists without the key, so the answer is the plain "linux" and not "Other".
  const Case cases[] = {
      {"vendor copy only", nullptr, "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
      {"no pretty name", "NAME=Debian\n", "PRETTY_NAME=Other\n", "linux"},
      {"blank pretty name", "PRETTY_NAME=\"  \"\n", nullptr, "linux"},
      {"escaped quote", "PRETTY_NAME=\"Say \\\"hi\\\" OS\"\n", nullptr, "Say \"hi\" OS"},
      {"no os-release", nullptr, nullptr, "linux"},
  };
  for (const auto& c : cases) {
    Machine m;
    if (c.etc) m.file("etc/os-release", c.etc);
    if (c.usr_lib) m.file("usr/lib/os-release", c.usr_lib);
    const SystemFacts f = read_system_facts(m.root.path());
    EXPECT_EQ(f.os, c.os) << c.name;
    // Nothing else is there either.
    EXPECT_EQ(f.cpu, "") << c.name;
    EXPECT_EQ(f.threads + f.cores + f.available_memory_bytes + f.own_resident_bytes, 0u) << c.name;
  }
}

TEST(SystemFacts, NamesTheDisplayAdaptersInAddressOrder) {
  // The flags choose which adapters and whether the name table exist; the unknown 1234:5678 device
  // is present in each case and so ends each list.
  struct Case {
    const char* name;
    bool nvidia, intel, table;
    std::vector<std::string> gpus;
  };
  const std::string intel = "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]";
  const std::string nvidia = "NVIDIA Corporation GA102 [GeForce RTX 3090]";
  // The NVIDIA card is created first but sits at 01:00.0, after Intel's 00:02.0, so the expected
  // order can't come from the order of creation. Without the table the names fall back to
  // `vendor:device`.
  const Case cases[] = {
      {"two", true, true, true, {intel, nvidia, "1234:5678"}},
      {"one", true, false, true, {nvidia, "1234:5678"}},
      {"no pci.ids", true, true, false, {"8086:3e92", "10de:2204", "1234:5678"}},
  };
  for (const auto& c : cases) {
    Machine m;
    if (c.nvidia) m.pci("0000:01:00.0", "0x030000", "0x10de", "0x2204");
    // The upper-case 3E92 must still match the table's lower-case entry, and it is printed as 3e92
    // when there is no table.
    if (c.intel) m.pci("0000:00:02.0", "0x030000", "0x8086", "0x3E92");
    // A display controller of a vendor the table doesn't know.
    m.pci("0000:02:00.0", "0x038000", "0x1234", "0x5678");
    // The network card is in the table but has class 02 instead of 03, so it must be left out.
    m.pci("0000:00:1f.6", "0x020000", "0x8086", "0x15bc");
    if (c.table) m.file("usr/share/misc/pci.ids", kPciIds);
    EXPECT_EQ(read_display_adapters(m.root.path()), c.gpus) << c.name;
  }
  Machine none;
  none.pci("0000:00:1f.6", "0x020000", "0x8086", "0x15bc");
  none.file("usr/share/misc/pci.ids", kPciIds);
  EXPECT_EQ(read_display_adapters(none.root.path()), std::vector<std::string>{});
  // A root that doesn't exist gives an empty list, not an error.
  EXPECT_EQ(read_display_adapters(none.root / "nothing"), std::vector<std::string>{});
}

TEST(SystemInfo, RecommendsHalfTheMemoryWithinTheLimits) {
  struct Case {
    std::uint64_t mib;
    std::uint32_t vanilla, modded;
  };
  // Modded is half the memory, rounded down to a multiple of 512 and kept between 1024 and 6144;
  // vanilla is capped at 3072. For 7974, half is 3987, which gives 3584 modded and 3072 vanilla.
  // For 1536, half is 768, so both rise to 1024.
  const Case cases[] = {
      {16236, 3072, 6144}, {7974, 3072, 3584},  {4096, 2048, 2048},
      {1536, 1024, 1024},  {10240, 3072, 5120}, {0, 1024, 1024},
  };
  for (const auto& c : cases) {
    const SystemInfo info = system_info_from({}, {}, c.mib << 20);
    EXPECT_EQ(info.total_memory_mb, c.mib);
    EXPECT_EQ(info.recommended_vanilla_mb, c.vanilla) << c.mib;
    EXPECT_EQ(info.recommended_modded_mb, c.modded) << c.mib;
    // The settings' default memory is the same figure.
    EXPECT_EQ(default_settings_for(c.mib).default_memory_mb, c.vanilla) << c.mib;
  }
}

TEST(SystemInfo, ThroughTheRunnerDescribesThisMachine) {
  TempDir home;
  auto run = testing::run_invoke(
      "{\"id\":1,\"cmd\":\"system_info\"}\n{\"id\":2,\"cmd\":\"system_info\"}\n", {},
      {"XDG_DATA_HOME=" + home.path().string()});
  ASSERT_EQ(run.reply(1)["ok"], true) << run.raw << run.err;
  // The raw text is matched because lookups by key would not notice a changed key order. Cores may
  // be 0 and the processor name empty, but threads, available memory and the launcher's own memory
  // must not be 0.
  static const std::regex order(
      R"(\{"id":1,"ok":true,"value":\{"os":"[^"]+","cpu":".*","cores":\d+,"threads":[1-9]\d*,)"
      R"("totalMemoryMb":\d+,"availableMemoryMb":[1-9]\d*,"gpus":\[.*\],"launcherMemoryMb":[1-9]\d*,)"
      R"("recommendedVanillaMb":\d+,"recommendedModdedMb":\d+\}\})");
  EXPECT_TRUE(std::regex_search(run.raw, order)) << run.raw;

  const json::Value info = run.reply(1)["value"];
  // Taken from the same machine by the test process itself, so the reply can be compared exactly.
  // The shift drops any part of a MiB.
  const std::uint64_t total_mib = total_memory_bytes() >> 20;
  EXPECT_EQ(info["totalMemoryMb"], total_mib);
  EXPECT_EQ(info["recommendedVanillaMb"], memory_default_mb(total_mib));
  EXPECT_EQ(info["recommendedModdedMb"], memory_modded_mb(total_mib));
  EXPECT_LE(info["availableMemoryMb"].get<std::uint64_t>(), total_mib);
  EXPECT_EQ(info["gpus"], json::Value(read_display_adapters()));
  // The second request in the same run must name the same adapters as the first.
  EXPECT_EQ(run.reply(2)["value"]["gpus"], info["gpus"]);
}

}  // namespace
}  // namespace quarn
