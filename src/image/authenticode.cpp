#include "image/authenticode.h"

#include "image/der.h"
#include "text/utf8.h"

namespace trampoline::image {
namespace {

constexpr uint32_t revision2 = 0x0200;       // WIN_CERT_REVISION_2_0
constexpr uint32_t pkcsSignedData = 0x0002;  // WIN_CERT_TYPE_PKCS_SIGNED_DATA
constexpr size_t certificateHeader = 8;      // dwLength, wRevision, wCertificateType

// The object identifiers read, as their DER content bytes.
constexpr std::string_view signedDataOid("\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 9);
constexpr std::string_view indirectDataOid("\x2B\x06\x01\x04\x01\x82\x37\x02\x01\x04", 10);
constexpr std::string_view sha1Oid("\x2B\x0E\x03\x02\x1A", 5);
constexpr std::string_view sha256Oid("\x60\x86\x48\x01\x65\x03\x04\x02\x01", 9);

// The attributes of a name that the signer's subject shows, by their short names.
struct attributeName {
  std::string_view oid;
  std::string_view shortName;
};
constexpr attributeName shownAttributes[] = {
    {std::string_view("\x55\x04\x03", 3), "CN"}, {std::string_view("\x55\x04\x0B", 3), "OU"},
    {std::string_view("\x55\x04\x0A", 3), "O"},  {std::string_view("\x55\x04\x07", 3), "L"},
    {std::string_view("\x55\x04\x08", 3), "ST"}, {std::string_view("\x55\x04\x06", 3), "C"},
};
// However long a name its certificate gives, the log shows this much of it.
constexpr size_t longestSigner = 256;

// Deeper than any signature nests.
constexpr int deepestNesting = 32;

// Whether the DER is a run of elements, each constructed one a run of elements in turn, none
// of tag 0. Bytes not yet written read as zeros, which make elements of tag 0: so a table
// whose file is not yet filled is told by its structure, up to the bytes of its last string.
bool wellFormed(std::string_view der, int depth = 0) {
  if (depth > deepestNesting) return false;
  derReader each(der);
  while (!each.atEnd()) {
    const std::optional<derElement> element = each.next();
    if (!element || element->tag == 0) return false;
    if ((element->tag & 0x20) != 0 && !wellFormed(element->content, depth + 1)) return false;
  }
  return true;
}

uint32_t little(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A string of a name as UTF-8: a byte that begins no character becomes U+FFFD.
std::string textOf(const derElement& value) {
  constexpr uint8_t utf8String = 0x0C, printableString = 0x13, ia5String = 0x16, bmpString = 0x1E;
  std::string text;
  if (value.tag == bmpString) {
    appendUtf8FromUtf16(text, value.content, true);
    return text;
  }
  if (value.tag != utf8String && value.tag != printableString && value.tag != ia5String) {
    return "";
  }
  for (size_t at = 0; at < value.content.size();) {
    const utf8Char c = decodeUtf8(value.content, at);
    char out[4];
    text.append(out, encodeUtf8(c.codepoint, out));
    at += c.length;
  }
  return text;
}

// A Name as "CN=..., O=..., C=...": its attributes from the last to the first, as a
// distinguished name is written.
std::string nameText(std::string_view name) {
  std::vector<std::string> parts;
  derReader sets(name);
  while (const std::optional<derElement> set = sets.next(derSet)) {
    derReader pairs(set->content);
    while (const std::optional<derElement> pair = pairs.next(derSequence)) {
      derReader inside(pair->content);
      const std::optional<derElement> oid = inside.next(derObjectIdentifier);
      const std::optional<derElement> value = inside.next();
      if (!oid || !value) continue;
      for (const attributeName& known : shownAttributes) {
        if (known.oid == oid->content) {
          parts.push_back(std::string(known.shortName) + "=" + textOf(*value));
        }
      }
    }
  }
  std::string text;
  for (size_t i = parts.size(); i-- > 0;) {
    if (!text.empty()) text += ", ";
    text += parts[i];
  }
  if (text.size() > longestSigner) text = text.substr(0, longestSigner) + "...";
  return text;
}

// The subject of the certificate that the issuer and serial number name.
std::string subjectOf(std::string_view certificates, std::string_view issuer,
                      std::string_view serial) {
  derReader each(certificates);
  while (const std::optional<derElement> certificate = each.next()) {
    if (certificate->tag != derSequence) continue;
    derReader outer(certificate->content);
    const std::optional<derElement> tbs = outer.next(derSequence);
    if (!tbs) continue;
    derReader fields(tbs->content);
    fields.next(derContext0);  // the version, when not the first
    const std::optional<derElement> number = fields.next(derInteger);
    const std::optional<derElement> algorithm = fields.next(derSequence);
    const std::optional<derElement> by = fields.next(derSequence);
    const std::optional<derElement> validity = fields.next(derSequence);
    const std::optional<derElement> subject = fields.next(derSequence);
    if (number && algorithm && by && validity && subject && number->content == serial &&
        by->whole == issuer) {
      return nameText(subject->content);
    }
  }
  return "";
}

// The SignedData of one WIN_CERTIFICATE's bytes: the digest its SpcIndirectDataContent
// states, and its first signer's subject.
void signedDataOf(std::string_view pkcs7, signatureFacts& facts) {
  derReader top(pkcs7);
  const std::optional<derElement> content_info = top.next(derSequence);
  if (!content_info || !wellFormed(content_info->content)) return;
  derReader info(content_info->content);
  const std::optional<derElement> type = info.next(derObjectIdentifier);
  const std::optional<derElement> explicit_data = info.next(derContext0);
  if (!type || type->content != signedDataOid || !explicit_data) return;
  derReader wrapped(explicit_data->content);
  const std::optional<derElement> signed_data = wrapped.next(derSequence);
  if (!signed_data) return;
  derReader fields(signed_data->content);
  const std::optional<derElement> version = fields.next(derInteger);
  const std::optional<derElement> algorithms = fields.next(derSet);
  const std::optional<derElement> encapsulated = fields.next(derSequence);
  if (!version || !algorithms || !encapsulated) return;
  derReader inner(encapsulated->content);
  const std::optional<derElement> inner_type = inner.next(derObjectIdentifier);
  const std::optional<derElement> inner_explicit = inner.next(derContext0);
  if (!inner_type || inner_type->content != indirectDataOid || !inner_explicit) {
    return;
  }
  // SpcIndirectDataContent: its data (what kind of file), then a DigestInfo.
  derReader indirect_outer(inner_explicit->content);
  const std::optional<derElement> indirect = indirect_outer.next(derSequence);
  if (!indirect) return;
  derReader indirect_fields(indirect->content);
  const std::optional<derElement> data = indirect_fields.next(derSequence);
  const std::optional<derElement> digest_info = indirect_fields.next(derSequence);
  if (!data || !digest_info) return;
  derReader digest_fields(digest_info->content);
  const std::optional<derElement> algorithm = digest_fields.next(derSequence);
  const std::optional<derElement> digest = digest_fields.next(derOctetString);
  if (!algorithm || !digest) return;
  derReader algorithm_fields(algorithm->content);
  const std::optional<derElement> oid = algorithm_fields.next(derObjectIdentifier);
  if (!oid) return;
  statedDigest stated;
  if (oid->content == sha256Oid && digest->content.size() == 32) {
    stated.kind = digestKind::sha256;
  } else if (oid->content == sha1Oid && digest->content.size() == 20) {
    stated.kind = digestKind::sha1;
  } else {
    return;
  }
  stated.bytes = std::string(digest->content);
  facts.digests.push_back(stated);
  // The certificates, the revocation lists when there are any, then the signers.
  const std::optional<derElement> certificates = fields.next(derContext0);
  fields.next(derContext1);
  const std::optional<derElement> signers = fields.next(derSet);
  if (facts.signer.empty() && certificates && signers) {
    derReader each(signers->content);
    const std::optional<derElement> first = each.next(derSequence);
    derReader signer(first ? first->content : std::string_view());
    const std::optional<derElement> signer_version = signer.next(derInteger);
    const std::optional<derElement> issuer_and_serial = signer.next(derSequence);
    if (signer_version && issuer_and_serial) {
      derReader pair(issuer_and_serial->content);
      const std::optional<derElement> issuer = pair.next(derSequence);
      const std::optional<derElement> serial = pair.next(derInteger);
      if (issuer && serial) {
        facts.signer = subjectOf(certificates->content, issuer->whole, serial->content);
      }
    }
  }
}

}  // namespace

std::optional<signatureFacts> signatureOf(std::string_view table) {
  signatureFacts facts;
  for (size_t at = 0; table.size() - at >= certificateHeader;) {
    const uint32_t length = little(table, at, 4);
    if (length < certificateHeader || length > table.size() - at) break;
    if (little(table, at + 4, 2) == revision2 && little(table, at + 6, 2) == pkcsSignedData) {
      signedDataOf(table.substr(at + certificateHeader, length - certificateHeader), facts);
    }
    // Each entry starts on an 8-byte boundary.
    const size_t next = (size_t{length} + 7) & ~size_t{7};
    if (next > table.size() - at) break;
    at += next;
  }
  if (facts.digests.empty()) return std::nullopt;
  return facts;
}

std::vector<fileSpan> digestedSpans(const peHeaders& headers, uint64_t end) {
  const uint64_t checksum = headers.checksumAt;
  const uint64_t entry = headers.certificateEntryAt.value_or(end);
  std::vector<fileSpan> spans;
  const auto add = [&spans, end](uint64_t from, uint64_t to) {
    to = std::min(to, end);
    if (from < to) spans.push_back({from, to - from});
  };
  add(0, checksum);
  add(checksum + 4, entry);
  add(entry + 8, end);
  return spans;
}

imageDigest::imageDigest(const peHeaders& headers, uint64_t end, digestKind kind)
    : spans_(digestedSpans(headers, end)), kind_(kind) {}

void imageDigest::add(std::string_view piece) {
  const uint64_t from = at_, to = at_ + piece.size();
  at_ = to;
  for (const fileSpan& span : spans_) {
    const uint64_t start = std::max(from, span.offset), stop = std::min(to, span.end());
    if (start >= stop) continue;
    const std::string_view part = piece.substr(start - from, stop - start);
    if (kind_ == digestKind::sha256) {
      sha256_.add(part);
    } else {
      sha1_.add(part);
    }
  }
}

std::string imageDigest::finish() {
  if (kind_ == digestKind::sha256) {
    const sha256::digest d = sha256_.finish();
    return std::string(d.begin(), d.end());
  }
  const sha1::digest d = sha1_.finish();
  return std::string(d.begin(), d.end());
}

}  // namespace trampoline::image
