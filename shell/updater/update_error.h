// The one error type of the updater. Every step (settings, feed, download, signature, installer)
// throws it with a sentence naming what went wrong, so that a caller can treat all of them alike
// and a test can tell them apart by their text.
#pragma once

#include <stdexcept>
#include <string>

namespace shell::updater {

class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace shell::updater
