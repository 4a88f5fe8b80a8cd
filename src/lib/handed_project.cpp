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

// Follows the parse: whether the root is an object whose last "objects" member is an array, how many
// elements that array has, and whether any record or list lies deeper than the limit.
class ProjectShape final : public ravik::json::json_sax_t {
 public:
  bool root_object = false;
  bool object_list = false;
  bool too_deep = false;
  std::uint64_t objects = 0;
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
  // An element of the object list begins at the list's own depth.
  void count_element() {
    if (objects_depth_ != 0 && depth_ == objects_depth_) ++objects;
  }
  bool scalar() {
    count_element();
    if (objects_next_) object_list = false;
    objects_next_ = false;
    return true;
  }
  bool open(bool array) {
    count_element();
    if (objects_next_) {
      object_list = array;
      objects = 0;
      if (array) objects_depth_ = depth_ + 1;
    }
    objects_next_ = false;
    if (++depth_ > project_nesting_limit) too_deep = true;
    return !too_deep;
  }
  bool close() {
    if (depth_ == objects_depth_) objects_depth_ = 0;
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool objects_next_ = false;
  // The depth of the object list's elements while it is being read, else 0.
  int objects_depth_ = 0;
};

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Megabytes as the page names them: whole ones, never rounded down to the bound.
std::uint64_t megabytes(std::uintmax_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

Unopenable too_large(const std::string& figures, const std::string& most, const std::string& detail) {
  return {"Die Datei ist zu groß zum Öffnen: " + figures + ", ZARNI3D öffnet " + most + ".", detail};
}

// A regular file over the size bound; what is no regular file is left to the reading to refuse,
// which opens it without waiting.
std::optional<Unopenable> size_problem(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error || bytes <= project_most_bytes) return std::nullopt;
  return too_large(std::to_string(megabytes(bytes)) + " MB", "Projekte bis " + std::to_string(megabytes(project_most_bytes)) + " MB",
                   std::to_string(bytes) + " bytes, more than " + std::to_string(project_most_bytes));
}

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
  if (shape.objects > project_most_objects) {
    return too_large(std::to_string(shape.objects) + " Objekte", "höchstens " + std::to_string(project_most_objects),
                     std::to_string(shape.objects) + " objects, more than " + std::to_string(project_most_objects));
  }
  return std::nullopt;
}

HandedProject read_handed_project(const std::string& path) {
  if (auto refused = size_problem(path)) return {{}, std::move(refused)};
  auto content = ravik::read_whole_file(std::filesystem::path(path));
  if (!content) return {{}, unreadable(content.error())};
  // The page's other roads decode files with a byte-order mark dropped; the project is the same.
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (content->starts_with(byte_order_mark)) content->erase(0, byte_order_mark.size());
  if (auto refused = check_project_text(*content)) return {{}, std::move(refused)};
  return {std::move(content).value(), std::nullopt};
}

}  // namespace quvo
