// Signature verification against files made by the minisign tool: a real signature passes, and
// each way a package or its signature can be wrong fails with its own reason.
#include "shell/updater/minisign.h"

#include <gtest/gtest.h>

#include "shell/updater/base64.h"
#include "shell/updater/testing/testbed.h"
#include "shell/updater/update_error.h"

namespace shell::updater::minisign {
namespace {

using testing::Testbed;

// Checks signatures and keys made by the minisign tool against the parser and verifier. Three
// paths meet in verify(): the key setting is decoded from base64 and parsed as a key file, the
// signature text goes through parse_signature_file(), and the content is hashed by digest_of().
// Malformed files must already fail in parsing, while well-formed ones that do not match fail in
// verify(), where the error text tells the causes apart.
Digest digest_of(std::string_view content) {
  Prehash prehash;
  // In two chunks, as a download arrives.
  prehash.update(content.substr(0, content.size() / 2));
  // The halves meet without gap or overlap: 26 bytes are split into 13 and 13, and of 27 the
  // second half would take 14.
  prehash.update(content.substr(content.size() / 2));
  return prehash.finish();
}

class MinisignTest : public ::testing::Test {
 protected:
  const Testbed& testbed = Testbed::shared();
  std::string content = "#!/bin/sh\necho installing\n";
  std::filesystem::path package = testbed.folder / "package.run";
  // The setting is the base64 of the whole key file, so one decoding yields its text lines; the
  // key line inside is base64 again and is left to the parser.
  PublicKey key = parse_public_key_file(decode_base64(testbed.trusted_key.public_key_setting(), "test"));

  // sign() takes a path while digest_of() hashes the string, so the file must hold exactly this
  // content before each test.
  void SetUp() override { testing::write_file(package, content); }
};

TEST_F(MinisignTest, AcceptsTheToolsSignature) {
  Signature signature = parse_signature_file(testbed.trusted_key.sign(package, "ZARNI3D tuvel 1.0.1"));
  EXPECT_EQ(signature.trusted_comment, "ZARNI3D tuvel 1.0.1");
  EXPECT_NO_THROW(verify(key, signature, digest_of(content)));
}

TEST_F(MinisignTest, ReadsTheKeyIdAsTheToolPrintsIt) {
  std::string key_file = decode_base64(testbed.trusted_key.public_key_setting(), "test");
  // The tool writes the id into the comment line of the key file, so an id formatted with its
  // bytes in the wrong order would not be found.
  EXPECT_NE(key_file.find("minisign public key " + key_id_text(key.key_id)), std::string::npos) << key_file;
}

TEST_F(MinisignTest, RefusesWhatDoesNotVerify) {
  std::string good = testbed.trusted_key.sign(package, "ZARNI3D tuvel 1.0.1");
  // Each case starts from a valid pair and changes one thing. The edited comment leaves the
  // package signature intact, so only the second signature, which covers the comment, can reveal
  // it.
  struct Case {
    const char* name;
    std::string signature_file;
    std::string content;
    const char* reason;
  } cases[] = {
      {"tampered package", good, content + "rm -rf ~\n", "signature does not verify"},
      {"another key's signature", testbed.other_key.sign(package, "ZARNI3D tuvel 1.0.1"), content,
       "not with the configured key"},
      {"damaged signature", testing::with_flipped_signature_byte(good), content, "signature does not verify"},
      {"edited trusted comment", testing::with_trusted_comment(good, "ZARNI3D tuvel 9.9.9"), content,
       "trusted comment of the signature does not verify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      verify(key, parse_signature_file(c.signature_file), digest_of(c.content));
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "verified";
    } catch (const UpdateError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST_F(MinisignTest, RefusesSignatureFilesItCannotTrust) {
  std::string good = testbed.trusted_key.sign(package, "comment");
  std::vector<std::string> lines = testing::split_lines(good);
  // The lines are the untrusted comment, the signature, the trusted comment and the signature over
  // it. The truncated line keeps 40 characters, which is still valid base64 for 30 bytes, so it
  // has to be refused for its length rather than its encoding.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"legacy signature", testbed.trusted_key.sign(package, "comment", /*legacy=*/true)},
      {"missing trusted comment", testing::join_lines({lines[0], lines[1]})},
      {"lines out of order", testing::join_lines({lines[0], lines[2], lines[1], lines[3]})},
      {"signature line not base64", testing::join_lines({lines[0], "not*base64", lines[2], lines[3]})},
      {"truncated signature line", testing::join_lines({lines[0], lines[1].substr(0, 40), lines[2], lines[3]})},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(parse_signature_file(c.text), UpdateError);
  }
}

TEST_F(MinisignTest, RefusesKeyFilesThatAreNotEd25519Keys) {
  std::vector<std::string> lines = testing::split_lines(decode_base64(testbed.trusted_key.public_key_setting(), "test"));
  std::string key_bytes = decode_base64(lines[1], "test");
  // In order: the key line alone, a first line that is not the expected comment, a key cut from 42
  // bytes to 41, and one whose two-byte algorithm mark is replaced by "ED".
  for (const std::string& text : {testing::join_lines({lines[1]}), testing::join_lines({"comment", lines[1]}),
                                  testing::join_lines({lines[0], testing::encode_base64(key_bytes.substr(0, 41))}),
                                  testing::join_lines({lines[0], testing::encode_base64("ED" + key_bytes.substr(2))})}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_public_key_file(text), UpdateError);
  }
}

}  // namespace
}  // namespace shell::updater::minisign
