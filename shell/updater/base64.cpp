// Strict base64 decoding on top of libsodium's decoder (see base64.h).
#include "shell/updater/base64.h"

#include <sodium.h>

#include "shell/updater/update_error.h"

namespace shell::updater {

std::string decode_base64(std::string_view text, std::string_view what) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // A null end pointer makes libsodium fail unless it consumed the whole text.
  if (text.empty() ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw UpdateError(std::string(what) + " is not valid base64");
  bytes.resize(length);
  return bytes;
}

}  // namespace shell::updater
