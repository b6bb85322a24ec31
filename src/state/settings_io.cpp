// The settings record as JSON: one table per record reads both roads and
// writes settings.json and the compact form for the UI. Key order here is the
// record's order.

#include "platform/fs.hpp"
#include "state/settings.hpp"

namespace quarn {

using json::field;
using json::Field;
using json::Node;
using json::Road;

namespace {

// The function-local static is built on the first call, under the language's guarantee that
// concurrent first callers wait for it, and later calls get the same vector. Each line ties a JSON
// key to a member pointer, so the reader, the writer and the TypeScript output can't disagree
// about a key.
const std::vector<Field<Background>>& background_fields() {
  static const std::vector<Field<Background>> fields = {
      field("kind", &Background::kind),
      field("value", &Background::value),
      field("dim", &Background::dim),
  };
  return fields;
}

// The key and the member name are independent: "gameUpdates" stands for game_updates. Renaming the
// member leaves the JSON alone, while changing the string changes the key that is read, written
// and declared to the UI.
const std::vector<Field<Notifications>>& notifications_fields() {
  static const std::vector<Field<Notifications>> fields = {
      field("downloads", &Notifications::downloads),
      field("crashes", &Notifications::crashes),
      field("gameUpdates", &Notifications::game_updates),
  };
  return fields;
}

// A new member of Settings reaches JSON only through a line here. "background" and "notifications"
// are records themselves, with tables and node functions of their own in this namespace.
const std::vector<Field<Settings>>& settings_fields() {
  static const std::vector<Field<Settings>> fields = {
      field("theme", &Settings::theme),
      field("accent", &Settings::accent),
      field("glassIntensity", &Settings::glass_intensity),
      field("blur", &Settings::blur),
      field("transparency", &Settings::transparency),
      field("background", &Settings::background),
      field("motion", &Settings::motion),
      field("ambientEffects", &Settings::ambient_effects),
      field("uiScale", &Settings::ui_scale),
      field("startupPage", &Settings::startup_page),
      field("onGameLaunch", &Settings::on_game_launch),
      field("reopenOnExit", &Settings::reopen_on_exit),
      field("showNews", &Settings::show_news),
      field("checkUpdates", &Settings::check_updates),
      field("notifications", &Settings::notifications),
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

}  // namespace

// The type_identity argument carries no data. It picks the overload, since functions that differ
// only in their return type can't be overloaded.
json::ReadResult<Background> read_node(const Node& n, Road road, std::type_identity<Background>) {
  return json::read_record(n, road, "struct Background", Background{}, background_fields());
}

void write_node(json::Writer& w, const Background& b) {
  json::write_record(w, b, background_fields());
}

// The Notifications{} handed over is the record the read starts from, so the member initialisers
// of the type supply its starting values.
json::ReadResult<Notifications> read_node(const Node& n, Road road,
                                          std::type_identity<Notifications>) {
  return json::read_record(n, road, "struct Notifications", Notifications{},
                           notifications_fields());
}

void write_node(json::Writer& w, const Notifications& n) {
  json::write_record(w, n, notifications_fields());
}

// The name given to the UI is "BackgroundSettings", not the C++ name Background; the keys still
// come from the table that reads and writes the record.
std::string ts_node(json::TsSink& ts, std::type_identity<Background>) {
  return json::ts_record(ts, "BackgroundSettings", background_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<Notifications>) {
  return json::ts_record(ts, "NotificationSettings", notifications_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<Settings>) {
  return json::ts_record(ts, "Settings", settings_fields());
}

// The overload chosen by type and the named function share one body, so a Settings read either way
// starts from the same defaults.
json::ReadResult<Settings> read_node(const Node& n, Road road, std::type_identity<Settings>) {
  return settings_from_node(n, road);
}

// The style is the caller's choice, made when it built the writer; settings_file_text picks the
// pretty one for the file.
void write_node(json::Writer& w, const Settings& s) {
  json::write_record(w, s, settings_fields());
}

// Starts from default_settings(), where the two nested records start from a plain
// value-initialised one. Both public readers below pass through here, and `road` says which kind
// of source the node came from.
json::ReadResult<Settings> settings_from_node(const Node& n, Road road) {
  return json::read_record(n, road, "struct Settings", default_settings(), settings_fields());
}

// Fails at either of two steps: text that isn't JSON stops at parse_document, and a document that
// doesn't fit the record stops at settings_from_node. Both errors go through json::to_error, so
// the caller handles a single error type.
Result<Settings> parse_settings(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto s = settings_from_node(*doc, Road::Text);
  if (!s) return fail(json::to_error(s.error()));
  return std::move(*s);
}

// The value is parsed already, so only the record step can fail here. Road::Value marks the
// source, where parse_settings passes Road::Text.
Result<Settings> settings_from_value(const json::Value& v) {
  auto s = settings_from_node(json::from_value(v), Road::Value);
  if (!s) return fail(json::to_error(s.error()));
  // `*s` is an lvalue inside another result type, so without the move the whole record would be
  // copied into the returned one.
  return std::move(*s);
}

std::string settings_file_text(const Settings& s) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_record(w, s, settings_fields());
  return w.take();
}

// The full text exists before write_atomic is called. Takes no lock itself: SettingsSlot calls it
// with store_lock_ held and swaps the held record only if the status returned here is a success.
Status write_settings_file(const std::filesystem::path& path, const Settings& s) {
  return write_atomic(path, settings_file_text(s), Durability::Record);
}

}  // namespace quarn
