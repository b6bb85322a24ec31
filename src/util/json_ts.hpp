#pragma once
// The page's side of a record: the TypeScript that describes what a table
// writes (or, for a table that only reads, what it accepts), so the web UI's
// types come from the same tables as the JSON and a member renamed or retyped
// on one side fails the page's type check on the other.
//
// A description is a function that gives a TypeScript type expression and
// registers in a TsSink each interface the expression names. Records are
// described once, under their interface name, the first time they are met.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::json {

struct TsMember {
  std::string key;
  std::string type;
  bool optional = false;  // `key?: type`
};

// An interface, or (where `alias` is set) a type alias.
struct TsInterface {
  std::string name;
  std::vector<TsMember> members;
  std::string alias;
  std::string doc;  // a comment above it, when there is something to say
};

class TsSink {
 public:
  // True the first time `name` is met: the caller then gives its members
  // with define(). A name met again refers to the one interface.
  bool begin(std::string_view name);
  void define(std::string_view name, std::vector<TsMember> members);
  // `type name = type;` with its comment, once; gives the name.
  std::string alias(std::string_view name, std::string type, std::string doc);
  // A description that cannot be given (a member whose writer is its own and
  // that states no type); the tool that asked reports them all and fails.
  void fault(std::string text);

  const std::vector<TsInterface>& interfaces() const { return interfaces_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  std::vector<TsInterface> interfaces_;
  std::vector<std::string> faults_;
};

using TsFn = std::function<std::string(TsSink&)>;

// A type that is always the same text ("string", "'log' | 'crash'").
TsFn ts_text(std::string type);
// A type the page refers to by name: `type name = type;`, once.
TsFn ts_named(std::string name, std::string type);
// A union of string literals, for members whose values are a closed set.
std::string ts_literals(std::initializer_list<std::string_view> values);
template <class Range>
std::string ts_literals_of(const Range& values) {
  std::string out;
  for (std::string_view v : values) {
    if (!out.empty()) out += " | ";
    out += '\'';
    out += v;
    out += '\'';
  }
  return out;
}
// `element[]`, parenthesised where the element is a union.
std::string ts_array(const std::string& element);
// `element | null`.
std::string ts_nullable(const std::string& element);
// A document passed on as its source wrote it, with no fixed record of ours:
// an alias of `unknown` named `name`, which the page reads with types of its
// own. `what` says whose document it is.
TsFn ts_document(std::string name, std::string what);

}  // namespace quarn::json
