// A launched game's moment getting its picture and its clip, through
// quarn-invoke on a test desktop.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/clip_probe.hpp"
#include "support/fake_window.hpp"
#include "support/jpeg_facts.hpp"
#include "support/launch_fixture.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using json::Value;

constexpr const char* kMoment =
    R"(Quarn moment: {"id":"minecraft:warden","kind":"mob","name":"Warden"})";

std::vector<std::string> display_env(const DesktopSession& desktop) {
  std::vector<std::string> out;
  for (const std::string& e : desktop.env())
    if (e.starts_with("DISPLAY=")) out.push_back(e);
  out.push_back("WAYLAND_DISPLAY=");
  return out;
}

struct CaptureFlow : LaunchFixture {
  Value event(const std::string& name) {
    auto line =
        session->wait_for([&](const Value& l) { return l.contains("event") && l["event"] == name; },
                          std::chrono::seconds(60));
    return line.is_null() ? line : line["payload"];
  }
  void clips_on() {
    Value settings = call("get_settings")["value"];
    settings["clips"] = true;
    settings["clipSeconds"] = 10;
    ASSERT_EQ(call("save_settings", {{"settings", settings}})["ok"], true);
  }
};

struct OnADesktop : CaptureFlow {
  OnADesktop() { extra_env = display_env(desktop); }
  DesktopSession desktop{testing::desktop_options(false)};
};

TEST_F(OnADesktop, AMomentGetsThePictureAndThenTheClipOfTheGamesWindow) {
  clips_on();
  auto id = instance("1.20.1", {"exit 0"});
  // The game's Java is a script that becomes the fake window, so the window
  // is the launched process's own.
  const fs::path java = home / "java-window.sh";
  write_text(java, "#!/bin/sh\nexec '" + std::string(QUARN_FAKE_WINDOW) +
                       "' --size 320x180 --fps 30 --line '" + kMoment + "'\n");
  ::chmod(java.c_str(), 0755);
  Value inst = call("get_instance", {{"id", id}})["value"];
  inst["javaPath"] = java.string();
  ASSERT_EQ(call("update_instance", {{"instance", inst}})["ok"], true);
  ASSERT_EQ(call("launch_instance", {{"id", id}, {"options", nullptr}})["ok"], true)
      << session->raw();
  const Value started = event_for("game://started", id);
  ASSERT_FALSE(started.is_null()) << session->raw();
  const auto pid = started["pid"].get<pid_t>();

  // The moment comes once the recorder has a segment done, so the clip has
  // play from before it.
  const fs::path segments =
      home / "app.quarn.launcher" / "cache" / "clips" / fmt::format("{}-{}", id, pid);
  ASSERT_TRUE(eventually([&] { return fs::exists(segments / "segment-1.mp4"); })) << session->raw();
  ::kill(pid, SIGALRM);

  const Value added = event("memory://added");
  ASSERT_FALSE(added.is_null()) << session->raw();
  ASSERT_TRUE(added.contains("image") && added.contains("thumb")) << added;
  auto picture = jpeg_facts(read_text(added["image"].get<std::string>()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 320);
  EXPECT_EQ(picture->height, 180);

  const Value updated = event("memory://updated");
  ASSERT_FALSE(updated.is_null()) << session->raw();
  EXPECT_EQ(updated["id"], added["id"]);
  ASSERT_TRUE(updated.contains("clip") && updated.contains("clipBytes")) << updated;
  ::kill(pid, SIGTERM);  // the window has played its part
  const fs::path clip = updated["clip"].get<std::string>();
  EXPECT_EQ(updated["clipBytes"].get<std::uint64_t>(), fs::file_size(clip));
  const ProbedClip probed = probe_clip(clip);
  ASSERT_TRUE(probed.opened);
  EXPECT_EQ(probed.decode_errors, 0);
  ASSERT_GE(probed.frames.size(), 2u);
  for (std::size_t i = 1; i < probed.frames.size(); ++i) {
    EXPECT_GT(probed.frames[i].pts, probed.frames[i - 1].pts);
    EXPECT_GT(probed.frames[i].number, probed.frames[i - 1].number);
  }

  // The clip holds the frame the window showed as it spoke, and none
  // drawn much after the moment's 3 s: the window draws frame n no sooner
  // than n / 30 s after its first. A sample shows what was drawn by the time
  // the server took it, which a busy machine may put a little after its
  // stamp; a second's leeway still tells these 3 s from a longer setting's 5.
  std::uint32_t said = 0;
  long long first_at = 0;
  const Value told = session->wait_for(
      [&](const Value& l) {
        if (!l.contains("event") || l["event"] != "game://log") return false;
        for (const auto& line : l["payload"]["lines"])
          if (std::sscanf(line["text"].get<std::string>().c_str(),
                          "fake window: frame %u of a run from %lld", &said, &first_at) == 2)
            return true;
        return false;
      },
      std::chrono::seconds(60));
  ASSERT_FALSE(told.is_null()) << session->raw();
  EXPECT_LE(probed.frames.front().number, said);
  EXPECT_GE(probed.frames.back().number, said);
  const std::int64_t end = added["at"].get<std::int64_t>() + 3000;
  EXPECT_LE(probed.frames.back().number, (end + 1000 - first_at) * 30 / 1000);
  ASSERT_FALSE(event_for("game://exited", id).is_null()) << session->raw();
}

struct WaylandOnly : CaptureFlow {
  WaylandOnly() { extra_env = {"DISPLAY=", "WAYLAND_DISPLAY=wayland-0"}; }
};

TEST_F(WaylandOnly, TheMemoryComesWithoutMedia) {
  clips_on();
  auto id = instance("1.20.1", {"out " + std::string(kMoment), "sleep 1500", "exit 0"});
  ASSERT_EQ(call("launch_instance", {{"id", id}, {"options", nullptr}})["ok"], true)
      << session->raw();
  const Value added = event("memory://added");
  ASSERT_FALSE(added.is_null()) << session->raw();
  EXPECT_EQ(added["title"], "The Warden");
  EXPECT_FALSE(added.contains("image")) << added;
  EXPECT_FALSE(added.contains("thumb")) << added;
  ASSERT_FALSE(event_for("game://exited", id).is_null()) << session->raw();
}

}  // namespace
}  // namespace quarn
