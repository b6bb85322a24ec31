#pragma once

namespace quarn {

template <class T>
Result<T> Args::record(std::string_view key,
                       const std::function<json::ReadResult<T>(const json::Node&)>& reader) const {
  auto v = TRY(raw(key, true));
  auto r = reader(json::from_value(*v));
  if (!r) return fail(invalid(key, r.error().message));
  return std::move(*r);
}

template <class T>
Result<std::optional<T>> Args::opt_record(
    std::string_view key,
    const std::function<json::ReadResult<T>(const json::Node&)>& reader) const {
  auto v = TRY(raw(key, false));
  if (v == nullptr || v->is_null()) return std::optional<T>{};
  auto r = reader(json::from_value(*v));
  if (!r) return fail(invalid(key, r.error().message));
  return std::optional<T>(std::move(*r));
}

}  // namespace quarn
