// The command-argument reader: takes one argument of a call by its key and checks its JSON type. Every
// refusal reads "invalid args `KEY` for command `COMMAND`: DETAIL", where the detail names what was
// missing or what was found instead of what was expected:
//   missing key (or no JSON object):  "command C missing required key K"
//   wrong type:                       "invalid type: FOUND, expected a string|u64|a boolean"
//   negative integer for u64:         "invalid value: integer `-1`, expected u64"
//   raw-bytes body:                   "command C expected a value for key K but the IPC call used a bytes payload"
// FOUND is "unit value", "boolean `true`", "integer `5`", "floating point `5.5`", "string \"x\"",
// "sequence" or "map". Integers are whole JSON numbers written without fraction or exponent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "ravik/call.hpp"
#include "ravik/result.hpp"

namespace ravik {

class ArgReader {
 public:
  ArgReader(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}

  Result<std::string> string(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;

  // Reads the keys in order, each as its type, and stops at the first refusal.
  template <class... Ts, class... Keys>
  Result<std::tuple<Ts...>> read(Keys... keys) const {
    static_assert(sizeof...(Ts) == sizeof...(Keys));
    std::tuple<std::optional<Ts>...> values;
    std::optional<Error> error;
    if constexpr (sizeof...(Ts) > 0) read_each<0, Ts...>(values, error, keys...);
    if (error) return std::move(*error);
    return std::apply([](auto&... v) { return std::tuple<Ts...>(std::move(*v)...); }, values);
  }

  // The refusal for a shell-supplied argument (a managed state) that is not there.
  Error missing_state(std::string_view key, std::string_view type_name) const;

 private:
  template <class T>
  Result<T> one(std::string_view key) const {
    if constexpr (std::is_same_v<T, std::string>) return string(key);
    else if constexpr (std::is_same_v<T, std::uint64_t>) return u64(key);
    else return boolean(key);
  }
  template <std::size_t I, class T, class... Rest, class Key, class... Keys>
  void read_each(auto& values, std::optional<Error>& error, Key key, Keys... keys) const {
    auto value = one<T>(key);
    if (!value) {
      error = std::move(value).take_error();
      return;
    }
    std::get<I>(values) = std::move(value).value();
    if constexpr (sizeof...(Rest) > 0) read_each<I + 1, Rest...>(values, error, keys...);
  }

  Error refuse(std::string_view key, const std::string& detail) const;
  // The argument's JSON value, or the refusal for a missing key or a bytes body.
  Result<const json*> lookup(std::string_view key) const;

  std::string command_;
  const Payload& payload_;
};

// How the reader names a JSON value it did not expect ("integer `-1`", "floating point `5.5`", ...).
std::string describe_unexpected(const json& value);

}  // namespace ravik
