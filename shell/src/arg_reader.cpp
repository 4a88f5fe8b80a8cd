// The argument reader's lookups and its refusal texts (see the header for the forms).
#include "ravik/arg_reader.hpp"

#include <charconv>

#include "ravik/quoted.hpp"

namespace ravik {
namespace {

// The shortest text that reads back as the same double, in plain decimal notation, with ".0" added
// to whole numbers so that a float never looks like an integer.
std::string float_text(double v) {
  // Fixed notation can be long: the largest double has 309 digits before the point and the
  // smallest needs 324 after it, so 400 characters are enough.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string text = ec == std::errc{} ? std::string(buf, end) : std::to_string(v);
  // Only digits and a minus sign mean a whole number: 3 gives "3" and becomes "3.0", while "2.5",
  // "inf" and "nan" contain other characters and stay as they are.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "unit value";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // Unsigned values need their own case: read as a signed 64-bit number, 18446744073709551615
    // would show as -1.
    case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case json::value_t::string: return "string " + quoted_text(value.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    default: return "map";
  }
}

// Every refusal of the reader goes through here, so each names the key and the command before the
// detail.
Error ArgReader::refuse(std::string_view key, const std::string& detail) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + detail);
}

// The pointer refers into the payload and owns nothing, so it must not outlive it. A key that is
// present with the value null counts as found and is refused later by type; a body that is not an
// object is reported as a missing key.
Result<const json*> ArgReader::lookup(std::string_view key) const {
  if (std::holds_alternative<Bytes>(payload_)) {
    return refuse(key, "command " + command_ + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  const json& body = std::get<json>(payload_);
  if (body.is_object()) {
    if (auto it = body.find(key); it != body.end()) return &*it;
  }
  return refuse(key, "command " + command_ + " missing required key " + std::string(key));
}

Result<std::string> ArgReader::string(std::string_view key) const {
  auto v = lookup(key);
  // The error from `lookup` already names the key and the command, so it is passed on without
  // another `refuse`.
  if (!v) return std::move(v).take_error();
  if (!(*v)->is_string()) return refuse(key, "invalid type: " + describe_unexpected(**v) + ", expected a string");
  return (*v)->get<std::string>();
}

Result<std::uint64_t> ArgReader::u64(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return std::move(v).take_error();
  const json& value = **v;
  // This test must come first: `is_number_integer` is also true for unsigned numbers, and values
  // above the signed maximum would then be read as negative and refused.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    // A JSON number built from a signed integer is stored as signed even when it is not negative,
    // so 5 is accepted in either form. -1 is refused as an "invalid value", whereas 1.0 is an
    // "invalid type".
    if (i >= 0) return static_cast<std::uint64_t>(i);
    return refuse(key, "invalid value: " + describe_unexpected(value) + ", expected u64");
  }
  return refuse(key, "invalid type: " + describe_unexpected(value) + ", expected u64");
}

// Nothing is converted: 0, 1 and "true" are refused like any other value that is not a boolean.
Result<bool> ArgReader::boolean(std::string_view key) const {
  auto v = lookup(key);
  if (!v) return std::move(v).take_error();
  if (!(*v)->is_boolean()) return refuse(key, "invalid type: " + describe_unexpected(**v) + ", expected a boolean");
  return (*v)->get<bool>();
}

Error ArgReader::missing_state(std::string_view key, std::string_view type_name) const {
  return refuse(key, "state " + std::string(type_name) + " is not managed");
}

}  // namespace ravik
