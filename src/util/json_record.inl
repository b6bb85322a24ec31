#pragma once
// Templates of the record toolkit; included at the end of util/json.hpp.

#include <cstddef>
#include <limits>
#include <map>
#include <type_traits>

namespace quarn::json {

namespace detail {

template <class M>
struct IsOptional : std::false_type {};
template <class X>
struct IsOptional<std::optional<X>> : std::true_type {};

template <class M>
struct IsVector : std::false_type {};
template <class X, class A>
struct IsVector<std::vector<X, A>> : std::true_type {};

template <class M>
struct IsMap : std::false_type {};
template <class X, class C, class A>
struct IsMap<std::map<std::string, X, C, A>> : std::true_type {};

// Whether read_document reads M straight from the text: lists and maps,
// also optional ones, whose values may be many.
template <class M>
constexpr bool streams() {
  if constexpr (IsVector<M>::value || IsMap<M>::value)
    return true;
  else if constexpr (IsOptional<M>::value)
    return streams<typename M::value_type>();
  else
    return false;
}

template <class M>
concept HasWriteNode = requires(Writer& w, const M& m) {
  write_node(w, m);
};

template <class M>
concept HasReadNode = requires(const Node& n, Road road) {
  read_node(n, road, std::type_identity<M>{});
};

// Whether read_as<M> has a way to read M; a table of a record that is only
// written (a reply, an event) gets no readers.
template <class M>
constexpr bool readable() {
  if constexpr (std::is_same_v<M, std::string> || std::is_arithmetic_v<M> ||
                std::is_same_v<M, Value>)
    return true;
  else if constexpr (IsOptional<M>::value || IsVector<M>::value)
    return readable<typename M::value_type>();
  else if constexpr (IsMap<M>::value)
    return readable<typename M::mapped_type>();
  else
    return HasReadNode<M>;
}

// Whether write_as<M> has a way to write M; a table of a record that is only
// read gets no writers.
template <class M>
constexpr bool writable() {
  if constexpr (std::is_same_v<M, std::string> || std::is_arithmetic_v<M> ||
                std::is_same_v<M, Value> || std::is_same_v<M, std::nullptr_t>)
    return true;
  else if constexpr (IsOptional<M>::value || IsVector<M>::value)
    return writable<typename M::value_type>();
  else if constexpr (IsMap<M>::value)
    return writable<typename M::mapped_type>();
  else
    return HasWriteNode<M>;
}

template <class M>
concept HasTsNode = requires(TsSink& ts) {
  { ts_node(ts, std::type_identity<M>{}) } -> std::convertible_to<std::string>;
};

// The reader's name of an integer type: "u8" .. "u64", "i8" .. "i64".
template <class I>
constexpr const char* int_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

// Integers of any width, with the strict rules of read_u64/read_i64.
template <class I>
ReadResult<I> read_int(const Node& n, Road road) {
  constexpr const char* name = int_name<I>();
  if (n.type == Node::Type::UInt) {
    if (n.uint_value > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
      return std::unexpected(invalid_value(n, name, road));
    return static_cast<I>(n.uint_value);
  }
  if (n.type == Node::Type::Int) {
    if constexpr (std::is_signed_v<I>) {
      if (n.int_value >= static_cast<std::int64_t>(std::numeric_limits<I>::min()))
        return static_cast<I>(n.int_value);
    }
    return std::unexpected(invalid_value(n, name, road));
  }
  return std::unexpected(invalid_type(n, name, road));
}

ReadError duplicate_field(std::string_view key, Position at, Road road);
ReadError missing_field(std::string_view key, Position at, Road road);
ReadError record_too_short(std::size_t index, std::string_view expecting, std::size_t fields,
                           Position at, Road road);
ReadError record_too_long(const Node& array, std::size_t fields, Road road);
// The text road's error for a record given as an array with a value too many.
ReadError surplus_value(Position first);

template <class M>
using ReadFn = ReadResult<M> (*)(const Node&, Road);
template <class M>
using WriteFn = void (*)(Writer&, const M&);
template <class M>
using TextReadFn = ReadResult<M> (*)(TextReader&);

template <class M>
ReadResult<M> read_text_as(TextReader& r);

template <class M>
constexpr WriteFn<M> default_writer() {
  if constexpr (writable<M>())
    return &write_as<M>;
  else
    return nullptr;
}

template <class T, class M>
Field<T> make_field(const char* key, M T::*member, bool required, ReadFn<M> reader,
                    WriteFn<M> writer, TextReadFn<M> text_reader) {
  Field<T> f{key, required,
             [member, reader](const Node& n, Road road, T& t) -> std::expected<void, ReadError> {
               if (!reader)
                 return std::unexpected(invalid_type(n, "a record that is only written", road));
               auto v = reader(n, road);
               if (!v) return std::unexpected(std::move(v.error()));
               t.*member = std::move(*v);
               return {};
             }};
  if (writer)
    f.write = [key, member, writer](Writer& w, const T& t, Absent absent) {
      if constexpr (IsOptional<M>::value) {
        if (absent == Absent::Omit && !(t.*member)) return;
      }
      w.key(key);
      writer(w, t.*member);
    };
  if constexpr (IsOptional<M>::value) {
    f.nullable = true;
    if constexpr (describable<typename M::value_type>())
      if (writer == default_writer<M>()) f.ts = &ts_type<typename M::value_type>;
  } else if constexpr (describable<M>()) {
    if (writer == default_writer<M>()) f.ts = &ts_type<M>;
  }
  if (text_reader)
    f.stream = [member, text_reader](TextReader& r, T& t) -> std::expected<void, ReadError> {
      auto v = text_reader(r);
      if (!v) return std::unexpected(std::move(v.error()));
      t.*member = std::move(*v);
      return {};
    };
  return f;
}

template <class M>
constexpr ReadFn<M> default_reader() {
  if constexpr (readable<M>())
    return &read_as<M>;
  else
    return nullptr;
}

template <class M>
constexpr TextReadFn<M> default_text_reader() {
  if constexpr (streams<M>() && readable<M>())
    return &read_text_as<M>;
  else
    return nullptr;
}

}  // namespace detail

template <class M>
ReadResult<M> read_as(const Node& n, Road road) {
  if constexpr (std::is_same_v<M, Value>) {
    return to_value(n);
  } else if constexpr (std::is_same_v<M, std::string>) {
    return read_string(n, road);
  } else if constexpr (std::is_same_v<M, bool>) {
    return read_bool(n, road);
  } else if constexpr (std::is_same_v<M, float>) {
    return read_f32(n, road);
  } else if constexpr (std::is_same_v<M, double>) {
    return read_f64(n, road);
  } else if constexpr (std::is_integral_v<M>) {
    return detail::read_int<M>(n, road);
  } else if constexpr (detail::IsOptional<M>::value) {
    if (n.type == Node::Type::Null) return M{};
    auto inner = read_as<typename M::value_type>(n, road);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return M{std::move(*inner)};
  } else if constexpr (detail::IsVector<M>::value) {
    if (n.type != Node::Type::Array) return std::unexpected(invalid_type(n, "a sequence", road));
    M out;
    out.reserve(n.items.size());
    for (const Node& item : n.items) {
      auto v = read_as<typename M::value_type>(item, road);
      if (!v) return std::unexpected(std::move(v.error()));
      out.push_back(std::move(*v));
    }
    return out;
  } else if constexpr (detail::IsMap<M>::value) {
    if (n.type != Node::Type::Object) return std::unexpected(invalid_type(n, "a map", road));
    M out;
    for (const auto& [key, value] : n.members) {
      auto v = read_as<typename M::mapped_type>(value, road);
      if (!v) return std::unexpected(std::move(v.error()));
      // Placed at the end without a search when the keys come in order, as
      // the value road and an asset index give them.
      out.insert_or_assign(out.end(), key, std::move(*v));
    }
    return out;
  } else {
    return read_node(n, road, std::type_identity<M>{});
  }
}

template <class M>
void write_as(Writer& w, const M& v) {
  if constexpr (std::is_same_v<M, std::nullptr_t>) {
    w.null();
  } else if constexpr (std::is_same_v<M, std::string>) {
    w.value(std::string_view(v));
  } else if constexpr (std::is_same_v<M, bool> || std::is_floating_point_v<M> ||
                       std::is_same_v<M, Value>) {
    w.value(v);
  } else if constexpr (std::is_integral_v<M>) {
    if constexpr (std::is_signed_v<M>)
      w.value(static_cast<std::int64_t>(v));
    else
      w.value(static_cast<std::uint64_t>(v));
  } else if constexpr (detail::IsOptional<M>::value) {
    if (v)
      write_as<typename M::value_type>(w, *v);
    else
      w.null();
  } else if constexpr (detail::IsVector<M>::value) {
    w.begin_array();
    for (const auto& item : v) write_as<typename M::value_type>(w, item);
    w.end_array();
  } else if constexpr (detail::IsMap<M>::value) {
    w.begin_object();
    for (const auto& [key, item] : v) {
      w.key(key);
      write_as<typename M::mapped_type>(w, item);
    }
    w.end_object();
  } else {
    write_node(w, v);
  }
}

template <class M>
constexpr bool describable() {
  if constexpr (std::is_same_v<M, std::string> || std::is_arithmetic_v<M> ||
                std::is_same_v<M, Value> || std::is_same_v<M, std::nullptr_t>)
    return true;
  else if constexpr (detail::IsOptional<M>::value || detail::IsVector<M>::value)
    return describable<typename M::value_type>();
  else if constexpr (detail::IsMap<M>::value)
    return describable<typename M::mapped_type>();
  else
    return detail::HasTsNode<M>;
}

template <class M>
std::string ts_type(TsSink& ts) {
  if constexpr (std::is_same_v<M, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<M, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<M>) {
    return "number";
  } else if constexpr (std::is_same_v<M, Value>) {
    return "unknown";
  } else if constexpr (std::is_same_v<M, std::nullptr_t>) {
    return "null";
  } else if constexpr (detail::IsOptional<M>::value) {
    return ts_nullable(ts_type<typename M::value_type>(ts));
  } else if constexpr (detail::IsVector<M>::value) {
    return ts_array(ts_type<typename M::value_type>(ts));
  } else if constexpr (detail::IsMap<M>::value) {
    return "Record<string, " + ts_type<typename M::mapped_type>(ts) + ">";
  } else {
    return ts_node(ts, std::type_identity<M>{});
  }
}

namespace detail {

template <class T>
std::string ts_fields(TsSink& ts, std::string_view name, const std::vector<Field<T>>& fields,
                      bool written, Absent absent) {
  if (!ts.begin(name)) return std::string(name);
  std::vector<TsMember> members;
  for (const Field<T>& f : fields) {
    TsMember m{f.key, "unknown", false};
    if (f.ts)
      m.type = f.ts(ts);
    else
      ts.fault(std::string(name) + "." + f.key + " has no TypeScript type: state it with typed()");
    if (written && f.nullable && (absent == Absent::Omit || f.omitted))
      m.optional = true;
    else if (f.nullable)
      m.type = ts_nullable(m.type);
    if (!written) m.optional = !f.required;
    members.push_back(std::move(m));
  }
  ts.define(name, std::move(members));
  return std::string(name);
}

}  // namespace detail

template <class T>
std::string ts_record(TsSink& ts, std::string_view name, const std::vector<Field<T>>& fields,
                      Absent absent) {
  return detail::ts_fields(ts, name, fields, true, absent);
}

template <class T>
std::string ts_read_record(TsSink& ts, std::string_view name, const std::vector<Field<T>>& fields) {
  return detail::ts_fields(ts, name, fields, false, Absent::Null);
}

template <class T>
void write_members(Writer& w, const T& v, const std::vector<Field<T>>& fields, Absent absent) {
  for (const Field<T>& f : fields) f.write(w, v, absent);
}

template <class T>
void write_record(Writer& w, const T& v, const std::vector<Field<T>>& fields, Absent absent) {
  w.begin_object();
  write_members(w, v, fields, absent);
  w.end_object();
}

template <class T>
ReadResult<T> read_record(const Node& n, Road road, std::string_view expecting, T init,
                          const std::vector<Field<T>>& fields) {
  if (n.type == Node::Type::Object) {
    std::vector<bool> seen(fields.size(), false);
    for (std::size_t m = 0; m < n.members.size(); ++m) {
      const auto& [key, value] = n.members[m];
      std::size_t f = 0;
      while (f < fields.size() && key != fields[f].key) ++f;
      if (f == fields.size()) continue;
      if (seen[f]) {
        Position at = m < n.key_ends.size() ? n.key_ends[m] : Position{};
        return std::unexpected(detail::duplicate_field(key, at, road));
      }
      seen[f] = true;
      if (auto r = fields[f].read(value, road, init); !r)
        return std::unexpected(std::move(r.error()));
    }
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (fields[f].required && !seen[f])
        return std::unexpected(detail::missing_field(fields[f].key, n.end, road));
    return init;
  }
  if (n.type == Node::Type::Array) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (f < n.items.size()) {
        if (auto r = fields[f].read(n.items[f], road, init); !r)
          return std::unexpected(std::move(r.error()));
      } else if (fields[f].required) {
        return std::unexpected(detail::record_too_short(f, expecting, fields.size(), n.end, road));
      }
    }
    if (n.items.size() > fields.size())
      return std::unexpected(detail::record_too_long(n, fields.size(), road));
    return init;
  }
  return std::unexpected(invalid_type(n, expecting, road));
}

template <class T, class M>
Field<T> field(const char* key, M T::*member, bool required) {
  return detail::make_field(key, member, required, detail::default_reader<M>(),
                            detail::default_writer<M>(), detail::default_text_reader<M>());
}

template <class T, class M>
Field<T> field(const char* key, M T::*member, ReadResult<M> (*reader)(const Node&, Road),
               bool required) {
  return detail::make_field<T, M>(key, member, required, reader, detail::default_writer<M>(),
                                  nullptr);
}

template <class T, class M>
Field<T> field(const char* key, M T::*member, ReadResult<M> (*reader)(const Node&, Road),
               void (*writer)(Writer&, const M&), bool required) {
  return detail::make_field<T, M>(key, member, required, reader, writer, nullptr);
}

template <class T, class S>
std::vector<Field<T>> embed(S T::*part, const std::vector<Field<S>>& fields) {
  std::vector<Field<T>> out;
  out.reserve(fields.size());
  for (const Field<S>& f : fields) {
    Field<T> g{f.key, f.required, [part, read = f.read](const Node& n, Road road, T& t) {
                 return read(n, road, t.*part);
               }};
    if (f.write)
      g.write = [part, write = f.write](Writer& w, const T& t, Absent absent) {
        write(w, t.*part, absent);
      };
    if (f.stream)
      g.stream = [part, stream = f.stream](TextReader& r, T& t) { return stream(r, t.*part); };
    g.ts = f.ts;
    g.nullable = f.nullable;
    g.omitted = f.omitted;
    out.push_back(std::move(g));
  }
  return out;
}

namespace detail {

// As read_as<M> reads the tree of the next value; lists and maps value by
// value, each value from a tree of its own.
template <class M>
ReadResult<M> read_text_as(TextReader& r) {
  if constexpr (IsVector<M>::value || IsMap<M>::value) {
    constexpr bool list = IsVector<M>::value;
    if (r.peek() != (list ? '[' : '{')) {
      auto n = r.value();
      if (!n) return std::unexpected(std::move(n.error()));
      return std::unexpected(invalid_type(*n, list ? "a sequence" : "a map", Road::Text));
    }
    if (auto opened = r.enter(); !opened) return std::unexpected(std::move(opened.error()));
    M out;
    std::string key;
    Position key_end;
    for (bool first = true;; first = false) {
      auto more = list ? r.next_item(first) : r.next_member(first, key, key_end);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return out;
      if constexpr (list) {
        auto v = read_text_as<typename M::value_type>(r);
        if (!v) return std::unexpected(std::move(v.error()));
        out.push_back(std::move(*v));
      } else {
        auto v = read_text_as<typename M::mapped_type>(r);
        if (!v) return std::unexpected(std::move(v.error()));
        out.insert_or_assign(out.end(), std::move(key), std::move(*v));
      }
    }
  } else if constexpr (streams<M>()) {  // an optional list or map
    if (r.peek() == 'n') {
      auto null = r.value();
      if (!null) return std::unexpected(std::move(null.error()));
      return M{};
    }
    auto inner = read_text_as<typename M::value_type>(r);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return M{std::move(*inner)};
  } else {
    auto n = r.value();
    if (!n) return std::unexpected(std::move(n.error()));
    return read_as<M>(*n, Road::Text);
  }
}

template <class T>
std::expected<void, ReadError> read_member_text(TextReader& r, const Field<T>& field, T& out) {
  if (field.stream) return field.stream(r, out);
  auto n = r.value();
  if (!n) return std::unexpected(std::move(n.error()));
  return field.read(*n, Road::Text, out);
}

// read_record's rules, in the order the tree road meets its faults.
template <class T>
ReadResult<T> read_record_text(TextReader& r, std::string_view expecting, T init,
                               const std::vector<Field<T>>& fields) {
  const int c = r.peek();
  if (c == '{') {
    if (auto opened = r.enter(); !opened) return std::unexpected(std::move(opened.error()));
    std::vector<bool> seen(fields.size(), false);
    std::string key;
    Position key_end;
    for (bool first = true;; first = false) {
      auto more = r.next_member(first, key, key_end);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      std::size_t f = 0;
      while (f < fields.size() && key != fields[f].key) ++f;
      if (f == fields.size()) {
        if (auto skipped = r.skip(); !skipped) return std::unexpected(std::move(skipped.error()));
        continue;
      }
      if (seen[f]) return std::unexpected(duplicate_field(key, key_end, Road::Text));
      seen[f] = true;
      if (auto read = read_member_text(r, fields[f], init); !read)
        return std::unexpected(std::move(read.error()));
    }
    const Position end = r.here();
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (fields[f].required && !seen[f])
        return std::unexpected(missing_field(fields[f].key, end, Road::Text));
    return init;
  }
  if (c == '[') {
    if (auto opened = r.enter(); !opened) return std::unexpected(std::move(opened.error()));
    bool open = true;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (open) {
        auto more = r.next_item(f == 0);
        if (!more) return std::unexpected(std::move(more.error()));
        open = *more;
      }
      if (open) {
        if (auto read = read_member_text(r, fields[f], init); !read)
          return std::unexpected(std::move(read.error()));
      } else if (fields[f].required) {
        return std::unexpected(record_too_short(f, expecting, fields.size(), r.here(), Road::Text));
      }
    }
    if (open) {
      auto more = r.next_item(fields.empty());
      if (!more) return std::unexpected(std::move(more.error()));
      if (*more) return std::unexpected(surplus_value(r.here()));
    }
    return init;
  }
  auto n = r.value();
  if (!n) return std::unexpected(std::move(n.error()));
  return std::unexpected(invalid_type(*n, expecting, Road::Text));
}

}  // namespace detail

template <class T>
ReadResult<T> read_document(std::string_view text, std::string_view expecting, T init,
                            const std::vector<Field<T>>& fields) {
  TextReader reader(text);
  auto record = detail::read_record_text(reader, expecting, std::move(init), fields);
  if (record) {
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return record;
  }
  // A record's fault stands only in a document without faults of its own
  // further on, which the tree road would have met first.
  if (!reader.broken()) {
    if (auto checked = detail::check_document(text); !checked)
      return std::unexpected(std::move(checked.error()));
  }
  return record;
}

}  // namespace quarn::json
