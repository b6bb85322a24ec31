/*
 * Reads a mod jar's own metadata and copies its icon into the cache. read_mod_metadata opens the
 * archive, lets read_first_metadata pick one reader by file name, and gets back a Found: the
 * fields for the caller plus an icon path that still has to be turned into a cached file. The JSON
 * readers pick out members by type, while the TOML reader scans lines and resolves quoted strings
 * by hand. Trouble on the way leaves fields empty instead of reaching the caller as an error.
 */
#include "content/mod_metadata.hpp"

#include "archive/zip_reader.hpp"
#include "platform/archive_files.hpp"
#include "platform/fs.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

namespace fs = std::filesystem;

struct Found {
  ModMetadata meta;
  std::optional<std::string> icon_path;  // an entry of the jar
};

// A member of another type counts as missing, so a number under "version" gives no version.
std::optional<std::string> string_member(const json::Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<json::Value> json_object(const std::string& bytes) {
  auto value = json::parse_value(without_utf8_bom(bytes));
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}

Found from_fabric(const std::string& bytes) {
  Found found;
  auto top = json_object(bytes);
  if (!top) return found;
  found.meta.name = string_member(*top, "name");
  found.meta.version = string_member(*top, "version");
  auto icon = top->find("icon");
  if (icon == top->end()) return found;
  if (icon->is_string()) {
    found.icon_path = icon->get<std::string>();
  } else if (icon->is_object() && !icon->empty()) {
    // Sizes are keys compared as text, so "64" outranks "128": the member
    // that sorts last is the one a reader of this file takes.
    const json::Value& last = std::prev(icon->end()).value();
    if (last.is_string()) found.icon_path = last.get<std::string>();
  }
  return found;
}

// The version sits directly in quilt_loader, name and icon one level down in its metadata, so a
// file without metadata still gives its version.
Found from_quilt(const std::string& bytes) {
  Found found;
  auto top = json_object(bytes);
  if (!top) return found;
  auto loader = top->find("quilt_loader");
  if (loader == top->end() || !loader->is_object()) return found;
  found.meta.version = string_member(*loader, "version");
  auto metadata = loader->find("metadata");
  if (metadata != loader->end() && metadata->is_object()) {
    found.meta.name = string_member(*metadata, "name");
    found.icon_path = string_member(*metadata, "icon");
  }
  return found;
}

Found from_toml(const std::string& bytes) {
  Found found;
  std::string text = lossy_utf8(without_utf8_bom(bytes));
  found.meta.name = toml_string_value(text, "displayName");
  found.meta.version = toml_string_value(text, "version");
  // An unexpanded "${file.jarVersion}" is the build's placeholder, not a version.
  if (found.meta.version && found.meta.version->find("${") != std::string::npos)
    found.meta.version.reset();
  found.icon_path = toml_string_value(text, "logoFile");
  return found;
}

std::optional<Found> read_first_metadata(const ZipReader& zip) {
  using Reader = Found (*)(const std::string&);
  static constexpr std::pair<const char*, Reader> kFiles[] = {
      {"fabric.mod.json", from_fabric},
      {"quilt.mod.json", from_quilt},
      {"META-INF/neoforge.mods.toml", from_toml},
      {"META-INF/mods.toml", from_toml},
  };
  // The order decides for a jar that holds several: with both fabric.mod.json and
  // META-INF/mods.toml, the Fabric file is read.
  for (const auto& [name, reader] : kFiles) {
    if (!zip.find(name)) continue;
    auto bytes = read_zip_entry(zip, name);
    if (!bytes) return std::nullopt;
    return reader(*bytes);
  }
  return std::nullopt;
}

// A basic string from just after its opening quotes to `close`, escapes
// resolved; an escape that means nothing stays as written, and a string
// left open runs to the end of the line.
std::string basic_string(std::string_view v, std::string_view close) {
  // The two strings run in parallel: "n" is at index 2 of kFrom, and kTo holds the newline at
  // index 2. A change to one needs the same change in the other.
  static constexpr std::string_view kFrom = "btnfr\"\\", kTo = "\b\t\n\f\r\"\\";
  std::string out;
  std::size_t i = 0;
  while (i < v.size() && !v.substr(i).starts_with(close)) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out.push_back(v[i++]);
      continue;
    }
    if (auto k = kFrom.find(v[i + 1]); k != std::string_view::npos) {
      out.push_back(kTo[k]);
      i += 2;
      continue;
    }
    const std::size_t digits = v[i + 1] == 'u' ? 4 : v[i + 1] == 'U' ? 8 : 0;
    bool hex = digits != 0 && i + 2 + digits <= v.size();
    char32_t c = 0;
    for (std::size_t d = 0; hex && d < digits; ++d) {
      const int value = hex_digit_value(v[i + 2 + d]);
      hex = value >= 0;
      c = c * 16 + static_cast<char32_t>(value);
    }
    // Surrogates and values above 0x10FFFF are not characters that UTF-8 can hold. For these and
    // for bad digits only the backslash is copied here; the next rounds copy the rest as plain
    // text.
    if (hex && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
      append_utf8(out, c);
      i += 2 + digits;
    } else {
      out.push_back(v[i++]);
    }
  }
  return out;
}

// A value as TOML writes it on its line: a quoted string is the text inside
// its quotes, whatever follows them (a comment among them); anything else
// ends where a comment begins.
std::string toml_value(std::string_view v) {
  // Three quotes must be tried before one: matched against a single quote first, """a""" would end
  // at its second character and give an empty string.
  for (std::string_view quotes : {"\"\"\"", "'''", "\"", "'"}) {
    if (!v.starts_with(quotes)) continue;
    v.remove_prefix(quotes.size());
    if (quotes.front() == '"') return basic_string(v, quotes);
    return std::string(v.substr(0, v.find(quotes)));  // a literal string, as it is
  }
  // A # begins a comment only at the start or after a space or tab: 1.0#2 # note gives 1.0#2.
  for (std::size_t hash = v.find('#'); hash != std::string_view::npos; hash = v.find('#', hash + 1))
    if (hash == 0 || v[hash - 1] == ' ' || v[hash - 1] == '\t')
      return std::string(trim_unicode_ws(v.substr(0, hash)));
  return std::string(v);
}

// The 24 bytes cover the 8-byte signature, the first chunk's length, its IHDR name at offset 12,
// and the width and height after it.
bool is_png(std::string_view bytes) {
  static constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
  return bytes.size() >= 24 && bytes.starts_with(kSignature) && bytes.substr(12, 4) == "IHDR";
}

}  // namespace

fs::path mod_icon_file(const fs::path& data_dir, std::string_view sha1) {
  return data_dir / "cache" / "icons" / (std::string(sha1) + ".png");
}

ModMetadata read_mod_metadata(const fs::path& jar, std::string_view sha1,
                              const fs::path& data_dir) {
  auto zip = open_archive(jar, Links::Follow);
  if (!zip) return {};
  auto found = read_first_metadata(*zip);
  if (!found) return {};
  if (!found->icon_path) return found->meta;
  std::string_view entry = *found->icon_path;
  while (entry.starts_with('/')) entry.remove_prefix(1);
  auto icon = read_zip_entry(*zip, entry);
  if (!icon || !is_png(*icon)) return found->meta;
  fs::path target = mod_icon_file(data_dir, sha1);
  if (write_cache_file(target, *icon)) found->meta.local_icon = path_text(target);
  return found->meta;
}

std::optional<std::string> toml_string_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trim_unicode_ws(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.starts_with(key)) continue;
    // Nothing but white space may stand between key and "=": versionRange="1" starts with version,
    // but leaves Range="1" and is passed over.
    std::string_view rest = trim_unicode_ws(line.substr(key.size()));
    if (!rest.starts_with('=')) continue;
    return toml_value(trim_unicode_ws(rest.substr(1)));
  }
  return std::nullopt;
}

}  // namespace quarn
