// The settings record as JSON: the readers of both roads, settings.json and
// the compact form for the UI. Key order here is the record's order.

#include "state/settings.hpp"
#include "platform/fs.hpp"

namespace quarn {

namespace {

using json::field;
using json::Field;
using json::Node;
using json::Road;

json::ReadResult<Background> read_background(const Node& n, Road road) {
  static const std::vector<Field<Background>> fields = {
      field("kind", &Background::kind),
      field("value", &Background::value),
      field("dim", &Background::dim),
  };
  return json::read_record(n, road, "struct Background", Background{}, fields);
}

json::ReadResult<Notifications> read_notifications(const Node& n, Road road) {
  static const std::vector<Field<Notifications>> fields = {
      field("downloads", &Notifications::downloads),
      field("crashes", &Notifications::crashes),
      field("gameUpdates", &Notifications::game_updates),
  };
  return json::read_record(n, road, "struct Notifications", Notifications{}, fields);
}

const std::vector<Field<Settings>>& settings_fields() {
  static const std::vector<Field<Settings>> fields = {
      field("theme", &Settings::theme),
      field("accent", &Settings::accent),
      field("glassIntensity", &Settings::glass_intensity),
      field("blur", &Settings::blur),
      field("transparency", &Settings::transparency),
      field("background", &Settings::background, &read_background),
      field("motion", &Settings::motion),
      field("ambientEffects", &Settings::ambient_effects),
      field("uiScale", &Settings::ui_scale),
      field("startupPage", &Settings::startup_page),
      field("onGameLaunch", &Settings::on_game_launch),
      field("reopenOnExit", &Settings::reopen_on_exit),
      field("showNews", &Settings::show_news),
      field("checkUpdates", &Settings::check_updates),
      field("notifications", &Settings::notifications, &read_notifications),
      field("cosmetics", &Settings::cosmetics),
      field("discordPresence", &Settings::discord_presence),
      field("discordShowServer", &Settings::discord_show_server),
      field("memories", &Settings::memories),
      field("memoriesEveryAdvancement", &Settings::memories_every_advancement),
      field("clips", &Settings::clips),
      field("clipSeconds", &Settings::clip_seconds),
      field("clipQuality", &Settings::clip_quality),
      field("clipsMaxMb", &Settings::clips_max_mb),
      field("gameDataDir", &Settings::game_data_dir),
      field("downloadConcurrency", &Settings::download_concurrency),
      field("defaultMemoryMb", &Settings::default_memory_mb),
      field("defaultJvmArgs", &Settings::default_jvm_args),
      field("defaultVersion", &Settings::default_version),
      field("defaultLoader", &Settings::default_loader),
      field("msaClientId", &Settings::msa_client_id),
      field("activeAccount", &Settings::active_account),
      field("selectedInstance", &Settings::selected_instance),
      field("onboarded", &Settings::onboarded),
  };
  return fields;
}

void write_settings(json::Writer& w, const Settings& s) {
  w.begin_object();
  w.member("theme", s.theme);
  w.member("accent", s.accent);
  w.member("glassIntensity", s.glass_intensity);
  w.member("blur", s.blur);
  w.member("transparency", s.transparency);
  w.key("background").begin_object();
  w.member("kind", s.background.kind);
  w.member("value", s.background.value);
  w.member("dim", s.background.dim);
  w.end_object();
  w.member("motion", s.motion);
  w.member("ambientEffects", s.ambient_effects);
  w.member("uiScale", s.ui_scale);
  w.member("startupPage", s.startup_page);
  w.member("onGameLaunch", s.on_game_launch);
  w.member("reopenOnExit", s.reopen_on_exit);
  w.member("showNews", s.show_news);
  w.member("checkUpdates", s.check_updates);
  w.key("notifications").begin_object();
  w.member("downloads", s.notifications.downloads);
  w.member("crashes", s.notifications.crashes);
  w.member("gameUpdates", s.notifications.game_updates);
  w.end_object();
  w.member("cosmetics", s.cosmetics);
  w.member("discordPresence", s.discord_presence);
  w.member("discordShowServer", s.discord_show_server);
  w.member("memories", s.memories);
  w.member("memoriesEveryAdvancement", s.memories_every_advancement);
  w.member("clips", s.clips);
  w.member("clipSeconds", s.clip_seconds);
  w.member("clipQuality", s.clip_quality);
  w.member("clipsMaxMb", s.clips_max_mb);
  w.member("gameDataDir", s.game_data_dir);
  w.member("downloadConcurrency", s.download_concurrency);
  w.member("defaultMemoryMb", s.default_memory_mb);
  w.member("defaultJvmArgs", s.default_jvm_args);
  w.member("defaultVersion", s.default_version);
  w.member("defaultLoader", s.default_loader);
  w.member("msaClientId", s.msa_client_id);
  w.member("activeAccount", s.active_account);
  w.member("selectedInstance", s.selected_instance);
  w.member("onboarded", s.onboarded);
  w.end_object();
}

}  // namespace

json::ReadResult<Settings> settings_from_node(const Node& n, Road road) {
  return json::read_record(n, road, "struct Settings", default_settings(), settings_fields());
}

Result<Settings> parse_settings(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto s = settings_from_node(*doc, Road::Text);
  if (!s) return fail(json::to_error(s.error()));
  return std::move(*s);
}

Result<Settings> settings_from_value(const json::Value& v) {
  auto s = settings_from_node(json::from_value(v), Road::Value);
  if (!s) return fail(json::to_error(s.error()));
  return std::move(*s);
}

std::string settings_file_text(const Settings& s) {
  json::Writer w(json::Writer::Style::Pretty);
  write_settings(w, s);
  return w.take();
}

Status write_settings_file(const std::filesystem::path& path, const Settings& s) {
  return write_atomic(path, settings_file_text(s), Durability::Record);
}

void serialize_settings(const Settings& s, std::string& out) {
  out += compact_settings(s);
}

std::string compact_settings(const Settings& s) {
  json::Writer w;
  write_settings(w, s);
  return w.take();
}

}  // namespace quarn
