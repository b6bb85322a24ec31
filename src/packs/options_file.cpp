/*
 * Turns line files into ordered key and value pairs and back, with the separator passed in by the
 * caller. Text is checked as UTF-8 before it is parsed. A command that edits a file reads it with
 * the strict reader, changes the list and writes the whole list back; the lenient reader hides
 * failures, so its result suits display only.
 */
#include "packs/options_file.hpp"

#include <fmt/format.h>

#include "platform/fs.hpp"
#include "platform/place_file.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

// Steps through one encoded character at a time and stops at the first invalid one; empty input
// passes.
bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8_step(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

Error not_plain_text(const std::filesystem::path& path) {
  // The file name itself may not be valid UTF-8, so it is made printable for the message.
  return Error::msg(fmt::format("{} isn't plain text Quarn can read, so it was left as it is.",
                                lossy_utf8(path.filename().native())));
}

}  // namespace

OptionList parse_option_lines(std::string_view text, char separator) {
  OptionList list;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a final LF, `end` is npos and substr takes all that remains, so the last line is
    // still read.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Every CR that ends a line goes, the last line's too: the game reads a
    // CR as a line break, and a value kept with a CR at its end would lose
    // it at the next read of the line written back with its LF.
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (is_blank(line)) continue;
    // Only the first separator splits: "key:a:b" with ":" gives "key" and "a:b".
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos)
      list.push_back({std::string(line), {}});
    else
      list.push_back({std::string(line.substr(0, at)), std::string(line.substr(at + 1))});
  }
  return list;
}

// Each pair gets a separator and an LF, so a line read without a separator gains one, as does a
// last line without its LF.
std::string option_lines_text(const OptionList& list, char separator) {
  std::string out;
  for (const OptionPair& p : list) {
    out += p.key;
    out += separator;
    out += p.value;
    out += '\n';
  }
  return out;
}

void set_option(OptionList& list, std::string_view key, std::string_view value) {
  for (OptionPair& p : list) {
    if (p.key != key) continue;
    p.value = value;
    return;
  }
  list.push_back({std::string(key), std::string(value)});
}

// The pointer leads into the list; adding a pair may move the storage and leave it dangling.
const std::string* find_option(const OptionList& list, std::string_view key) {
  for (const OptionPair& p : list)
    if (p.key == key) return &p.value;
  return nullptr;
}

OptionList read_line_file(const std::filesystem::path& path, char separator) {
  auto bytes = read_file(path);
  if (!bytes || !is_utf8(*bytes)) return {};
  return parse_option_lines(*bytes, separator);
}

Result<OptionList> read_line_file_to_change(const std::filesystem::path& path, char separator) {
  auto bytes = read_file(path);
  if (bytes) {
    if (!is_utf8(*bytes)) return std::unexpected(not_plain_text(path));
    return parse_option_lines(*bytes, separator);
  }
  // The read failed, so find out why. Only a lookup that succeeds and finds nothing counts as a
  // missing file; a failed lookup is refused too, since a file may be there.
  auto there = anything_at(path);
  if (there && !*there) return OptionList{};
  return std::unexpected(not_plain_text(path));
}

Status write_line_file(const std::filesystem::path& path, const OptionList& list, char separator) {
  return write_atomic(path, option_lines_text(list, separator), Durability::Record);
}

std::filesystem::path options_file(const std::filesystem::path& game_dir) {
  return game_dir / "options.txt";
}

OptionList read_options_file(const std::filesystem::path& path) {
  return read_line_file(path, ':');
}

Status write_options_file(const std::filesystem::path& path, const OptionList& list) {
  return write_line_file(path, list, ':');
}

}  // namespace quarn
