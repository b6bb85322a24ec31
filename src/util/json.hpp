#pragma once
// The JSON record toolkit: every record the program reads or writes goes
// through here, so that both reading roads (from text, from an already parsed
// value) and every writer follow one set of rules.
//
// Reading road 1, from text: `parse_document` keeps members in document order,
// keeps repeated keys (records reject them), rejects a byte-order mark and
// anything but whitespace after the value, and records where each value ends
// so record errors can say " at line {} column {}".
// Reading road 2, from a parsed value (command arguments): `from_value`
// converts an nlohmann value; members come in byte order of their keys, a
// repeated key already collapsed to its last value, and errors carry no
// position.
// Both roads produce a `Node`; record readers work on nodes.
// A large document that is one record is read on road 1 without its whole
// tree: `read_document` walks the text with a `TextReader` and reads each
// value of the record's lists and maps as the text gives it, so that only one
// value's tree exists at a time; its result and errors are those of the tree.
//
// A record is described once, by a table of `Field`s: the same table reads it
// on both roads and writes it, members in table order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.hpp"
#include "util/json_ts.hpp"

namespace quarn::json {

using Value = nlohmann::json;  // generic value, objects as byte-ordered maps

enum class Road { Text, Value };

struct Position {
  std::size_t line = 0;    // 1-based; 0 when unknown (value road)
  std::size_t column = 0;  // 1-based column of the last character read
};

struct Node {
  enum class Type { Null, Bool, Int, UInt, Float, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::int64_t int_value = 0;    // Int: negative integers that fit 64 bits
  std::uint64_t uint_value = 0;  // UInt: non-negative integers without fraction/exponent
  double float_value = 0;        // Float: any number written with a fraction or exponent,
                                 // an integer beyond 64 bits, and "-0"
  std::string text;              // String value; for numbers the literal as written
  std::vector<Node> items;       // Array
  std::vector<std::pair<std::string, Node>> members;  // Object, in road order
  // Text road only. `begin` is the position just before the value's first
  // character (where a wrong-typed array or object is reported); `end` is
  // where its last character is.
  Position begin;
  Position end;
  // Object, text road: where a repeat of each member's key is reported (the
  // key's closing quote, or the white space behind it).
  std::vector<Position> key_ends;
};

// A failure while reading a record: the message without position, and the
// position to append on the text road.
struct ReadError {
  std::string message;
  Position at;
  Road road = Road::Value;
  std::string text() const;  // message + " at line {} column {}" on the text road
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// How many values one tree may hold. A value's node costs about 170 bytes
// however short its text ("0," is two), so a document is bounded by its
// values as well as its bytes: this is one value for every 128 bytes of the
// largest document read whole (32 MiB), several times the count of the
// largest real one (a Modrinth version list of a thousand versions holds
// some 70,000), and holds a tree to under 50 MB whatever its text.
inline constexpr std::size_t kDocumentValueBudget = (std::size_t{32} << 20) / 128;

// Road 1. Syntax errors use the same wording and positions
// ("expected value at line 1 column 1", "trailing characters at line 3 column 2",
// "EOF while parsing an object at line 5 column 0"...). A document of more
// than `max_values` values fails with "too many values" where the first one
// too many begins; a document of a smaller cap passes a smaller budget.
ReadResult<Node> parse_document(std::string_view text,
                                std::size_t max_values = kDocumentValueBudget);
// What to_value(parse_document(text, max_values)) gives, value and error,
// built straight from the text without the tree: a document passed on as a
// generic value costs that value's memory alone.
ReadResult<Value> parse_generic(std::string_view text,
                                std::size_t max_values = kDocumentValueBudget);
// Road 2.
Node from_value(const Value& v);
// Back to a generic value (a repeated key keeps its last value).
Value to_value(const Node& n);
// Parse text (road 1) and then hand back a generic value (for caches and
// documents read without a record).
Result<Value> parse_value(std::string_view text);

// The last member named `key` of an object, as a generic value keeps a
// repeated key; nullptr when `n` is no object or has no such member.
const Node* last_member(const Node& n, std::string_view key);

// serde-style descriptions of a found value: `string "x"`, `integer `5``,
// `floating point `5.0``, `boolean `true``, `null`, `sequence`, `map`.
std::string describe(const Node& n);
ReadError invalid_type(const Node& n, std::string_view expected, Road road);
ReadError invalid_value(const Node& n, std::string_view expected, Road road);

// Scalars, with the strict rules: integers never from a number written with a
// fraction or exponent; negatives are an invalid value for unsigned targets.
// `expected` names the type in the reader's words ("a string", "a boolean",
// "u32", "usize", "f32").
ReadResult<std::string> read_string(const Node& n, Road road);
ReadResult<bool> read_bool(const Node& n, Road road);
ReadResult<std::uint32_t> read_u32(const Node& n, Road road);
ReadResult<std::uint64_t> read_u64(const Node& n, Road road, std::string_view expected = "u64");
// A count, as read_u64 with the reader's word "usize".
ReadResult<std::uint64_t> read_usize(const Node& n, Road road);
ReadResult<std::int64_t> read_i64(const Node& n, Road road);
ReadResult<float> read_f32(const Node& n, Road road);
ReadResult<double> read_f64(const Node& n, Road road);
ReadResult<std::vector<std::string>> read_string_list(const Node& n, Road road);

// An object whose members are all texts (a file's digests by algorithm, a
// map of options). Unlike a map read by read_as, a key given twice is refused
// on the text road ("duplicate key `{}`"); the value road has already kept
// the last.
using TextMap = std::map<std::string, std::string>;
ReadResult<TextMap> read_text_map(const Node& n, Road road);

class Writer;
class TextReader;

// How a table writes an optional member that is absent: `null` (the
// program's own files and replies, most parts of a version document) or no
// member at all (a version document's library entries).
enum class Absent { Null, Omit };

// One member of a record's table. T starts from its defaults (the caller
// passes them); `read` reads its node into T. `write` writes the key and the
// value; it is empty when the member's type has no writer (records that are
// only read), and such a table must not be written.
template <class T>
struct Field {
  const char* key;
  bool required;  // missing → "missing field `key`"; optional fields keep the default
  std::function<std::expected<void, ReadError>(const Node&, Road, T&)> read;
  std::function<void(Writer&, const T&, Absent)> write = {};
  // Road 1 straight from the text (read_document); empty when the member is
  // read from its tree. field() fills it for the lists and maps read_as
  // reads, the parts of a document that grow long.
  std::function<std::expected<void, ReadError>(TextReader&, T&)> stream = {};
  // The member's TypeScript type when present (for std::optional<X>, X's),
  // derived by field() from the member's type; empty where the member has a
  // writer of its own, which states its type with typed().
  TsFn ts = {};
  bool nullable = false;  // an optional: absent is null, or no member (Absent::Omit)
  bool omitted = false;   // absent is no member whatever the table's Absent (omit_absent)
};

// The field written as no member when absent, in a table whose other
// optionals are written as null.
template <class T>
Field<T> omit_absent(Field<T> f) {
  if (f.write)
    f.write = [write = std::move(f.write)](Writer& w, const T& t, Absent) {
      write(w, t, Absent::Omit);
    };
  f.omitted = true;
  return f;
}

// The field with its TypeScript type stated: a writer of its own, or a
// closed set of values (ts_literals) the page narrows on.
template <class T>
Field<T> typed(Field<T> f, std::string ts_type) {
  f.ts = ts_text(std::move(ts_type));
  return f;
}
template <class T>
Field<T> typed(Field<T> f, TsFn ts_type) {
  f.ts = std::move(ts_type);
  return f;
}

// Reads an object (members by key, unknown keys skipped, repeated key on the
// text road → "duplicate field `key`") or an array (values in field order; a
// short array keeps the defaults of the rest unless a required field is missing:
// "invalid length {n}, expected {expecting}"; a surplus value:
// "trailing characters" on the text road, "invalid length {n}, expected fewer
// elements in array" on the value road). Anything else is
// invalid_type(n, expecting). `expecting` is the record's name in the reader's
// words, "struct Settings".
template <class T>
ReadResult<T> read_record(const Node& n, Road road, std::string_view expecting, T init,
                          const std::vector<Field<T>>& fields);

// What read_record(*parse_document(text), Road::Text, ...) gives, value and
// error alike (a fault of the text anywhere comes before the record's), read
// straight from the text: members that stream are read value by value, each
// value's tree dropped once read, and unknown members are checked and
// skipped, so the document's whole tree is never built.
template <class T>
ReadResult<T> read_document(std::string_view text, std::string_view expecting, T init,
                            const std::vector<Field<T>>& fields);

// Reads one value as M: the scalars above, std::optional<X> (null → absent),
// std::vector<X> ("a sequence"), std::map<std::string, X> ("a map"; a repeated
// key keeps its last value), a generic Value (kept as read), and any record
// type R for which a function `read_node(const Node&, Road,
// std::type_identity<R>)` is found by ADL.
template <class M>
ReadResult<M> read_as(const Node& n, Road road);

// Writes one value of M, the types read_as reads: integers, bool, float and
// double through Writer::value, an absent optional as null, a vector as an
// array, a map as an object in key order, a generic Value in its own order,
// std::nullptr_t as null, and a record R through `write_node(Writer&, const
// R&)`, found by ADL.
template <class M>
void write_as(Writer& w, const M& v);

// The TypeScript type of the values write_as<M> writes: std::string →
// string, bool → boolean, numbers → number, std::optional<X> → X | null,
// std::vector<X> → X[], std::map<std::string, X> → Record<string, X>, a
// generic Value → unknown, std::nullptr_t → null, and a record R through
// `ts_node(TsSink&, std::type_identity<R>)`, found by ADL, which names R's
// interface (ts_record).
template <class M>
std::string ts_type(TsSink& ts);
// Whether ts_type<M> can describe M.
template <class M>
constexpr bool describable();

// Describes a record as interface `name`, members in table order, as the
// table writes it: absent optionals as `| null`, or as `key?:` under
// Absent::Omit. Gives the name.
template <class T>
std::string ts_record(TsSink& ts, std::string_view name, const std::vector<Field<T>>& fields,
                      Absent absent = Absent::Null);
// The same for a record that is only read (a command's argument): members
// not required as `key?:`.
template <class T>
std::string ts_read_record(TsSink& ts, std::string_view name, const std::vector<Field<T>>& fields);

// The whole record as an object, members in table order.
template <class T>
void write_record(Writer& w, const T& v, const std::vector<Field<T>>& fields,
                  Absent absent = Absent::Null);
// Only the members, into an object the caller opened (and may add to).
template <class T>
void write_members(Writer& w, const T& v, const std::vector<Field<T>>& fields,
                   Absent absent = Absent::Null);

// Helpers that make a field from a member pointer, read by read_as<M> or by
// the reader given, written by write_as<M> or by the writer given.
template <class T, class M>
Field<T> field(const char* key, M T::*member, bool required = false);
template <class T, class M>
Field<T> field(const char* key, M T::*member, ReadResult<M> (*reader)(const Node&, Road),
               bool required = false);
template <class T, class M>
Field<T> field(const char* key, M T::*member, ReadResult<M> (*reader)(const Node&, Road),
               void (*writer)(Writer&, const M&), bool required = false);

// The fields of a part of T (a record T holds and writes flat, its members
// first), as fields of T.
template <class T, class S>
std::vector<Field<T>> embed(S T::*part, const std::vector<Field<S>>& fields);

// Writer with a fixed key order. Compact: no whitespace at all. Pretty: two
// spaces per level, ": " after a key, one member or element per line, empty
// containers as {} and [], no line break at the end. Strings escape only '"',
// '\\' and the characters below U+0020 (\b \t \n \f \r, else \u00xx in lower
// case); everything else is written unchanged.
class Writer {
 public:
  enum class Style { Compact, Pretty };
  explicit Writer(Style style = Style::Compact) : style_(style) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& value(std::string_view s);
  Writer& value(const char* s) { return value(std::string_view(s)); }
  Writer& value(const std::string& s) { return value(std::string_view(s)); }
  Writer& value(const std::optional<std::string>& s);  // absent → null
  Writer& value(bool b);
  Writer& value(std::uint64_t u);
  Writer& value(std::uint32_t u) { return value(static_cast<std::uint64_t>(u)); }
  Writer& value(std::int64_t i);
  Writer& value(int i) { return value(static_cast<std::int64_t>(i)); }
  Writer& value(float f);         // shortest 32-bit form; not finite → null
  Writer& value(double d);        // shortest 64-bit form; not finite → null
  Writer& value(const Value& v);  // a generic value, written in its own key order
  Writer& null();
  Writer& raw(std::string_view json_text);  // an already written compact value

  template <class V>
  Writer& member(std::string_view k, const V& v) {
    key(k);
    return value(v);
  }

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline();
  Style style_;
  std::string out_;
  struct Level {
    bool array;
    bool empty;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// One value's compact text, as write_as writes it.
template <class M>
std::string text_of(const M& v) {
  Writer w;
  write_as(w, v);
  return w.take();
}

// A text map as one compact object, members in the map's order.
void write_text_map(Writer& w, const TextMap& m);

// Shortest round-trip text in the layout the program's files use: whole values
// keep ".0" (1.0), exponents have no "+" and no leading zeros (1e-7, 1e16,
// 1.5e-9). Plain decimals are used for 32-bit values from 1e-6 up to below
// 1e13 and for 64-bit values from 1e-5 up to below 1e16; the exponent form
// outside. Zero is "0.0" ("-0.0"); a value that is not finite gives "null".
std::string format_float(float f);
std::string format_double(double d);

// Pretty JSON with keys sorted by bytes (the generic value's own order), the
// form of cache files of fetched documents.
std::string dump_sorted_pretty(const Value& v);

namespace detail {
class Parser;
// The first fault of the text as parse_document finds it, without a tree.
std::expected<void, ReadError> check_document(std::string_view text);
}  // namespace detail

// Hands out a document's values in the order of the text, with the syntax,
// faults and positions of parse_document, for reading a record straight from
// the text. Every error it returns is a fault of the text.
class TextReader {
 public:
  explicit TextReader(std::string_view text);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The first byte of the next value, white space skipped; -1 at the end.
  int peek();
  // After peek() or a next_item/next_member that gave true, where the next
  // value begins (its Node's `begin`); after a value or a container's end,
  // where it ends (`end`).
  Position here();
  // The next value as a tree, of at most kDocumentValueBudget values.
  ReadResult<Node> value();
  // The next value, checked as value() checks it and kept nowhere.
  std::expected<void, ReadError> skip();
  // Opens the array or object that peek() shows.
  std::expected<void, ReadError> enter();
  // In an open array: true when an item follows, to be read next; false when
  // the array has ended.
  ReadResult<bool> next_item(bool first);
  // In an open object: true when a member follows, its key in `key` (and in
  // `key_end` where a repeat of it is reported), its value to be read next;
  // false when the object has ended.
  ReadResult<bool> next_member(bool first, std::string& key, Position& key_end);
  // After the top value: nothing but white space may follow.
  std::expected<void, ReadError> finish();
  // Whether a call above has failed.
  bool broken() const { return broken_; }
  // A fault of the reader's own at the next character (a value past a
  // budget), which breaks the reader as its other faults do.
  ReadError fault_here(const char* what);

 private:
  ReadError noted(ReadError e);
  std::unique_ptr<detail::Parser> parser_;
  bool broken_ = false;
};

// A document passed on as its source wrote it, with no fixed record of ours:
// written as it came, and described to the page as an alias of `unknown`
// named `Tag::name`, which the page reads with types of its own; `Tag::what`
// says whose document it is.
template <class Tag>
struct Document {
  Value value;
};
template <class Tag>
void write_node(Writer& w, const Document<Tag>& d) {
  w.value(d.value);
}
template <class Tag>
std::string ts_node(TsSink& ts, std::type_identity<Document<Tag>>) {
  return ts_document(Tag::name, Tag::what)(ts);
}

// Turn a ReadError into the program's error.
inline Error to_error(const ReadError& e) {
  return Error::json(e.text());
}

}  // namespace quarn::json

#include "util/json_record.inl"
