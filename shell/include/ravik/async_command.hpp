// The frame of an asynchronous command: a future on the runtime reads the arguments by key (a refusal
// of the reader answers the call at once and starts no task), moves them into one task on the
// blocking pool, and once the task has ended answers from the runtime: the body's value as JSON, the
// body's failure text unchanged, or "Task-Fehler: " followed by the task failure.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "ravik/app.hpp"
#include "ravik/arg_reader.hpp"
#include "ravik/call.hpp"

namespace ravik {

// The reply of a successful body: strings and numbers as JSON, no value (std::monostate) as null,
// bytes as bytes.
inline Reply success_reply(std::string v) { return Reply::value(v); }
inline Reply success_reply(std::uint64_t v) { return Reply::value(v); }
inline Reply success_reply(bool v) { return Reply::value(v); }
inline Reply success_reply(std::monostate) { return Reply::value(nullptr); }
inline Reply success_reply(json v) { return Reply::value(v); }
inline Reply success_reply(Bytes v) { return Reply::bytes(std::move(v)); }

template <class V>
Reply task_reply(Result<Result<V>> outcome) {
  if (!outcome) return Reply::error("Task-Fehler: " + outcome.error());
  Result<V>& body = outcome.value();
  if (!body) return Reply::error(body.error());
  return success_reply(std::move(body).value());
}

// Runs `body` (returning Result<V>) on the blocking pool and answers the call from the runtime.
template <class Body>
void answer_from_blocking_task(std::shared_ptr<Invoke> invoke, Body body) {
  using Outcome = Result<std::invoke_result_t<Body>>;
  App& app = *invoke->app;
  app.blocking().spawn(std::move(body), [invoke, &app](Outcome outcome) mutable {
    auto shared = std::make_shared<Outcome>(std::move(outcome));
    app.runtime().spawn([invoke, shared] {
      Resolver resolver = std::move(invoke->resolver);
      resolver.reply(task_reply(std::move(*shared)));
    });
  });
}

// The common frame: reads `keys` as the types Ts, then runs body(app, Ts...) as the blocking task.
template <class... Ts, class Body>
void spawn_command(Invoke&& call, std::array<std::string_view, sizeof...(Ts)> keys, Body body) {
  auto invoke = std::make_shared<Invoke>(std::move(call));
  invoke->app->runtime().spawn([invoke, keys, body = std::move(body)]() mutable {
    ArgReader reader(invoke->call.command, invoke->call.payload);
    auto args = std::apply([&](auto... k) { return reader.read<Ts...>(k...); }, keys);
    if (!args) {
      invoke->resolver.reject(args.error());
      return;
    }
    App* app = invoke->app;
    answer_from_blocking_task(invoke, [app, args = std::move(args).value(), body = std::move(body)]() mutable {
      return std::apply([&](auto&... a) { return body(*app, std::move(a)...); }, args);
    });
  });
}

}  // namespace ravik
