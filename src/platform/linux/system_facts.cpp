// The Linux figures: os-release, /proc/cpuinfo, the sysfs processor
// topology, /proc/meminfo, /proc/self/status, and the PCI devices of the
// display class named from pci.ids.

#include "platform/system_facts.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/os_facts.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_text(const fs::path& file) {
  auto text = read_file(file);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Calls `line` with each line of `text`, without its line feed, until it
// returns false.
template <class F>
void each_line(std::string_view text, F&& line) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (!line(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::uint64_t> leading_number(std::string_view text) {
  text = trim_unicode_ws(text);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return n;
}

// The value of a "Key: value" line of /proc/cpuinfo, /proc/meminfo or
// /proc/self/status when its key is `key`.
std::optional<std::string_view> keyed_value(std::string_view line, std::string_view key) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || trim_unicode_ws(line.substr(0, colon)) != key)
    return std::nullopt;
  return trim_unicode_ws(line.substr(colon + 1));
}

// A "Key:   1234 kB" figure in bytes; 0 when the file or the key is missing.
std::uint64_t kib_figure(const fs::path& file, std::string_view key) {
  auto text = read_text(file);
  if (!text) return 0;
  std::uint64_t bytes = 0;
  each_line(*text, [&](std::string_view line) {
    auto value = keyed_value(line, key);
    if (!value) return true;
    bytes = leading_number(*value).value_or(0) * 1024;
    return false;
  });
  return bytes;
}

// One value of an os-release assignment: quoted in the shell's way or bare.
std::string unquote(std::string_view value) {
  if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::string(value);
  const char quote = value.front();
  std::string out;
  for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
    if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

std::string os_name(const fs::path& root) {
  // The copy in /etc overrides the vendor's; the vendor's is read only when
  // there is none.
  auto text = read_text(root / "etc/os-release");
  if (!text) text = read_text(root / "usr/lib/os-release");
  std::string name;
  if (text)
    each_line(*text, [&](std::string_view line) {
      line = trim_unicode_ws(line);
      constexpr std::string_view kKey = "PRETTY_NAME=";
      if (!line.starts_with(kKey)) return true;
      name = trim_unicode_ws(unquote(line.substr(kKey.size())));
      return false;
    });
  return name.empty() ? os_facts().os_name : name;
}

void read_processors(const fs::path& root, SystemFacts& facts) {
  auto text = read_text(root / "proc/cpuinfo");
  if (!text) return;
  bool named = false;
  each_line(*text, [&](std::string_view line) {
    if (keyed_value(line, "processor")) ++facts.threads;
    if (!named)
      if (auto model = keyed_value(line, "model name")) {
        facts.cpu = std::string(*model);
        named = true;
      }
    return true;
  });
}

bool is_cpu_folder(std::string_view name) {
  if (!name.starts_with("cpu") || name.size() == 3) return false;
  return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t physical_cores(const fs::path& root) {
  const fs::path cpus = root / "sys/devices/system/cpu";
  auto listing = list_dir(cpus, Links::Follow);
  if (!listing) return 0;
  std::set<std::pair<std::string, std::string>> cores;
  for (const auto& entry : listing->entries) {
    if (!is_cpu_folder(entry.name)) continue;
    const fs::path topology = cpus / entry.name / "topology";
    auto package = read_text(topology / "physical_package_id");
    auto core = read_text(topology / "core_id");
    if (package && core) cores.emplace(trim_unicode_ws(*package), trim_unicode_ws(*core));
  }
  return cores.size();
}

// A sysfs id ("0x10de\n") as pci.ids writes it ("10de").
std::string hex_id(std::string_view text) {
  text = trim_unicode_ws(text);
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  return ascii_lower(text);
}

bool is_display_class(std::string_view class_text) {
  const std::string code = hex_id(class_text);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value, 16);
  return ec == std::errc() && end == code.data() + code.size() && (value >> 16) == 0x03;
}

struct Adapter {
  std::string vendor, device;
  std::string vendor_name, device_name;
};

// The vendor and device names of `adapters` from the text of pci.ids: a
// vendor line starts with its id, its devices follow on lines with one tab,
// their sub-devices on lines with two; the class table at the end begins
// with "C ".
void name_adapters(std::string_view table, std::vector<Adapter>& adapters) {
  std::string_view vendor;
  each_line(table, [&](std::string_view line) {
    if (line.empty() || line.front() == '#') return true;
    if (line.starts_with("C ")) return false;
    const bool device_line = line.front() == '\t';
    if (device_line && line.size() > 1 && line[1] == '\t') return true;
    if (device_line) line.remove_prefix(1);
    const std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) return true;
    const std::string_view id = line.substr(0, gap);
    const std::string_view name = trim_unicode_ws(line.substr(gap));
    if (!device_line) vendor = id;
    for (auto& a : adapters) {
      if (a.vendor != vendor) continue;
      if (!device_line)
        a.vendor_name = name;
      else if (a.device == id)
        a.device_name = name;
    }
    return true;
  });
}

}  // namespace

SystemFacts read_system_facts(const fs::path& root) {
  SystemFacts facts;
  facts.os = os_name(root);
  read_processors(root, facts);
  facts.cores = physical_cores(root);
  facts.available_memory_bytes = kib_figure(root / "proc/meminfo", "MemAvailable");
  facts.own_resident_bytes = kib_figure(root / "proc/self/status", "VmRSS");
  return facts;
}

std::vector<std::string> read_display_adapters(const fs::path& root) {
  const fs::path devices = root / "sys/bus/pci/devices";
  auto listing = list_dir(devices, Links::Follow);
  if (!listing) return {};
  // Entry names are bus addresses of a fixed width, so their text order is
  // the address order.
  std::vector<std::string> addresses;
  for (const auto& entry : listing->entries) addresses.push_back(entry.name);
  std::sort(addresses.begin(), addresses.end());
  std::vector<Adapter> adapters;
  for (const auto& address : addresses) {
    const fs::path device = devices / address;
    auto class_text = read_text(device / "class");
    if (!class_text || !is_display_class(*class_text)) continue;
    auto vendor = read_text(device / "vendor");
    auto id = read_text(device / "device");
    if (!vendor || !id) continue;
    adapters.push_back({hex_id(*vendor), hex_id(*id), {}, {}});
  }
  if (adapters.empty()) return {};
  if (auto table = read_text(root / "usr/share/misc/pci.ids")) name_adapters(*table, adapters);
  std::vector<std::string> names;
  for (const auto& a : adapters) {
    if (!a.vendor_name.empty() && !a.device_name.empty())
      names.push_back(a.vendor_name + " " + a.device_name);
    else
      names.push_back(a.vendor + ":" + a.device);
  }
  return names;
}

}  // namespace quarn
