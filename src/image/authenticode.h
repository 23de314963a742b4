#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "image/pe.h"
#include "image/sha.h"

namespace trampoline::image {

enum class digestKind : uint8_t { sha1, sha256 };

// A digest of the image that a signature in the certificate table states.
struct statedDigest {
  digestKind kind = digestKind::sha256;
  std::string bytes;
};

// What the certificate table's signatures say: the digests they state of the image, and
// the subject of the first signer's certificate as "CN=..., O=..., C=..." (empty when the
// table does not carry that certificate). Nothing of it is verified: it tells a complete
// file from one that is not, not a trusted signer from another.
struct signatureFacts {
  std::vector<statedDigest> digests;
  std::string signer;
};

// Reads the table's WIN_CERTIFICATE entries and the PKCS#7 SignedData in each, down to its
// SpcIndirectDataContent's digest; nothing when no entry holds one that can be read.
std::optional<signatureFacts> signatureOf(std::string_view table);

// The parts of the file the image digest covers, in order: all of it up to the certificate
// table (the bytes after the last section included) but the optional header's CheckSum and
// the certificate table's entry among the data directories.
std::vector<fileSpan> digestedSpans(const peHeaders& headers, uint64_t end);

// The digest of the image fed to it in pieces, from the file's first byte on.
class imageDigest {
 public:
  imageDigest(const peHeaders& headers, uint64_t end, digestKind kind);
  void add(std::string_view piece);
  std::string finish();

 private:
  std::vector<fileSpan> spans_;
  digestKind kind_;
  uint64_t at_ = 0;
  sha1 sha1_;
  sha256 sha256_;
};

enum class proofVerdict : uint8_t {
  proven,         // a digest its signature states is the digest of the file as it stands
  noSignature,    // no certificate table: nothing to prove completeness by
  tableOutside,   // the table does not end the file: lies past its end, or bytes follow it
  unreadable,     // the table holds no signature that can be read, or the file cannot be read
  digestDiffers,  // the bytes are not those that were signed: cut, unfilled or still arriving
};

struct proof {
  proofVerdict verdict = proofVerdict::noSignature;
  digestKind kind = digestKind::sha256;
  std::string signer;
  std::optional<error> failure;  // the read that failed
};

// The largest certificate table read: real ones are a few tens of kilobytes.
inline constexpr uint64_t largestTable = 4 << 20;
// The image is read and digested in pieces of this size.
inline constexpr size_t pieceBytes = 1 << 20;

// Whether the file of that size, whose headers these are, is the image its own signature
// states. `read(offset, size)` gives that many bytes of the file from the offset (fewer only
// at its end); the table is read first, and the image only when the table holds a digest.
template <class readFunction>
proof proveImage(const peHeaders& headers, uint64_t file_size, readFunction read) {
  proof found;
  if (!headers.certificates) return found;
  const fileSpan table = *headers.certificates;
  if (table.end() != file_size || table.offset < headers.headersSize || table.size > largestTable ||
      !headers.certificateEntryAt || table.offset < *headers.certificateEntryAt + 8) {
    found.verdict = proofVerdict::tableOutside;
    return found;
  }
  found.verdict = proofVerdict::unreadable;
  result<std::string> table_bytes = read(table.offset, static_cast<size_t>(table.size));
  if (!table_bytes.ok()) {
    found.failure = table_bytes.failure();
    return found;
  }
  const std::optional<signatureFacts> signature =
      table_bytes.value().size() == table.size ? signatureOf(table_bytes.value()) : std::nullopt;
  if (!signature) return found;
  found.signer = signature->signer;
  // One digest of the image, of the strongest kind a signature states: a file that is not
  // the one signed differs in every kind.
  found.kind = digestKind::sha1;
  for (const statedDigest& one : signature->digests) {
    if (one.kind == digestKind::sha256) found.kind = digestKind::sha256;
  }
  imageDigest digest(headers, table.offset, found.kind);
  for (uint64_t at = 0; at < table.offset;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(pieceBytes, table.offset - at));
    result<std::string> piece = read(at, size);
    if (!piece.ok()) {
      found.failure = piece.failure();
      return found;
    }
    if (piece.value().size() != size) return found;
    digest.add(piece.value());
    at += size;
  }
  const std::string bytes = digest.finish();
  found.verdict = proofVerdict::digestDiffers;
  for (const statedDigest& one : signature->digests) {
    if (one.kind == found.kind && one.bytes == bytes) found.verdict = proofVerdict::proven;
  }
  return found;
}

}  // namespace trampoline::image
