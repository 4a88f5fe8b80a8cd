// Reading and checking a handed-over project (see the header). The JSON is checked by the parser's
// event interface, so no document is built and nesting costs no stack: a file nested too deeply is
// refused the moment its limit is passed. The page's parser, like this one, takes the last of
// repeated members, so a repeated "objects" counts by its last value.
#include "handed_project.hpp"

#include <cerrno>
#include <filesystem>

#include "ravik/file_io.hpp"
#include "ravik/json.hpp"
#include "ravik/os_error.hpp"
#include "ravik/utf8.hpp"

namespace quvo {
namespace {

const char* const cut_off = "Die Datei ist abgeschnitten oder beschädigt.";
const char* const no_project = "Das ist keine ZARNI-Projektdatei.";

// Follows the parse: whether the root is an object whose last "objects" member is an array, and
// whether any record or list lies deeper than the limit.
class ProjectShape final : public ravik::json::json_sax_t {
 public:
  bool root_object = false;
  bool object_list = false;
  bool too_deep = false;
  std::string error;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) root_object = true;
    return open(false);
  }
  bool key(string_t& name) override {
    objects_next_ = depth_ == 1 && root_object && name == "objects";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const ravik::json::exception& e) override {
    error = e.what();
    return false;
  }

 private:
  bool scalar() {
    if (objects_next_) object_list = false;
    objects_next_ = false;
    return true;
  }
  bool open(bool array) {
    if (objects_next_) object_list = array;
    objects_next_ = false;
    if (++depth_ > project_nesting_limit) too_deep = true;
    return !too_deep;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool objects_next_ = false;
};

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

Unopenable unreadable(const std::string& error) {
  const std::optional<int> number = ravik::os_error_number(error);
  if (number == ENOENT || number == ENOTDIR) return {"Die Datei wurde nicht gefunden.", error};
  if (number == EISDIR) return {"Das ist ein Ordner, keine Datei.", error};
  if (number == EACCES || number == EPERM) return {"Die Datei darf nicht gelesen werden (keine Berechtigung).", error};
  if (error == ravik::not_regular_file_text) return {"Das ist keine gewöhnliche Datei.", error};
  return {"Die Datei konnte nicht gelesen werden.", error};
}

std::optional<Unopenable> check_project_text(std::string_view text) {
  if (blank(text)) return Unopenable{"Die Datei ist leer.", "empty"};
  if (auto bad = ravik::check_utf8(text)) {
    // A text that ends inside a character was cut off there; any other bad sequence is no text.
    if (!bad->error_len) return Unopenable{cut_off, bad->text()};
    return Unopenable{"Die Datei enthält keinen Text.", bad->text()};
  }
  // Zero bytes are what a file that was not written to its end holds in its place.
  if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
    return Unopenable{cut_off, "zero byte at index " + std::to_string(zero)};
  }
  // The parser would pass over a byte-order mark that the page's parser stops at; the reader has
  // removed the one a file may start with.
  if (text.starts_with("\xEF\xBB\xBF")) return Unopenable{cut_off, "a second byte-order mark"};
  ProjectShape shape;
  ravik::json::sax_parse(text.begin(), text.end(), &shape);
  if (shape.too_deep) {
    return Unopenable{"Die Datei ist zu tief verschachtelt (mehr als " + std::to_string(project_nesting_limit) + " Ebenen).",
                      "nested deeper than " + std::to_string(project_nesting_limit) + " levels"};
  }
  if (!shape.error.empty()) {
    // Broken JSON that began as a project was a project; anything else never was one.
    const bool began_as_object = text[text.find_first_not_of(" \t\r\n")] == '{';
    return Unopenable{began_as_object ? cut_off : no_project, shape.error};
  }
  if (!shape.root_object || !shape.object_list) return Unopenable{no_project, "no object list"};
  return std::nullopt;
}

HandedProject read_handed_project(const std::string& path) {
  auto content = ravik::read_whole_file(std::filesystem::path(path));
  if (!content) return {{}, unreadable(content.error())};
  // The page's other roads decode files with a byte-order mark dropped; the project is the same.
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (content->starts_with(byte_order_mark)) content->erase(0, byte_order_mark.size());
  if (auto refused = check_project_text(*content)) return {{}, std::move(refused)};
  return {std::move(content).value(), std::nullopt};
}

}  // namespace quvo
