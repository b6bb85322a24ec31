// The game's output as the pipes give it: cut into lines with the access
// token hidden, standard output's plain lines and log4j records, standard
// error's lines, the place markers and the moment lines the pump looks for,
// and the batch the UI is sent.

#include "minecraft/launch/game_output.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "minecraft/launch/log_markers.hpp"
#include "minecraft/launch/moment_lines.hpp"
#include "support/record_checks.hpp"
#include "util/line_splitter.hpp"
#include "util/text.hpp"

namespace {

using namespace quarn;

// Tokens are drawn from letters none of "<access token hidden>" holds, so a
// token found in a line can only be one the splitter let through.
constexpr std::string_view kTokenAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";

struct Setup {
  std::size_t max_line = kMaxLineBytes;
  std::string token;
  std::size_t chunk = 1;
  std::string_view stream;
};

Setup setup_of(const uint8_t* data, size_t size) {
  Setup s;
  if (size < 3) return s;
  s.max_line = data[0] % 4 == 3 ? kMaxLineBytes : 2 + data[0] % 120;
  const std::size_t token_length = std::min<std::size_t>(data[1] % 12, size - 3);
  for (std::size_t i = 0; i < token_length; ++i)
    s.token += kTokenAlphabet[data[3 + i] % kTokenAlphabet.size()];
  s.chunk = 1 + data[2] % 64;
  s.stream = std::string_view(reinterpret_cast<const char*>(data) + 3 + token_length,
                              size - 3 - token_length);
  return s;
}

std::vector<std::string> split_lines(const Setup& s) {
  std::vector<std::string> lines;
  LineSplitter splitter(s.max_line, s.token);
  auto on_line = [&](std::string line) { lines.push_back(std::move(line)); };
  for (std::string_view rest = s.stream; !rest.empty();) {
    const std::size_t n = std::min(s.chunk, rest.size());
    splitter.feed(rest.substr(0, n), on_line);
    rest.remove_prefix(n);
  }
  splitter.finish(on_line);
  return lines;
}

void check_line(const Setup& s, const std::string& line) {
  if (!s.token.empty())
    fuzz::expect(line.find(s.token) == std::string::npos, "a line shows the access token", line);
  // Each byte may become a replacement character; each token its mark.
  const std::size_t marks = s.token.empty() ? 0 : s.max_line / s.token.size() + 1;
  fuzz::expect(line.size() <= 3 * (s.max_line + marks * kTokenHidden.size()),
               "a line outgrew its bound");
}

void check_markers(std::string_view line) {
  static const AdvancementMatchers matchers = [] {
    // The game's three English announcements, as the language file cuts them.
    AdvancementMatchers m;
    m.patterns = {{"", " has made the advancement ", "", false, AdvancementFrame::Task},
                  {"", " has reached the goal ", "", false, AdvancementFrame::Goal},
                  {"", " has completed the challenge ", "", false, AdvancementFrame::Challenge},
                  {"[", "] was earned by ", "", true, AdvancementFrame::Task}};
    m.titles = {{"Diamonds!", "story/mine_diamond"}, {"Stone Age", "story/mine_stone"}};
    m.descriptions = {{"story/mine_diamond", "Acquire diamonds"}};
    return m;
  }();
  if (auto at = find_marker(line, "Quarn moment: "); at != std::string::npos) {
    (void)read_moment_line(line.substr(at + 14));
  } else if (auto chat = line.find(kChatMarker); chat != std::string::npos) {
    std::string_view said = trim_unicode_ws(line.substr(chat + kChatMarker.size()));
    if (auto found = match_chat_advancement(matchers, "Steve", said)) {
      fuzz::expect(!found->name.empty(), "an advancement without a name");
      fuzz::expect(!found->description || found->id, "a description without its advancement");
    }
  }
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  const Setup s = setup_of(data, size);
  const std::vector<std::string> lines = split_lines(s);

  std::vector<GameLogLine> out;
  Log4jReader reader([&](GameLogLine l) { out.push_back(std::move(l)); }, [] { return 7; });
  for (const std::string& line : lines) {
    check_line(s, line);
    reader.line(line);
    (void)stderr_line(line, 7);
    (void)parse_presence_line(line);
    check_markers(line);
  }
  fuzz::expect(out.size() <= lines.size(), "the log4j reader made up lines");
  const std::string payload = json::text_of(GameLogBatch{"fuzz", out});
  fuzz::expect(json::parse_document(payload).has_value(), "the log batch is not JSON");
  return 0;
}
