/*
 * Tests the release statement: a text body giving a release number, a client version, an expiry
 * and one line per document with its kind, size, SHA-256 digest and name. ParseBody and WriteBody
 * must round-trip the sample, and ParseBody must refuse each malformed variant with a reason text
 * naming what is wrong. ReadSigned accepts a signed text when any one of the given public keys
 * verifies it, and Matches checks a document's bytes against the entry of its kind.
 */
#include "launcher/update/release_statement.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/update/signed_release_fixture.h"

namespace {

namespace rs = release_statement;

// 64 hex digits is the digest form ParseBody requires; a repeated digit fills it.
const std::string kDigest(64, 'a');
// The body is the header, then the number, client-version and expires lines, then lines of the
// form kind size digest name, every line ending in a single LF.
const std::string kBody = std::string(rs::kHeader) +
                          "\nnumber 7\nclient-version 2026.12.02.1\nexpires 1797465600\n"
                          "document config 12 " +
                          kDigest + " newupdatecfg_7.xml\ndocument full-package 3 " + kDigest +
                          " full 7.7z\n";

TEST(ReleaseStatement, ABodyParsesToWhatItSaysAndWritesBackTheSame) {
  rs::Statement statement;
  std::string why;
  ASSERT_TRUE(rs::ParseBody(kBody, statement, why)) << why;
  EXPECT_EQ(statement.number, 7);
  EXPECT_EQ(statement.clientVersion, "2026.12.02.1");
  EXPECT_EQ(statement.expires, 1797465600);
  ASSERT_EQ(statement.documents.size(), 2u);
  ASSERT_NE(statement.Find(rs::Kind::kFullPackage), nullptr);
  // The name is everything after the digest, so its blank survives.
  EXPECT_EQ(statement.Find(rs::Kind::kFullPackage)->name, "full 7.7z") << "a name may hold blanks";
  EXPECT_EQ(statement.Find(rs::Kind::kFullPackage)->size, 3u);
  // Find gives nullptr for a kind the statement doesn't list.
  EXPECT_EQ(statement.Find(rs::Kind::kClientList), nullptr);
  // Writing back must give the very bytes that were parsed.
  EXPECT_EQ(rs::WriteBody(statement), kBody);
}

TEST(ReleaseStatement, AnythingElseIsRefusedWithItsReason) {
  // Replaces only the first occurrence; each searched text must occur in kBody, since with npos
  // replace would throw std::out_of_range.
  const auto replace = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  // The number must be plain decimal within int32, so a sign, a leading zero or 2147483648 are
  // refused; a CRLF also breaks the number line. The expiry must come before the documents and
  // can't be 0, and appending kMaxBytes line ends pushes the body over the size limit.
  const struct {
    const char* name;
    std::string body;
    const char* why;
  } cases[] = {
      {"another header", replace(kBody, " 1\n", " 2\n"), "does not begin with"},
      {"a number beyond 32 bits", replace(kBody, "number 7", "number 2147483648"), "no \"number\""},
      {"a number with a sign", replace(kBody, "number 7", "number +7"), "no \"number\""},
      {"a number with a leading zero", replace(kBody, "number 7", "number 07"), "no \"number\""},
      {"no client version", replace(kBody, "client-version 2026.12.02.1", "client-version "),
       "no \"client-version\""},
      {"an expiry after the documents", replace(kBody, "expires 1797465600\n", "") + "expires 1797465600\n",
       "before the documents"},
      {"an expiry of 0", replace(kBody, "expires 1797465600", "expires 0"), "not one time"},
      {"an unknown kind", replace(kBody, "document full-package", "document installer"),
       "unknown document kind \"installer\""},
      {"a size that is no size", replace(kBody, "config 12 ", "config 12x "), "the size of the config"},
      {"a short digest", replace(kBody, "config 12 " + kDigest, "config 12 " + kDigest.substr(1)),
       "is not 64 hex digits"},
      {"a kind named twice", kBody + "document config 1 " + kDigest + " again.xml\n", "named twice"},
      {"a name with a control character", replace(kBody, "full 7.7z", "full\t7.7z"), "control characters"},
      {"a last line without its end", kBody.substr(0, kBody.size() - 1), "its last line does not end"},
      {"a line of another kind", kBody + "comment hello\n", "neither \"expires\" nor \"document\""},
      {"line ends of another system", replace(kBody, "number 7\n", "number 7\r\n"), "no \"number\""},
      {"no configuration", replace(kBody, "document config", "document client-list"), "names no config"},
      {"larger than a statement", kBody + std::string(rs::kMaxBytes, '\n'), "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rs::Statement statement;
    std::string why;
    EXPECT_FALSE(rs::ParseBody(c.body, statement, why));
    // Only a part of the reason is checked, so the message may say more.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(ReleaseStatement, OnlyTheKeyThatSignedItsBytesVouchesForThem) {
  const signed_release::Keys studio = signed_release::Keys::Make();
  const signed_release::Keys other = signed_release::Keys::Make();
  const std::string signedText = rs::Sign(kBody, studio.secret.data());
  rs::Statement statement;
  std::string why;
  // Any key of the list may vouch; here the second one does.
  EXPECT_TRUE(rs::ReadSigned(signedText, {other.publicHex, studio.publicHex}, statement, why)) << why;
  EXPECT_EQ(statement.number, 7);
  EXPECT_FALSE(rs::ReadSigned(signedText, {other.publicHex}, statement, why));
  EXPECT_EQ(why, "the signature does not match");
  std::string changed = signedText;
  // Turns the "7" of "number 7" into "8": the signature covers the body, so one changed byte fails
  // it.
  changed[changed.find("number 7") + 7] = '8';
  EXPECT_FALSE(rs::ReadSigned(changed, {studio.publicHex}, statement, why)) << "the body is what is signed";
  // A bare body has no signature line, which is refused with its own reason.
  EXPECT_FALSE(rs::ReadSigned(kBody, {studio.publicHex}, statement, why));
  EXPECT_EQ(why, "no signature line");

  // A document matches by its kind, size and SHA-256 alone.
  const std::string config = "<Root></Root>";
  // StatementOf records the bytes' size and SHA-256, so Matches takes those bytes and refuses them
  // with one blank appended.
  const std::string text =
      signed_release::StatementOf(studio, 7, "2026.12.02.1", {{rs::Kind::kConfig, config}});
  ASSERT_TRUE(rs::ReadSigned(text, {studio.publicHex}, statement, why)) << why;
  EXPECT_TRUE(rs::Matches(statement, rs::Kind::kConfig, config, why)) << why;
  EXPECT_FALSE(rs::Matches(statement, rs::Kind::kConfig, config + " ", why));
  EXPECT_NE(why.find("not the config of release statement 7"), std::string::npos) << why;
  // A kind the statement doesn't name is refused with a message of its own.
  EXPECT_FALSE(rs::Matches(statement, rs::Kind::kClientList, config, why));
  EXPECT_EQ(why, "the release statement names no client-list");
}

}  // namespace
