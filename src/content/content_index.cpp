/*
 * Reads and writes content.json as a whole. Loading is forgiving and turns any failure into an
 * empty index, while saving first sets aside a file that parse_content_index refuses, so that an
 * empty index from a failed load does not wipe out the old records. A caller that changes the
 * index must hold the content lock from load to save, as nothing here takes it.
 */
#include "content/content_index.hpp"

#include "content/content_lock.hpp"
#include "instances/store.hpp"
#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"

namespace quarn {

namespace fs = std::filesystem;

fs::path content_index_file(const Folders& folders, std::string_view id) {
  return instance_dir(folders, id) / "content.json";
}

Result<ContentIndex> parse_content_index(std::string_view text) {
  // The budget works out to 16 MiB / 16 = 1,048,576 values, about three times what 20,000 entries
  // need.
  auto doc = json::parse_document(text, kListValueBudget);
  if (!doc) return fail(json::to_error(doc.error()));
  if (doc->type != json::Node::Type::Object)
    return fail(json::to_error(json::invalid_type(*doc, "a map", json::Road::Text)));
  ContentIndex index;
  for (const auto& [key, value] : doc->members) {
    auto entry = json::read_as<ContentEntry>(value, json::Road::Text);
    if (!entry) return fail(json::to_error(entry.error()));
    index.insert_or_assign(key, std::move(*entry));
  }
  return index;
}

// The map is sorted by key, so equal indexes give equal text whatever order their entries were
// added in.
std::string content_index_text(const ContentIndex& index) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  for (const auto& [key, entry] : index) {
    w.key(key);
    write_node(w, entry);
  }
  w.end_object();
  return w.take();
}

ContentIndex load_content_index(const Folders& folders, std::string_view id) {
  auto text = read_file(content_index_file(folders, id));
  if (!text) return {};
  auto index = parse_content_index(*text);
  return index ? std::move(*index) : ContentIndex{};
}

Status save_content_index(const Folders& folders, std::string_view id, const ContentIndex& index) {
  const fs::path file = content_index_file(folders, id);
  // The records of a damaged file stay readable by hand; without a copy
  // the file is not replaced.
  TRY(keep_unreadable_aside(
      file, [](std::string_view text) { return parse_content_index(text).has_value(); }));
  return write_cache_file(file, content_index_text(index));
}

// One lock for each instance id, so work on different instances does not wait on each other.
KeyedLocks::Hold hold_content_lock(ContentLocks& locks, std::string_view instance_id) {
  return locks.locks.hold(std::string(instance_id));
}

}  // namespace quarn
