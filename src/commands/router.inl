#pragma once

namespace quarn {

template <class A, class M>
json::Field<A> arg(const char* key, M A::*member) {
  return json::field<A, M>(key, member, !json::detail::IsOptional<M>::value);
}

template <class A, class M>
json::Field<A> arg(
    const char* key, M A::*member,
    std::type_identity_t<json::ReadResult<M> (*)(const json::Node&, json::Road)> reader) {
  return json::field<A, M>(key, member, reader, !json::detail::IsOptional<M>::value);
}

namespace detail {

// A call's arguments as a body's record is read from them, and the errors of
// that reading.
class ArgSource {
 public:
  ArgSource(std::string_view command, const std::optional<json::Value>& args,
            const ArgsRefused& refused)
      : command_(command), args_(args), refused_(refused) {}

  // The value given for `key`; nullptr when it is missing and need not be
  // given.
  Result<const json::Value*> find(std::string_view key, bool required) const;
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  std::string_view command_;
  const std::optional<json::Value>& args_;
  const ArgsRefused& refused_;
};

// The record, member by member in its table's order: the first that is
// missing or unreadable is the error.
template <class A>
Result<A> read_args(const ArgSource& source, const ArgFields<A>& fields) {
  A out{};
  for (const json::Field<A>& f : fields) {
    const json::Value* given = TRY(source.find(f.key, f.required));
    if (!given) continue;
    if (auto read = f.read(json::from_value(*given), json::Road::Value, out); !read)
      return fail(source.invalid(f.key, read.error().message));
  }
  return out;
}

template <class R>
Reply reply_of(const Result<R>& result) {
  if (!result) return error_to_invoke_error(result.error());
  return reply_json(json::text_of(*result));
}

template <class R, class A>
Signature signature_of(const ArgFields<A>& fields) {
  Signature s{&json::ts_type<R>};
  for (const json::Field<A>& f : fields) {
    json::TsFn ts = f.ts;
    if (ts && f.nullable)
      ts = [inner = std::move(ts)](json::TsSink& sink) { return json::ts_nullable(inner(sink)); };
    s.args.push_back(ArgDecl{f.key, std::move(ts), !f.required});
  }
  return s;
}

// What a body's type says: its context, its arguments, its reply, and
// whether it answers through a Later.
template <class F>
struct BodyOf : BodyOf<decltype(&F::operator())> {};
template <class R, class C, class A>
struct BodyOf<Result<R> (*)(C, const A&)> {
  using Reply = R;
  using Context = std::remove_cvref_t<C>;
  using Args = A;
  static constexpr bool later = false;
};
template <class R, class C, class A>
struct BodyOf<void (*)(C, const A&, Later<R>)> {
  using Reply = R;
  using Context = std::remove_cvref_t<C>;
  using Args = A;
  static constexpr bool later = true;
};
template <class L, class R, class C, class A>
struct BodyOf<Result<R> (L::*)(C, const A&) const> : BodyOf<Result<R> (*)(C, const A&)> {};
template <class L, class R, class C, class A>
struct BodyOf<void (L::*)(C, const A&, Later<R>) const> : BodyOf<void (*)(C, const A&, Later<R>)> {
};

// The shell a call on the shell runs on: the bridge's, else the state's.
Shell* shell_of(const std::shared_ptr<AppState>& state, const Call& call);
Error no_shell();

template <class B, class Body>
void run_body(const Body& body, const std::shared_ptr<AppState>& state, const Call& call,
              const typename B::Args& args, const ReplyFn& answer) {
  using R = typename B::Reply;
  auto with_context = [&](auto& context) {
    if constexpr (B::later)
      body(context, args, Later<R>([answer](Result<R> r) { answer(reply_of(r)); }));
    else
      answer(reply_of(body(context, args)));
  };
  if constexpr (std::is_same_v<typename B::Context, AppState>) {
    with_context(*state);
  } else {
    Shell* shell = shell_of(state, call);
    if (!shell) return answer(error_to_invoke_error(no_shell()));
    const ShellCall context{*shell, state};
    with_context(context);
  }
}

}  // namespace detail

template <class Body>
void CommandTable::add(std::string name, Runs runs, Body body, ArgsRefused refused) {
  using B = detail::BodyOf<Body>;
  using A = typename B::Args;
  using R = typename B::Reply;
  static_assert(std::is_same_v<typename B::Context, AppState> ||
                    std::is_same_v<typename B::Context, ShellCall>,
                "a command runs on the application state or on the shell");
  static_assert(json::describable<R>(), "the page's types must be able to describe the reply");
  auto fields = std::make_shared<const ArgFields<A>>(A::fields());
  Command command{name,
                  runs,
                  {},
                  detail::signature_of<R>(*fields),
                  std::is_same_v<typename B::Context, AppState>};
  command.run = [name, body = std::move(body), fields, refused = std::move(refused)](
                    const std::shared_ptr<AppState>& state, const Call& call,
                    const ReplyFn& answer) {
    const detail::ArgSource source(name, call.args, refused);
    auto args = detail::read_args(source, *fields);
    if (!args) return answer(error_to_invoke_error(args.error()));
    detail::run_body<B>(body, state, call, *args, answer);
  };
  put(std::move(command));
}

}  // namespace quarn
