#include "image/authenticode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace trampoline;
using namespace trampoline::image;

// Made by make_signed_fixtures.sh at build time: a small program of two sections with bytes
// after the last, and copies of it signed with a throwaway certificate.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SIGNED_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The proof of a file held in memory, read as the watcher reads one: in pieces, by offset.
proof proveBytes(std::string_view file) {
  const std::optional<peHeaders> headers = headersOf(file.substr(0, headBytes));
  proof none;
  none.verdict = proofVerdict::unreadable;
  if (!headers) return none;
  return proveImage(*headers, file.size(), [file](uint64_t offset, size_t size) {
    return result<std::string>(
        std::string(file.substr(std::min<uint64_t>(offset, file.size()), size)));
  });
}

void put32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

constexpr const char* testSigner = "CN=Throwaway Test Signer, O=Murvo Test Signers, C=XX";

TEST(ProveImage, ProvesASignedProgramByTheDigestItsSignatureStates) {
  const struct {
    const char* file;
    proofVerdict verdict;
    digestKind kind;
  } cases[] = {
      {"signed-sha256.exe", proofVerdict::proven, digestKind::sha256},
      {"signed-sha1.exe", proofVerdict::proven, digestKind::sha1},
      {"unsigned.exe", proofVerdict::noSignature, digestKind::sha256},
  };
  for (const auto& c : cases) {
    const std::string file = fixture(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    const proof found = proveBytes(file);
    EXPECT_EQ(found.verdict, c.verdict) << c.file;
    if (c.verdict != proofVerdict::proven) continue;
    EXPECT_EQ(found.kind, c.kind) << c.file;
    EXPECT_EQ(found.signer, testSigner) << c.file;
  }
}

// What a download leaves at each instant: cut short, or at its whole size and filled only up
// to a point (the rest zero, as a file whose size is set first reads). Only the signature's
// last string, the signer's RSA signature value (256 bytes for the fixture's 2048-bit key, then
// the padding to 8 bytes), is neither digested nor told by the structure around it: a fill
// that lacks only those bytes is the one it cannot tell, as no check short of the signer's key
// could.
TEST(ProveImage, NeverProvesAFileCutOrFilledOnlyUpToAnyByte) {
  constexpr size_t signatureValue = 256 + 8;
  for (const char* name : {"signed-sha256.exe", "signed-sha1.exe"}) {
    const std::string file = fixture(name);
    ASSERT_GT(file.size(), signatureValue) << name;
    for (size_t cut = 0; cut < file.size(); ++cut) {
      EXPECT_NE(proveBytes(file.substr(0, cut)).verdict, proofVerdict::proven)
          << name << " " << cut;
      const std::string filled = file.substr(0, cut) + std::string(file.size() - cut, '\0');
      const proofVerdict verdict = proveBytes(filled).verdict;
      if (filled == file) {
        EXPECT_EQ(verdict, proofVerdict::proven) << name << " " << cut;
      } else if (cut < file.size() - signatureValue) {
        EXPECT_NE(verdict, proofVerdict::proven) << name << " filled to " << cut;
      }
    }
  }
}

// Every byte before the certificate table is digested, the bytes after the last section
// among them, but the CheckSum, which signing itself changes.
TEST(ProveImage, DigestsEveryByteButTheFieldsSigningChanges) {
  const std::string file = fixture("signed-sha256.exe");
  ASSERT_FALSE(file.empty());
  const std::optional<peHeaders> headers = headersOf(file);
  ASSERT_TRUE(headers && headers->certificates);
  const size_t table = headers->certificates->offset;
  ASSERT_GT(table, headers->sectionsEnd) << "the fixture has bytes after its last section";
  for (size_t at = 0; at < table; ++at) {
    std::string changed = file;
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    const bool in_checksum = at >= headers->checksumAt && at < headers->checksumAt + 4;
    EXPECT_EQ(proveBytes(changed).verdict == proofVerdict::proven, in_checksum) << "byte " << at;
  }
}

TEST(ProveImage, TakesNoTableThatDoesNotEndTheFile) {
  const std::string file = fixture("signed-sha256.exe");
  const std::optional<peHeaders> headers = headersOf(file);
  ASSERT_TRUE(headers && headers->certificateEntryAt && headers->certificates);
  const size_t entry = *headers->certificateEntryAt;
  const fileSpan table = *headers->certificates;
  const auto withTable = [&](uint32_t offset, uint32_t size) {
    std::string changed = file;
    put32(changed, entry, offset);
    put32(changed, entry + 4, size);
    return changed;
  };
  const uint32_t offset = static_cast<uint32_t>(table.offset),
                 size = static_cast<uint32_t>(table.size);
  const struct {
    const char* name;
    std::string file;
    proofVerdict expected;
  } cases[] = {
      {"past the end of the file", withTable(offset, size + 8), proofVerdict::tableOutside},
      {"far past the end", withTable(0xFFFFFFF0, 0x100), proofVerdict::tableOutside},
      {"bytes after it", file + std::string(8, '\0'), proofVerdict::tableOutside},
      {"within the headers", withTable(0x10, static_cast<uint32_t>(file.size() - 0x10)),
       proofVerdict::tableOutside},
      {"larger than any signature", file.substr(0, offset) + std::string(largestTable + 8, '\0'),
       proofVerdict::tableOutside},
      {"ending the file, but starting later", withTable(offset + 8, size - 8),
       proofVerdict::unreadable},
  };
  for (const auto& c : cases) EXPECT_EQ(proveBytes(c.file).verdict, c.expected) << c.name;
  std::string grown = cases[4].file;
  put32(grown, entry + 4, static_cast<uint32_t>(largestTable + 8));
  EXPECT_EQ(proveBytes(grown).verdict, proofVerdict::tableOutside);
}

TEST(ProveImage, SaysWhatTheReadsThatFailedSaid) {
  const std::string file = fixture("signed-sha256.exe");
  const std::optional<peHeaders> headers = headersOf(file);
  ASSERT_TRUE(headers);
  const proof failed = proveImage(*headers, file.size(), [](uint64_t, size_t) {
    return result<std::string>(error{"The device is not ready."});
  });
  EXPECT_EQ(failed.verdict, proofVerdict::unreadable);
  ASSERT_TRUE(failed.failure);
  EXPECT_EQ(failed.failure->message, "The device is not ready.");
  // A file that shrinks under the read proves nothing.
  const proof short_read = proveImage(*headers, file.size(), [&file](uint64_t offset, size_t size) {
    return result<std::string>(offset == 0 ? file.substr(0, size / 2) : file.substr(offset, size));
  });
  EXPECT_EQ(short_read.verdict, proofVerdict::unreadable);
}

TEST(DigestedSpans, SkipTheCheckSumTheTableEntryAndTheTable) {
  peHeaders headers;
  headers.checksumAt = 0xD8;
  headers.certificateEntryAt = 0x128;
  EXPECT_EQ(digestedSpans(headers, 0x1000),
            (std::vector<fileSpan>{{0, 0xD8}, {0xDC, 0x128 - 0xDC}, {0x130, 0x1000 - 0x130}}));
  headers.certificateEntryAt.reset();
  EXPECT_EQ(digestedSpans(headers, 0x1000),
            (std::vector<fileSpan>{{0, 0xD8}, {0xDC, 0x1000 - 0xDC}}));
}

TEST(SignatureOf, ReadsOnlyWellFormedEntries) {
  const std::string file = fixture("signed-sha256.exe");
  const std::optional<peHeaders> headers = headersOf(file);
  ASSERT_TRUE(headers && headers->certificates);
  const std::string table = file.substr(headers->certificates->offset);
  ASSERT_TRUE(signatureOf(table));
  const auto withLength = [&table](uint32_t length) {
    std::string changed = table;
    put32(changed, 0, length);
    return changed;
  };
  std::string other_type = table;
  other_type[6] = 1;  // an X.509 certificate alone
  std::string garbled = table;
  garbled[8 + 1] = static_cast<char>(0x84);  // the SignedData's length says more than is there
  const struct {
    const char* name;
    std::string table;
    bool read;
  } cases[] = {
      {"as signed", table, true},
      {"the same entry twice", table + table, true},
      {"a length beyond the table", withLength(static_cast<uint32_t>(table.size() + 1)), false},
      {"a length shorter than its header", withLength(7), false},
      {"another type of entry", other_type, false},
      {"a SignedData whose length lies", garbled, false},
      {"the entry cut short", table.substr(0, table.size() / 2), false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(signatureOf(c.table).has_value(), c.read) << c.name;
  const std::optional<signatureFacts> twice = signatureOf(table + table);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->digests.size(), 2u);
  EXPECT_EQ(twice->signer, testSigner);
}

}  // namespace
