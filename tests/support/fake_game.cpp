#include "support/fake_game.hpp"

#include "support/temp_dir.hpp"

namespace quarn::testing {

std::filesystem::path fake_game_jar() {
  return QUARN_FAKEGAME_JAR;
}

std::filesystem::path java_executable() {
  std::error_code ec;
  // Follows symbolic links to the real program; if that fails, the plain path is returned instead
  // of an exception.
  auto real = std::filesystem::canonical("/usr/bin/java", ec);
  return ec ? std::filesystem::path("/usr/bin/java") : real;
}

std::string fake_game_script(const std::filesystem::path& file,
                             const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  write_text(file, text);
  return "-Dfake.script=" + file.string();
}

json::Value read_fake_game_capture(const std::filesystem::path& working_dir) {
  auto v = json::parse_value(read_text(working_dir / "fakegame-capture.json"));
  return v ? *v : json::Value();
}

}  // namespace quarn::testing
