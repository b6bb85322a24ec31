/*
 * Combines a loader's version document with the game's, and checks whether the ASM library in a
 * version can read the Java that version needs. Merging filters libraries by their rules, then
 * uses library_key to keep one of each. The ASM check reads the libraries and the required Java
 * from a single document, so where the loader supplies one and the game the other, it needs the
 * merged result.
 */
#include "minecraft/install/merge.hpp"

#include <fmt/format.h>

#include <charconv>
#include <set>

namespace quarn {

namespace {

// Empty pieces are kept, so "a::b" gives three parts and "9." gives "9" and "". The result has at
// least one part even for empty text, which lets asm_java_limit read the first piece unchecked.
// The parts are views into `s` and must not outlive it.
std::vector<std::string_view> split_any(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto end = s.find_first_of(seps, start);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

template <class T>
void take_if_absent(std::optional<T>& into, std::optional<T>& from) {
  if (!into) into = std::move(from);
}

// An unsigned 32-bit decimal with at most one leading "+".
std::optional<std::uint32_t> read_piece(std::string_view piece) {
  if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
  // The whole piece has to be digits: "1rc" stops early and is refused, and a number beyond 32
  // bits is refused through `ec`.
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return v;
}

std::string loader_display_name(std::string_view loader) {
  if (loader == "fabric") return "Fabric Loader";
  if (loader == "quilt") return "Quilt Loader";
  return "This mod loader";
}

}  // namespace

// The version is left out so that two versions of one library collide, while a classifier keeps
// its own entry. "g:a:1.0@zip" gives "g:a", and "g:a:1.0:c" gives "g:a:c". A name with fewer than
// three parts is its own key, less any "@" suffix.
std::string library_key(const Library& lib) {
  std::string_view name = lib.name;
  name = name.substr(0, name.find('@'));
  auto parts = split_any(name, ":");
  std::string key;
  if (parts.size() < 3) {
    key = std::string(name);
  } else if (parts.size() == 3) {
    key = fmt::format("{}:{}", parts[0], parts[1]);
  } else {
    std::string rest;
    for (std::size_t i = 3; i < parts.size(); ++i) {
      if (i > 3) rest += ':';
      rest += parts[i];
    }
    key = fmt::format("{}:{}:{}", parts[0], parts[1], rest);
  }
  // An entry with a natives map must not displace the plain library of the same name, so it gets a
  // separate key.
  if (lib.natives) key += "#natives";
  return key;
}

// Both documents are taken by value because their members are moved out. `inherits_from` is not
// carried over, so the result names no parent.
VersionJson merge_version_json(VersionJson child, VersionJson parent, const OsFacts& facts) {
  VersionJson out;
  std::set<std::string> seen;
  for (auto* list : {&child.libraries, &parent.libraries}) {
    for (Library& lib : *list) {
      // Rules come before the key is recorded; otherwise a refused entry would claim the key and
      // shut out a later allowed one.
      if (!rules_allow(lib.rules, FeatureFlags{}, facts)) continue;
      // The first entry with a key wins, so the child's version of a library replaces the
      // parent's. Repeats inside one document are dropped too.
      if (!seen.insert(library_key(lib)).second) continue;
      out.libraries.push_back(std::move(lib));
    }
  }
  if (child.arguments && parent.arguments) {
    Arguments merged = std::move(*parent.arguments);
    for (auto& a : child.arguments->game) merged.game.push_back(std::move(a));
    for (auto& a : child.arguments->jvm) merged.jvm.push_back(std::move(a));
    out.arguments = std::move(merged);
  } else {
    out.arguments = child.arguments ? std::move(child.arguments) : std::move(parent.arguments);
  }
  out.id = std::move(child.id);
  out.main_class = std::move(child.main_class);
  take_if_absent(out.main_class, parent.main_class);
  // Unlike `arguments`, this single text is not joined: the child's replaces the parent's whole.
  out.minecraft_arguments = std::move(child.minecraft_arguments);
  take_if_absent(out.minecraft_arguments, parent.minecraft_arguments);
  out.asset_index = std::move(child.asset_index);
  take_if_absent(out.asset_index, parent.asset_index);
  out.assets = std::move(child.assets);
  take_if_absent(out.assets, parent.assets);
  out.java_version = std::move(child.java_version);
  take_if_absent(out.java_version, parent.java_version);
  out.logging = std::move(child.logging);
  take_if_absent(out.logging, parent.logging);
  out.downloads = std::move(child.downloads);
  take_if_absent(out.downloads, parent.downloads);
  // The order is reversed here: the parent's type wins and the child's only fills a gap.
  out.type = std::move(parent.type);
  take_if_absent(out.type, child.type);
  return out;
}

std::optional<AsmLimit> asm_java_limit(std::string_view asm_version) {
  auto pieces = split_any(asm_version, ".-");
  auto major = read_piece(pieces[0]);
  if (!major) return std::nullopt;
  // A missing or unreadable piece counts as 0, so "9.7-beta" is treated as 9.7.0.
  auto piece_or_zero = [&](std::size_t i) -> std::uint32_t {
    if (i >= pieces.size()) return 0;
    return read_piece(pieces[i]).value_or(0);
  };
  std::uint32_t minor = piece_or_zero(1), patch = piece_or_zero(2);
  if (*major <= 8) return AsmLimit{false, 15};
  if (*major >= 10) return AsmLimit{true, 0};
  // From here the major version is 9. The limit is 16 plus the minor version up to 9.4, so "9.3"
  // gives 19.
  if (minor <= 4) return AsmLimit{false, 16 + minor};
  switch (minor) {
    case 5:
      return AsmLimit{false, 21};
    case 6:
      return AsmLimit{false, 22};
    case 7:
      // The patch number matters only for this minor version: "9.7" gives 23 and "9.7.1" gives 24.
      return AsmLimit{false, patch == 0 ? 23u : 24u};
    case 8:
      return AsmLimit{false, 25};
    default:
      return AsmLimit{false, minor + 17};
  }
}

Status check_asm(const VersionJson& version, std::string_view loader,
                 std::string_view loader_version, std::string_view game_version) {
  std::uint32_t required = version.java_version ? version.java_version->major_version : 8;
  // The closing colon keeps sibling artifacts such as "org.ow2.asm:asm-tree" from matching.
  constexpr std::string_view prefix = "org.ow2.asm:asm:";
  for (const Library& lib : version.libraries) {
    if (!lib.name.starts_with(prefix)) continue;
    std::string_view asm_version = std::string_view(lib.name).substr(prefix.size());
    auto limit = asm_java_limit(asm_version);
    if (!limit) continue;
    // `unlimited` has to be tested first, because `highest` is 0 in that case. With Java 21
    // required, ASM 9.5 passes at 21 and ASM 9.4 is refused at 20.
    if (limit->unlimited || limit->highest >= required) continue;
    return fail(Error::msg(fmt::format(
        "{} {} can't run Minecraft {} yet: it bundles ASM {}, which can't read Java {} classes. "
        "Pick a newer loader version, use Fabric for this Minecraft version, or choose an older "
        "Minecraft version.",
        loader_display_name(loader), loader_version, game_version, asm_version, required)));
  }
  return ok();
}

}  // namespace quarn
