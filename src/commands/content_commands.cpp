// The instance's content as the web UI lists it.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/content_key.hpp"
#include "content/scan.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

// A ContentRow: all twelve members in their order, absent ones as null.
void write_content_row(json::Writer& w, const ContentFile& f) {
  w.begin_object();
  w.member("key", f.key);
  w.member("fileName", f.file_name);
  w.member("enabled", f.enabled);
  w.member("size", f.size);
  w.member("title", f.title);
  w.member("version", f.version);
  w.member("iconUrl", f.icon_url);
  w.member("localIcon", f.local_icon);
  w.member("projectId", f.project_id);
  w.member("versionId", f.version_id);
  w.member("source", f.source);
  w.member("modified", f.modified);
  w.end_object();
}

// The instance is found before the kind is looked at, so a call naming
// both badly reports the instance.
Result<std::string> list_content(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto kind = TRY(args.text("projectType"));
  auto instance = TRY(load_instance(folders(state), id));
  auto folder = TRY(content_folder(kind));
  auto rows = TRY(scan_content(core(state), *state.content_locks, instance, folder));
  json::Writer w;
  w.begin_array();
  for (const ContentFile& f : rows) write_content_row(w, f);
  w.end_array();
  return w.take();
}

}  // namespace

void add_content_commands(CommandTable& table) {
  table.add("list_content", Runs::Async, list_content);
}

}  // namespace quarn
