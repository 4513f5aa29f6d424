/*
 * Parses, writes, signs and checks release statements. A statement's first line is "signature
 * <hex>", and its body holds a header, a number, a client version, an optional expiry and one line
 * per document giving its kind, size, SHA-256 and name. ReadSigned verifies the body against any
 * of the given keys before ParseBody reads it. WriteBody and Sign produce the same layout
 * ParseBody accepts. Matches and MatchesDigest then hold a document's bytes, or a file's size and
 * digest from Sha256File, to the line the statement names for that kind.
 */
#include "launcher/update/release_statement.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>

#include "platform/fs.h"

namespace release_statement {

namespace {

// Sign writes this prefix and ReadSigned requires it. Its trailing blank is part of the match.
constexpr char kSignaturePrefix[] = "signature ";
// ParseKind tries only these kinds, so a kind left out here could never be read from a statement.
constexpr Kind kKinds[] = {Kind::kConfig, Kind::kClientList, Kind::kLauncherList, Kind::kServerList,
                           Kind::kFullPackage};

// Splits off the next line (without its "\n"); false at the end or when the
// last line has no "\n".
bool NextLine(const std::string& text, size_t& at, std::string& line) {
  if (at >= text.size()) return false;
  const size_t end = text.find('\n', at);
  // For "a\nb" this yields "a" and then returns false with `at` still on "b". ParseBody then sees
  // unread text and refuses.
  if (end == std::string::npos) return false;
  line = text.substr(at, end - at);
  at = end + 1;
  return true;
}

// Printable text without blanks at its ends: names and versions. GBK bytes
// (0x80 and up) are allowed; control characters are not.
bool PlainText(const std::string& text) {
  // Only a space is tested at the ends. A tab or "\r" fails anyway as a control character, so a
  // body with CR LF line ends is refused.
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

// Decimal digits only, at most `maxDigits`, no leading zero but for "0".
bool ParseDecimal(const std::string& text, size_t maxDigits, uint64_t& value) {
  // The digit limit bounds the value: 19 digits stay below the uint64 maximum, so the loop cannot
  // overflow. The number allows 10 digits and is then held to INT32_MAX, and the expiry allows 18,
  // which fits int64.
  if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// "key value": the value after `key` and one blank.
bool Field(const std::string& line, const char* key, std::string& value) {
  const size_t length = std::strlen(key);
  // Using "<=" demands at least one character after the blank: "number " alone is refused. The
  // value may itself hold blanks.
  if (line.size() <= length + 1 || line.compare(0, length, key) != 0 || line[length] != ' ') return false;
  value = line.substr(length + 1);
  return true;
}

bool ParseKind(const std::string& text, Kind& kind) {
  for (Kind k : kKinds) {
    if (text == KindName(k)) {
      kind = k;
      return true;
    }
  }
  return false;
}

bool ParseDocument(const std::string& value, Document& document, std::string& why) {
  const size_t kindEnd = value.find(' ');
  // Each search starts after the previous blank. A missing blank gives npos, which carries through
  // to digestEnd, so a line with fewer than four fields is refused.
  const size_t sizeEnd = kindEnd == std::string::npos ? kindEnd : value.find(' ', kindEnd + 1);
  const size_t digestEnd = sizeEnd == std::string::npos ? sizeEnd : value.find(' ', sizeEnd + 1);
  if (digestEnd == std::string::npos) {
    why = "a document line is not \"document KIND SIZE SHA-256 NAME\"";
    return false;
  }
  if (!ParseKind(value.substr(0, kindEnd), document.kind)) {
    why = "unknown document kind \"" + value.substr(0, kindEnd) + "\"";
    return false;
  }
  if (!ParseDecimal(value.substr(kindEnd + 1, sizeEnd - kindEnd - 1), 19, document.size)) {
    why = std::string("the size of the ") + KindName(document.kind) + " is no size";
    return false;
  }
  const std::string digest = value.substr(sizeEnd + 1, digestEnd - sizeEnd - 1);
  // The digest sits between single blanks but may still hold a tab or "\r" that ParseHex would
  // trim. The exact length of 64 rules that out.
  if (digest.size() != 64 ||
      !release_signature::ParseHex(digest, document.sha256.size(), document.sha256.data())) {
    why = std::string("the SHA-256 of the ") + KindName(document.kind) + " is not 64 hex digits";
    return false;
  }
  // The name is the rest of the line, blanks included: for "config 12 <64 hex> New Cfg.xml" it is
  // "New Cfg.xml".
  document.name = value.substr(digestEnd + 1);
  if (!PlainText(document.name)) {
    why = std::string("the name of the ") + KindName(document.kind) + " is empty or holds control characters";
    return false;
  }
  return true;
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kConfig:
      return "config";
    case Kind::kClientList:
      return "client-list";
    case Kind::kLauncherList:
      return "launcher-list";
    case Kind::kServerList:
      return "server-list";
    case Kind::kFullPackage:
      return "full-package";
  }
  return "?";
}

const Document* Statement::Find(Kind kind) const {
  for (const Document& document : documents) {
    if (document.kind == kind) return &document;
  }
  return nullptr;
}

Digest Sha256(const std::string& bytes) {
  Digest digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest;
}

bool Sha256File(const std::string& path, uint64_t& size, Digest& digest) {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::File::Mode::Read)) return false;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // The file is hashed in 1 MiB chunks, so a large package never has to be held whole. `size`
  // counts the bytes hashed, and a failed read returns false midway.
  std::string buffer(1 << 20, '\0');
  size = 0;
  for (;;) {
    const int64_t got = file.Read(&buffer[0], buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<size_t>(got));
    size += static_cast<uint64_t>(got);
  }
  crypto_hash_sha256_final(&state, digest.data());
  return true;
}

bool ParseBody(const std::string& body, Statement& statement, std::string& why) {
  // Resetting first means no field from an earlier parse survives into this one.
  statement = Statement();
  if (body.size() > kMaxBytes) {
    why = "larger than a statement can be";
    return false;
  }
  size_t at = 0;
  std::string line, value;
  if (!NextLine(body, at, line) || line != kHeader) {
    why = std::string("does not begin with \"") + kHeader + "\"";
    return false;
  }
  uint64_t number = 0;
  if (!NextLine(body, at, line) || !Field(line, "number", value) || !ParseDecimal(value, 10, number) ||
      number > INT32_MAX) {
    why = "no \"number\" from 0 to 2147483647 on its second line";
    return false;
  }
  statement.number = static_cast<int>(number);
  if (!NextLine(body, at, line) || !Field(line, "client-version", statement.clientVersion) ||
      !PlainText(statement.clientVersion)) {
    why = "no \"client-version\" on its third line";
    return false;
  }
  while (NextLine(body, at, line)) {
    if (Field(line, "expires", value)) {
      uint64_t expires = 0;
      // "expires" may appear once, only before any document, and never as 0. WriteBody writes 0 as
      // no line at all.
      if (statement.expires != 0 || !statement.documents.empty() || !ParseDecimal(value, 18, expires) ||
          expires == 0) {
        why = "\"expires\" is not one time in seconds, before the documents";
        return false;
      }
      statement.expires = static_cast<int64_t>(expires);
      continue;
    }
    Document document;
    if (!Field(line, "document", value)) {
      why = "a line is neither \"expires\" nor \"document\"";
      return false;
    }
    if (!ParseDocument(value, document, why)) return false;
    // A second line of the same kind is refused, since Find would only ever return the first.
    if (statement.Find(document.kind)) {
      why = std::string("the ") + KindName(document.kind) + " is named twice";
      return false;
    }
    statement.documents.push_back(document);
  }
  // The loop also stops at a final line with no "\n". Text left over means that line did not end.
  if (at != body.size()) {
    why = "its last line does not end";
    return false;
  }
  // A statement must name a config. Every other document is optional here.
  if (!statement.Find(Kind::kConfig)) {
    why = "names no config";
    return false;
  }
  return true;
}

std::string WriteBody(const Statement& statement) {
  std::string body = std::string(kHeader) + "\n";
  body += "number " + std::to_string(statement.number) + "\n";
  body += "client-version " + statement.clientVersion + "\n";
  if (statement.expires != 0) body += "expires " + std::to_string(statement.expires) + "\n";
  for (const Document& document : statement.documents) {
    // The size is written in decimal and the digest as lower-case hex, so ParseDocument reads back
    // exactly what is written here.
    body += std::string("document ") + KindName(document.kind) + " " + std::to_string(document.size) + " " +
            release_signature::ToHex(document.sha256.data(), document.sha256.size()) + " " + document.name +
            "\n";
  }
  return body;
}

bool ReadSigned(const std::string& text, const std::vector<std::string>& keyTexts, Statement& statement,
                std::string& why) {
  // The size limit is checked before any parsing or verification work.
  if (text.size() > kMaxBytes) {
    why = "larger than a statement can be";
    return false;
  }
  const size_t end = text.find('\n');
  const size_t prefix = sizeof kSignaturePrefix - 1;
  release_signature::Signature signature;
  // The signature must be on the first line. ParseSignature trims blanks, so a "\r" before the
  // "\n" is still accepted there.
  if (end == std::string::npos || text.compare(0, prefix, kSignaturePrefix) != 0 ||
      !release_signature::ParseSignature(text.substr(prefix, end - prefix), signature)) {
    why = "no signature line";
    return false;
  }
  // The signature covers exactly the bytes after the first "\n", and those bytes alone are parsed.
  const std::string body = text.substr(end + 1);
  bool signedByKey = false;
  for (const std::string& keyText : keyTexts) {
    release_signature::PublicKey key;
    // Key texts that do not parse are skipped. With no usable key, nothing verifies.
    if (!release_signature::ParsePublicKey(keyText, key)) continue;
    if (release_signature::VerifyBytes(body, signature, key)) {
      signedByKey = true;
      break;
    }
  }
  if (!signedByKey) {
    why = "the signature does not match";
    return false;
  }
  // The body is parsed only after it is known to be signed.
  return ParseBody(body, statement, why);
}

std::string Sign(const std::string& body, const uint8_t* secretKey) {
  release_signature::Signature signature;
  // If initialisation fails, an empty string comes back instead of a statement. `secretKey` must
  // point to kSecretKeyBytes bytes.
  if (sodium_init() < 0) return std::string();
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(body.data()),
                       body.size(), secretKey);
  return kSignaturePrefix + release_signature::ToHex(signature.data(), signature.size()) + "\n" + body;
}

bool MatchesDigest(const Statement& statement, Kind kind, uint64_t size, const Digest& digest,
                   std::string& why) {
  const Document* document = statement.Find(kind);
  if (!document) {
    why = std::string("the release statement names no ") + KindName(kind);
    return false;
  }
  // Both the size and the digest must equal the statement's line for that kind.
  if (document->size != size || document->sha256 != digest) {
    why = std::string("not the ") + KindName(kind) + " of release statement " +
          std::to_string(statement.number) + " (" + std::to_string(size) + " bytes, SHA-256 " +
          release_signature::ToHex(digest.data(), digest.size()).substr(0, 16) + "...)";
    return false;
  }
  return true;
}

bool Matches(const Statement& statement, Kind kind, const std::string& bytes, std::string& why) {
  return MatchesDigest(statement, kind, bytes.size(), Sha256(bytes), why);
}

}  // namespace release_statement
