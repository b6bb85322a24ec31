// Modrinth's answers: a version, a project's versions, projects, the versions
// found by digest, and any other answer kept as a generic value.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "modrinth/modrinth_body.hpp"
#include "modrinth/records.hpp"
#include "modrinth/version_files.hpp"
#include "support/record_checks.hpp"

namespace {

using namespace quarn;

bool same_project(const MrProject& a, const MrProject& b) {
  return a.id == b.id && a.slug == b.slug && a.title == b.title && a.description == b.description &&
         a.icon_url == b.icon_url && a.project_type == b.project_type;
}

// Projects have no writer: both roads must still give the same members.
void check_projects(const json::Node& doc) {
  const json::Node by_value = json::from_value(json::to_value(doc));
  if (auto p = json::read_as<MrProject>(doc, json::Road::Text)) {
    auto q = json::read_as<MrProject>(by_value, json::Road::Value);
    fuzz::expect(q && same_project(*p, *q), "the two roads read different projects");
  }
  if (auto ps = json::read_as<std::vector<MrProject>>(doc, json::Road::Text)) {
    auto qs = json::read_as<std::vector<MrProject>>(by_value, json::Road::Value);
    fuzz::expect(qs && qs->size() == ps->size(), "the two roads read different project lists");
    for (std::size_t i = 0; i < ps->size(); ++i)
      fuzz::expect(same_project((*ps)[i], (*qs)[i]), "the two roads read different projects");
  }
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = json::parse_document(text);
  if (doc) {
    fuzz::check_record_roads<MrVersion>(*doc);
    fuzz::check_record_roads<std::vector<MrVersion>>(*doc);
    check_projects(*doc);
    // What the client hands on for a record of that type is exactly this.
    auto version = decode_modrinth_body<MrVersion>(text);
    fuzz::expect(
        version.has_value() == json::read_as<MrVersion>(*doc, json::Road::Text).has_value(),
        "the body decoder and the record reader disagree");
  }

  auto by_hash = read_versions_by_hash(text);
  if (by_hash) {
    fuzz::expect(doc.has_value(), "versions read from a body that does not parse");
    for (const auto& [digest, version] : *by_hash) {
      const std::string out = fuzz::written_as(version);
      auto again = decode_modrinth_body<MrVersion>(out);
      fuzz::expect(again && fuzz::written_as(*again) == out,
                   "a version found by digest does not read back");
    }
  }
  return 0;
}
