#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trampoline::image {

// Whether this processor has the SHA-256 instructions (and the SSSE3 and SSE4.1 ones they
// come with), which digest a large file several times faster.
bool processorHasSha256();

// The two digests an Authenticode signature of a program uses, fed in pieces of any size.
class sha256 {
 public:
  using digest = std::array<uint8_t, 32>;
  // By the processor's own instructions where it has them; the same digest either way.
  explicit sha256(bool processor_instructions = processorHasSha256())
      : processorInstructions_(processor_instructions) {}
  void add(std::string_view bytes);
  digest finish();

 private:
  void block(const uint8_t* bytes);
  bool processorInstructions_;
  std::array<uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

class sha1 {
 public:
  using digest = std::array<uint8_t, 20>;
  void add(std::string_view bytes);
  digest finish();

 private:
  void block(const uint8_t* bytes);
  std::array<uint32_t, 5> state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

}  // namespace trampoline::image
