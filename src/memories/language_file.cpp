/*
 * Turns a game language file into a map from key to text. load_language_file picks the source by
 * language: the client jar for English, the asset index and a hashed object for the rest. Both
 * ways end in parsed, which refuses text that is not UTF-8 before parse_language_file picks the
 * JSON or the line parser. options_language works on the options text alone and gives a name
 * load_language_file can take.
 */
#include "memories/language_file.hpp"

#include <algorithm>

#include "archive/zip_reader.hpp"
#include "minecraft/install/assets.hpp"
#include "platform/archive_files.hpp"
#include "platform/fs.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEnglish = "en_us";

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto step = utf8_step(text, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

// Lines end at LF; a CR before it goes with it.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  // "a\r\nb\n" gives "a" and "b", with no empty line after the last LF. A CR at the very end of
  // the text, with no LF behind it, stays in its line. The visitor returns false to stop the walk.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!visit(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Reads one flat object of texts without building its tree: language files
// hold thousands of entries and are read while the game starts.
class FlatTextObject : public nlohmann::json_sax<json::Value> {
 public:
  explicit FlatTextObject(LanguageMap& out) : out_(out) {}
  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& val) override {
    // Depth 0 here means the whole document is one bare string, which is refused.
    if (depth_ != 1) return false;
    // The key was left by key() just before and may be moved away, since the next key() assigns it
    // anew. A repeated key keeps its last text.
    out_.insert_or_assign(std::move(key_), std::move(val));
    return true;
  }
  // The outer object takes the depth from 0 to 1 and is accepted; one nested in it makes 2, and
  // the false answer stops the parse.
  bool start_object(std::size_t) override { return ++depth_ == 1; }
  bool key(string_t& val) override {
    key_ = std::move(val);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  LanguageMap& out_;
  std::string key_;
  int depth_ = 0;
};

LanguageMap parse_json_language(std::string_view text) {
  LanguageMap map;
  // nlohmann skips a byte-order mark that a strict reader refuses.
  if (text.starts_with("\xEF\xBB\xBF")) return {};
  FlatTextObject sax(map);
  bool ok = false;
  try {
    // The last argument makes the parse strict: anything but white space after the closing brace
    // fails it.
    ok = json::Value::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception&) {
    ok = false;
  }
  // Entries read before the failure are dropped with the map, so a file broken halfway gives
  // nothing rather than half its texts.
  if (!ok) return {};
  return map;
}

LanguageMap parse_lang_lines(std::string_view text) {
  LanguageMap map;
  for_each_line(text, [&](std::string_view line) {
    if (line.starts_with('#')) return true;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    // Splits at the first '=': "a =b=c" gives the key "a" and the text "b=c". Only the key is
    // trimmed, so white space around the text is kept. A later line with the same key wins.
    map.insert_or_assign(std::string(trim_unicode_ws(line.substr(0, eq))),
                         std::string(line.substr(eq + 1)));
    return true;
  });
  return map;
}

// Keeps two outcomes apart: none for text that is not UTF-8, an empty map for UTF-8 text that does
// not parse.
std::optional<LanguageMap> parsed(std::string_view text, bool json) {
  if (!is_utf8(text)) return std::nullopt;
  return parse_language_file(text, json);
}

std::optional<LanguageMap> english_from_jar(const fs::path& client_jar) {
  auto zip = open_archive(client_jar);
  if (!zip) return std::nullopt;
  constexpr std::string_view kJson = "assets/minecraft/lang/en_us.json";
  constexpr std::string_view kLang = "assets/minecraft/lang/en_us.lang";
  bool json = zip->find(kJson).has_value();
  // A jar that has both forms is read from the JSON one.
  if (!json && !zip->find(kLang)) return std::nullopt;
  auto text = read_zip_entry(*zip, json ? kJson : kLang);
  if (!text) return std::nullopt;
  return parsed(*text, json);
}

std::optional<LanguageMap> from_asset_objects(const fs::path& assets, std::string_view asset_index,
                                              std::string_view language) {
  if (asset_index.empty()) return std::nullopt;
  auto index_text = read_file(assets / "indexes" / (std::string(asset_index) + ".json"));
  if (!index_text) return std::nullopt;
  // Read within the budget of values every document is held to.
  auto read = json::parse_generic(*index_text);
  if (!read || !read->is_object()) return std::nullopt;
  const json::Value& index = *read;
  auto objects = index.find("objects");
  if (objects == index.end() || !objects->is_object()) return std::nullopt;
  // Tries ".json", then ".lang". A missing entry, or one without a text hash, moves on to the next
  // form; once a hash is found, a refused or unreadable object ends the search with none.
  for (bool json : {true, false}) {
    std::string key = "minecraft/lang/" + std::string(language) + (json ? ".json" : ".lang");
    auto entry = objects->find(key);
    if (entry == objects->end() || !entry->is_object()) continue;
    auto hash = entry->find("hash");
    if (hash == entry->end() || !hash->is_string()) continue;
    const auto& h = hash->get_ref<const std::string&>();
    // The index is the game's word only: a hash must name a file inside the
    // objects folder, as the install requires of it.
    if (!asset_object_path(assets.parent_path(), h)) return std::nullopt;
    // Objects are grouped by the first two characters of their hash: one starting with "ab" is
    // read from objects/ab under its full hash.
    auto text = read_file(assets / "objects" / h.substr(0, 2) / h);
    if (!text) return std::nullopt;
    return parsed(*text, json);
  }
  return std::nullopt;
}

bool is_language_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

LanguageMap parse_language_file(std::string_view text, bool json) {
  return json ? parse_json_language(text) : parse_lang_lines(text);
}

std::optional<LanguageMap> load_language_file(const fs::path& client_jar, const fs::path& assets,
                                              std::string_view asset_index,
                                              std::string_view language) {
  if (language == kEnglish) return english_from_jar(client_jar);
  return from_asset_objects(assets, asset_index, language);
}

std::string options_language(std::string_view options_text) {
  std::string language;
  for_each_line(options_text, [&](std::string_view line) {
    if (!line.starts_with("lang:")) return true;
    language = unicode_lower(trim_unicode_ws(line.substr(5)));
    // The first "lang:" line ends the walk even when its value is empty, so a later one is not
    // consulted and English is the answer.
    return false;
  });
  if (language.empty() || !std::ranges::all_of(language, is_language_char))
    return std::string(kEnglish);
  return language;
}

}  // namespace quarn
