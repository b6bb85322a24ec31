// load_advancement_matchers for a non-English game language, warm, from a
// client jar and asset objects shaped like a recent release's: the best and
// median of several runs against, in the same run, `unzip -p` of the English
// entry plus `cat` of the hashed language file, the least any loader reads.
//
//   advancement_matchers_bench [--keys N] [--entries N] [--keep]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/zip_write.hpp"
#include "bench_timing.hpp"
#include "memories/advancement_matchers.hpp"
#include "platform/archive_files.hpp"
#include "platform/this_process.hpp"
#include "util/json.hpp"

namespace fs = std::filesystem;
using namespace quarn;
using namespace quarn::bench;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends, and
// whatever reads it next finds it whole.
void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A language file of `keys` entries, 130 of them advancements.
std::string language_json(int keys, const char* task, const char* word) {
  // `task` is passed whole because the two files order its arguments differently: English takes
  // them as they come, while "%2$s a obtenu %1$s" names them by number and in reverse. The goal
  // and challenge lines are built from `word` and keep the plain order.
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  w.key("chat.type.advancement.task").value(task);
  w.key("chat.type.advancement.goal").value(std::string("%s ") + word + " goal %s");
  w.key("chat.type.advancement.challenge").value(std::string("%s ") + word + " challenge %s");
  for (int k = 0; k < 130; ++k) {
    w.key(fmt::format("advancements.story.a{}.title", k)).value(fmt::format("{} {}", word, k));
    w.key(fmt::format("advancements.story.a{}.description", k))
        .value(fmt::format("{} the advancement number {} of the game", word, k));
  }
  // Starts at 260 because the 130 titles and 130 descriptions above took that many keys. With 7000
  // keys this adds 6740 block names, and the three chat lines bring the file to 7003 entries.
  // Below 260 the loop adds nothing.
  for (int k = 260; k < keys; ++k)
    w.key(fmt::format("block.minecraft.some_block_name_{}", k))
        .value(fmt::format("{} block with a longer display name {}", word, k));
  w.end_object();
  return w.take();
}

}  // namespace

int main(int argc, char** argv) {
  pin_local_time_zone();  // as the program's entry points do
  int keys = 7000, entries = 20000;
  bool keep = false;
  // An option that takes a value is matched only when another argument follows it, and `++k` then
  // steps over that value.
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--keys" && k + 1 < argc)
      keys = std::atoi(argv[++k]);
    else if (a == "--entries" && k + 1 < argc)
      entries = std::atoi(argv[++k]);
    else if (a == "--keep")
      keep = true;
  }
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array, and `dir` is
  // taken from it only afterwards.
  char tmpl[] = "/tmp/quarn-matchers-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path assets = dir / "assets", jar = dir / "client.jar", game = dir / "game";

  auto zip = create_archive(jar);
  if (!zip) return 1;
  // Class sizes run from 300 to 999 bytes and then start over: entry 699 has 999 bytes and entry
  // 700 has 300 again. The language file is added after all of them.
  for (int k = 0; k < entries; ++k)
    (void)zip->add_text(fmt::format("net/minecraft/c{}.class", k), std::string(300 + k % 700, 'c'));
  (void)zip->add_text("assets/minecraft/lang/en_us.json",
                      language_json(keys, "%s has made the advancement %s", "Made"));
  // Has to come before either timing, since both the loader and unzip open this jar.
  if (!zip->finish()) return 1;

  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  // An object lies in a folder named by the first two digits of its hash, here objects/01/. The
  // index entry for fr_fr below carries the same hash, which is what leads to this file.
  const fs::path object = assets / "objects" / hash.substr(0, 2) / hash;
  write_text(object, language_json(keys, "%2$s a obtenu %1$s", "Obtenu"));
  json::Writer w(json::Writer::Style::Compact);
  w.begin_object().key("objects").begin_object();
  // 4000 sound entries give the index its bulk. `{:040x}` pads the number to 40 hex digits, so
  // entry 255 is 38 zeros and "ff". No object files are written for them.
  for (int k = 0; k < 4000; ++k)
    w.key(fmt::format("minecraft/sounds/block/thing{}.ogg", k))
        .begin_object()
        .key("hash")
        .value(fmt::format("{:040x}", k))
        .key("size")
        .value(std::uint64_t(10000 + k))
        .end_object();
  w.key("minecraft/lang/fr_fr.json").begin_object().key("hash").value(hash).end_object();
  w.end_object().end_object();
  write_text(assets / "indexes" / "17.json", w.take());
  // The `lang` line picks fr_fr, which has to agree with the "minecraft/lang/fr_fr.json" key in
  // the index. In the same way the index's file name, 17.json, has to agree with `asset_index`
  // below.
  write_text(game / "options.txt", "version:3955\nlang:fr_fr\n");

  auto session = std::make_shared<GameSession>();
  session->game_dir = game;
  session->client_jar = jar;
  session->asset_index = "17";
  std::size_t patterns = 0, titles = 0;
  // Each run gets a new slot, so no matchers carry over from the run before. The slot is read
  // right after the call, so the load must have filled it by the time it returns. The counts are
  // overwritten by each run and printed once, to show that the load found something.
  const Timing ours = time_it([&] {
    auto slot = std::make_shared<MatcherSlot>();
    load_advancement_matchers(assets, session, slot);
    patterns = slot->get()->patterns.size();
    titles = slot->get()->titles.size();
  });

  const std::string baseline = fmt::format(
      "unzip -p '{}' assets/minecraft/lang/en_us.json > /dev/null && cat '{}' > /dev/null",
      jar.string(), object.string());
  // The time includes starting the shell and both programs. `&&` makes a failure of either one
  // show in the status.
  const Timing base = time_it([&] {
    if (std::system(baseline.c_str()) != 0) std::printf("baseline failed\n");
  });

  std::printf(
      "load_advancement_matchers  %d keys, %d jar entries: best %.2f ms, median %.2f ms "
      "(%zu patterns, %zu titles)\n",
      keys, entries, ours.best, ours.median, patterns, titles);
  std::printf("unzip -p + cat             best %.2f ms, median %.2f ms\n", base.best, base.median);
  std::printf("ours / baseline (best): %.2f\n", ours.best / base.best);

  if (keep)
    std::printf("kept %s\n", dir.c_str());
  else
    fs::remove_all(dir);
  return 0;
}
