/*
 * Checks the SHA-256 and SHA-1 classes against known digests, then checks that feeding a message
 * in pieces changes nothing. Each hash object takes one message through add and is read once
 * through finish, so every case makes new objects.
 */
#include "image/sha.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace trampoline::image;

// A template because the two digests differ in length. The high half of each byte comes first, so
// 0xe3 reads as "e3".
template <class digest>
std::string hex(const digest& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The published test vectors, and lengths either side of the padding's block boundary.
TEST(Sha, GivesThePublishedDigests) {
  // Padding takes at least nine bytes, one marker and an eight-byte length: 55 + 9 fills one
  // 64-byte block exactly, 56 spills into a second, and 64 leaves a block of padding alone.
  const struct {
    std::string message;
    const char* sha256;
    const char* sha1;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
       "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
       "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
       "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
  };
  for (const auto& c : cases) {
    // Both ways of SHA-256, where the processor has its instructions.
    for (const bool instructions : {false, processorHasSha256()}) {
      // On a processor without the instructions both passes get false and run the same code twice,
      // so the test still holds there.
      sha256 a(instructions);
      a.add(c.message);
      EXPECT_EQ(hex(a.finish()), c.sha256) << c.message.size() << " bytes, " << instructions;
    }
    sha1 b;
    b.add(c.message);
    EXPECT_EQ(hex(b.finish()), c.sha1) << c.message.size() << " bytes";
  }
}

TEST(Sha, GivesTheSameDigestWhateverThePieces) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 7 + 3);
  sha256 whole256;
  whole256.add(message);
  sha1 whole1;
  whole1.add(message);
  const auto expected256 = whole256.finish();
  const auto expected1 = whole1.finish();
  // Sizes around 64 make the pieces drift across block boundaries, and 999 leaves a last piece of
  // a single byte. substr shortens the last piece when less than a full one is left.
  for (const size_t piece :
       {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{999}}) {
    sha256 a;
    sha1 b;
    for (size_t at = 0; at < message.size(); at += piece) {
      a.add(std::string_view(message).substr(at, piece));
      b.add(std::string_view(message).substr(at, piece));
    }
    EXPECT_EQ(a.finish(), expected256) << piece;
    EXPECT_EQ(b.finish(), expected1) << piece;
  }
}

}  // namespace
