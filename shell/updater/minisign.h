// Verification of minisign signatures with libsodium.
//
// A public key file has two lines: an untrusted comment and the base64 of "Ed", an 8-byte key id
// and a 32-byte Ed25519 public key. A signature file has four: an untrusted comment, the base64 of
// the algorithm, the key id and a 64-byte Ed25519 signature, then "trusted comment: " with its
// text, then the base64 of a 64-byte signature over the first signature followed by that text.
//
// Only prehashed signatures (algorithm "ED", Ed25519 over the BLAKE2b-512 digest of the file) are
// accepted: they let a package be checked while it streams to disk, and they are what the signing
// tool makes unless asked for its legacy form. A signature is valid only when its key id is the
// configured key's, its signature verifies against that key and its trusted comment verifies too,
// so neither another key nor an edited comment passes.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell::updater::minisign {

using KeyId = std::array<std::uint8_t, 8>;
using Digest = std::array<std::uint8_t, 64>;

struct PublicKey {
  KeyId key_id;
  std::array<std::uint8_t, 32> key;
};

struct Signature {
  KeyId key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, 64> comment_signature;
};

// Both throw UpdateError for a text that is not such a file.
PublicKey parse_public_key_file(std::string_view text);
Signature parse_signature_file(std::string_view text);

// The BLAKE2b-512 digest a prehashed signature covers, fed chunk by chunk.
class Prehash {
 public:
  Prehash();
  void update(std::string_view chunk);
  Digest finish();

 private:
  crypto_generichash_state state_;
};

// Throws UpdateError unless `signature` is `key`'s valid signature of the file with this digest.
void verify(const PublicKey& key, const Signature& signature, const Digest& digest);

// The key id as the signing tool prints it: the little-endian number in hexadecimal, without
// leading zeros.
std::string key_id_text(const KeyId& id);

}  // namespace shell::updater::minisign
