/*
 * Builds and checks the signed header that stands before a content file's signature. Verify splits
 * the signature file into the header and its last 64 bytes, parses the header, then has the
 * signature checked over header plus content. The caller's statement is written only when the
 * whole check succeeds.
 */
#include "loader/content_signature.h"

#include "platform/files/ed25519_verify.h"

namespace VardelEngine::ContentSignature {
namespace {

constexpr std::size_t kSignatureBytes = 64;
constexpr std::string_view kVersionKey = "version ";
constexpr std::string_view kRollbackKey = "rollback ";

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool ParseHeader(std::string_view header, Statement* statement) {
  const std::size_t first = header.find('\n');
  // The key holds no line feed, so once it matches, `first` is at least 8 and the length below
  // cannot wrap: in "version 1.0.5\n" it is 13, which leaves 5 characters.
  if (first == std::string_view::npos || header.substr(0, kVersionKey.size()) != kVersionKey) return false;
  statement->version = std::string(header.substr(kVersionKey.size(), first - kVersionKey.size()));
  const std::string_view rest = header.substr(first + 1);
  if (rest == std::string(kRollbackKey) + "0\n") {
    statement->rollback = false;
  } else if (rest == std::string(kRollbackKey) + "1\n") {
    statement->rollback = true;
  } else {
    return false;
  }
  return !statement->version.empty();
}

}  // namespace

std::string Header(const Statement& statement) {
  // A line break inside the version would end its line early, and ParseHeader would no longer find
  // the rollback line right behind it.
  if (statement.version.empty() || statement.version.find_first_of("\r\n") != std::string::npos) return {};
  return std::string(kVersionKey) + statement.version + "\n" + std::string(kRollbackKey) +
         (statement.rollback ? "1" : "0") + "\n";
}

std::string Verify(std::string_view file, std::string_view content, std::string_view what, Statement* statement) {
  if (file.size() <= kSignatureBytes) return "the signature file is too short";
  const std::string_view header = file.substr(0, file.size() - kSignatureBytes);
  Statement read;
  if (!ParseHeader(header, &read)) return "the signature file has no version and rollback lines";
  std::string message(header);
  message.append(content);
  std::string why = platform::VerifyEd25519(publicKeyHex, Bytes(message), Bytes(file.substr(header.size())));
  // The comparison relies on the verifier's exact wording; with another text the result would no
  // longer name `what`.
  if (!why.empty()) return why == "the signature does not match" ? why + " " + std::string(what) : why;
  *statement = std::move(read);
  return {};
}

}  // namespace VardelEngine::ContentSignature
