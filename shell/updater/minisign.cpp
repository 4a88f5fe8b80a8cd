// Parsing of minisign key and signature files and their verification (see minisign.h).
#include "shell/updater/minisign.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/updater/base64.h"
#include "shell/updater/update_error.h"

namespace shell::updater::minisign {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// sodium_init may be called repeatedly and from several threads; it returns 1 when the library is
// already initialised, so only a negative result is a failure.
void ensure_sodium() {
  if (sodium_init() < 0) throw UpdateError("libsodium cannot be initialised");
}

// The lines of a small text file, accepting one final newline and CRLF line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\nb\n" gives two lines and
  // "a\n\n" gives "a" and an empty one; an empty text gives one empty line, so the result is never
  // empty.
  std::vector<std::string_view> lines;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// Copies N bytes without looking at the length of `from`; callers check the decoded size first.
template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
  std::memcpy(to.data(), from.data(), N);
}

}  // namespace

PublicKey parse_public_key_file(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
    throw UpdateError("the public key is not a two-line minisign key file");
  std::string bytes = decode_base64(lines[1], "the public key line");
  // 42 bytes in all: the algorithm in bytes 0 to 1, the key id in 2 to 9 and the key in 10 to 41.
  // The exact size is what makes the fixed offsets below valid.
  if (bytes.size() != 2 + 8 + 32 || !bytes.starts_with("Ed"))
    throw UpdateError("the public key line does not hold an Ed25519 minisign key");
  PublicKey key;
  copy_bytes(std::string_view(bytes).substr(2, 8), key.key_id);
  copy_bytes(std::string_view(bytes).substr(10, 32), key.key);
  return key;
}

Signature parse_signature_file(std::string_view text) {
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
      !lines[2].starts_with(trusted_prefix))
    throw UpdateError("the signature is not a four-line minisign signature file");
  std::string bytes = decode_base64(lines[1], "the signature line");
  if (bytes.size() != 2 + 8 + 64) throw UpdateError("the signature line has the wrong length");
  // Key files carry this same "Ed" tag, but in a signature it marks the legacy form; the accepted
  // tag differs only in the case of its second letter.
  if (bytes.starts_with("Ed"))
    throw UpdateError("the signature is of the legacy kind; only prehashed signatures are accepted");
  if (!bytes.starts_with("ED")) throw UpdateError("the signature uses an unknown algorithm");
  std::string comment_signature = decode_base64(lines[3], "the trusted comment signature");
  if (comment_signature.size() != 64)
    throw UpdateError("the trusted comment signature has the wrong length");

  Signature signature;
  copy_bytes(std::string_view(bytes).substr(2, 8), signature.key_id);
  copy_bytes(std::string_view(bytes).substr(10, 64), signature.signature);
  // Kept without its prefix and line end, because verify() appends exactly this text to the
  // signature bytes; any other trimming would make the comment check fail.
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_bytes(comment_signature, signature.comment_signature);
  return signature;
}

Prehash::Prehash() {
  ensure_sodium();
  // Unkeyed, with the output length fixed at 64 bytes here; finish() has to ask for the same
  // length, which both take from `Digest`.
  crypto_generichash_init(&state_, nullptr, 0, std::tuple_size_v<Digest>);
}

void Prehash::update(std::string_view chunk) {
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
}

// Finalising ends the hash state, so one Prehash serves one file: neither update() nor a second
// finish() may follow.
Digest Prehash::finish() {
  Digest digest;
  crypto_generichash_final(&state_, digest.data(), digest.size());
  return digest;
}

void verify(const PublicKey& key, const Signature& signature, const Digest& digest) {
  ensure_sodium();
  // The id is only a label that the signature does not cover. Comparing it first gives a clearer
  // message for a wrong key; the proof is in the two checks below.
  if (signature.key_id != key.key_id)
    throw UpdateError("the package was signed with key " + key_id_text(signature.key_id) +
                      ", not with the configured key " + key_id_text(key.key_id));
  // The signed message is the 64-byte digest itself, not the package's contents.
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0)
    throw UpdateError("the package signature does not verify");

  // Built with an explicit length, since the raw signature may contain zero bytes. A comment of 20
  // characters makes a message of 64 + 20 = 84 bytes. Including the signature ties the comment to
  // it, so a comment taken from another signature fails.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()),
                             signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.comment_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0)
    throw UpdateError("the trusted comment of the signature does not verify");
}

std::string key_id_text(const KeyId& id) {
  std::uint64_t number = 0;
  // Walks from the last byte, the most significant, to the first: the bytes 01 02 followed by six
  // zeros become 0x0201 and print as "201".
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) number = number << 8 | *byte;
  // Room for the 16 digits of a 64-bit number and the terminating NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%" PRIX64, number);
  return text;
}

}  // namespace shell::updater::minisign
