// Reads the input as a program file, as the installer and the watcher read a claude.exe, and
// as a certificate table, and checks that what the readers say holds together.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "image/authenticode.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "image reading broken: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trampoline;
  using namespace trampoline::image;
  // The view covers the fuzzer's buffer without copying it, and size is the length of the whole
  // pretended file in the checks below.
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  // The answer is dropped: the call is there so that arbitrary bytes run through the version
  // reader.
  versionOf(file);
  if (const std::optional<signatureFacts> signature = signatureOf(file)) {
    for (const statedDigest& one : signature->digests) {
      check(one.bytes.size() == (one.kind == digestKind::sha256 ? 32u : 20u),
            "a stated digest of the wrong length");
    }
    check(signature->signer.size() <= 256 + 3, "a signer's name past its bound");
  }
  // The header reader gets at most headBytes, and less when the input is shorter. Without headers
  // there is nothing left to compare, so the input ends here.
  const std::optional<peHeaders> headers = headersOf(file.substr(0, headBytes));
  if (!headers) return 0;
  check(headers->sectionsEnd >= headers->headersSize, "sections that end before the headers");
  check(headers->imageEnd >= headers->sectionsEnd, "an image that ends before its sections");
  check(!headers->certificates || headers->imageEnd >= headers->certificates->end(),
        "an image that ends before its certificate table");
  check(headers->checksumAt + 4 <= size, "a CheckSum past the bytes read");
  // Offsets come from the input, and substr throws when it starts past the end, so the offset is
  // held to the file's size. In a 100-byte file, 10 bytes wanted at 95 give 5, and at 150 none.
  const proof found = proveImage(*headers, size, [file](uint64_t offset, size_t want) {
    return result<std::string>(
        std::string(file.substr(std::min<uint64_t>(offset, file.size()), want)));
  });
  check(found.verdict != proofVerdict::proven ||
            (headers->certificates && headers->certificates->end() == size),
        "proven by a table that does not end the file");
  return 0;
}
