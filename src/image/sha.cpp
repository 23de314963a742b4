/*
 * Computes SHA-256 and SHA-1 digests of data that arrives in pieces. Both classes share one path:
 * add passes whole 64-byte blocks to the class's block method and keeps the remainder pending, and
 * finish pads that remainder, digests it and writes the state out big-endian. A SHA-256 block is
 * taken by processor instructions or by a plain loop, over the same state words in the same order.
 * finish does not reset the state or the byte count, so one object serves one digest.
 */
#include "image/sha.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TRAMPOLINE_SHA_INSTRUCTIONS 1
#endif

namespace trampoline::image {
namespace {

// n must be 1 to 31: at 0 the other shift would be by 32, which is undefined for a 32-bit value.
constexpr uint32_t rotateRight(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}
constexpr uint32_t rotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}
uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

constexpr uint32_t sha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Both digests take 64-byte blocks and end with a 1 bit, zeros and the length in bits as a
// big-endian 64-bit number.
template <class hash>
void addBytes(hash& h, std::array<uint8_t, 64>& pending, size_t& pending_size, uint64_t& total,
              std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  total += left;
  if (pending_size > 0) {
    // Tops up the block begun earlier. With 60 bytes pending and 10 coming in, 4 complete it and
    // the other 6 end up pending.
    const size_t take = std::min(left, 64 - pending_size);
    std::memcpy(pending.data() + pending_size, p, take);
    pending_size += take;
    p += take;
    left -= take;
    if (pending_size < 64) return;
    h(pending.data());
    pending_size = 0;
  }
  // Whole blocks are digested where they lie, without a copy. Fewer than 64 bytes remain, so
  // pending has room for the end marker that finishBytes adds.
  for (; left >= 64; p += 64, left -= 64) h(p);
  std::memcpy(pending.data(), p, left);
  pending_size = left;
}

template <class hash>
void finishBytes(hash& h, std::array<uint8_t, 64>& pending, size_t& pending_size, uint64_t total) {
  const uint64_t bits = total * 8;
  pending[pending_size++] = 0x80;
  // The length needs the last 8 bytes. 55 pending bytes become 56 with the marker and fit in one
  // block; 56 become 57, so the length goes into a second block.
  if (pending_size > 56) {
    std::memset(pending.data() + pending_size, 0, 64 - pending_size);
    h(pending.data());
    pending_size = 0;
  }
  std::memset(pending.data() + pending_size, 0, 56 - pending_size);
  for (int i = 0; i < 8; ++i) pending[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  h(pending.data());
  pending_size = 0;
}

template <size_t words, size_t size>
std::array<uint8_t, size> bigEndianBytes(const std::array<uint32_t, words>& state) {
  std::array<uint8_t, size> out{};
  // Takes each word's high byte first: out[5] is state[1] shifted right by 16. size may be at most
  // four times words.
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

#ifdef TRAMPOLINE_SHA_INSTRUCTIONS
// One block by the SHA extensions: the state kept as ABEF and CDGH, four rounds of the
// message schedule at a time, as the instructions take them.
__attribute__((target("sha,sse4.1,ssse3"))) void sha256Instructions(uint32_t* state,
                                                                    const uint8_t* bytes) {
  const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state)), 0xB1);
  __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state + 4)), 0x1B);
  // From high lane to low, the shuffles gave c d a b and e f g h; joining their halves here gives
  // a b e f, and the blend below gives c d g h.
  __m128i state0 = _mm_alignr_epi8(dcba, state1, 8);
  state1 = _mm_blend_epi16(state1, dcba, 0xF0);
  const __m128i abef = state0, cdgh = state1;
  __m128i w[4];
  for (int g = 0; g < 4; ++g) {
    w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * g)),
                            byte_order);
  }
  for (int g = 0; g < 16; ++g) {
    const __m128i message = _mm_add_epi32(
        w[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha256Rounds + 4 * g)));
    // Each instruction does two rounds with the low two message words, and the old ABEF serves as
    // the new CDGH. The registers therefore swap roles twice in a group, and 0x0E brings the upper
    // two words down for the second half.
    state1 = _mm_sha256rnds2_epu32(state1, state0, message);
    state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(message, 0x0E));
    // The words four groups on, in the place of the ones just used.
    if (g < 12) {
      // For g = 0 this makes w[16..19]: msg1 covers w[t-16] and w[t-15], the alignr picks w[9..12]
      // as w[t-7], and msg2 adds the part from w[t-2], using its own first two results for the
      // last two.
      const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]),
                                        _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
      w[g & 3] = _mm_sha256msg2_epu32(sum, w[(g + 3) & 3]);
    }
  }
  state0 = _mm_add_epi32(state0, abef);
  state1 = _mm_add_epi32(state1, cdgh);
  // Undoes the packing, so that state is again a to h in memory order, as the plain loop keeps it.
  const __m128i feba = _mm_shuffle_epi32(state0, 0x1B);
  state1 = _mm_shuffle_epi32(state1, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, state1, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(state1, feba, 8));
}
#endif

}  // namespace

// The bits of leaf 1 are tested before the second query, which overwrites the same four variables.
// A processor without either leaf makes the answer false.
bool processorHasSha256() {
#ifdef TRAMPOLINE_SHA_INSTRUCTIONS
  unsigned a = 0, b = 0, c = 0, d = 0;
  constexpr unsigned ssse3 = 1u << 9, sse41 = 1u << 19, sha = 1u << 29;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & ssse3) == 0 || (c & sse41) == 0) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & sha) != 0;
#else
  return false;
#endif
}

void sha256::block(const uint8_t* bytes) {
#ifdef TRAMPOLINE_SHA_INSTRUCTIONS
  // The flag may be true only where the processor has these instructions: sha256Instructions is
  // compiled for them whatever the rest of the program targets.
  if (processorInstructions_) {
    sha256Instructions(state_.data(), bytes);
    return;
  }
#endif
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = bigEndian32(bytes + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) +
                        ((e & f) ^ (~e & g)) + sha256Rounds[i] + w[i];
    const uint32_t t2 = (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) +
                        ((a & b) ^ (a & c) ^ (b & c));
    // The shift runs from h down so that each variable takes its neighbour's old value; e needs d
    // before d is overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void sha256::add(std::string_view bytes) {
  // block is private, so a lambda made inside the class hands it to the shared template.
  auto one = [this](const uint8_t* p) { block(p); };
  addBytes(one, pending_, pendingSize_, total_, bytes);
}

sha256::digest sha256::finish() {
  auto one = [this](const uint8_t* p) { block(p); };
  finishBytes(one, pending_, pendingSize_, total_);
  return bigEndianBytes<8, 32>(state_);
}

void sha1::block(const uint8_t* bytes) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = bigEndian32(bytes + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    // Four stages of 20 rounds: f picks c or d by the bits of b, then is a parity, a majority, and
    // a parity again.
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t t = rotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotateLeft(b, 30);
    b = a;
    a = t;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void sha1::add(std::string_view bytes) {
  auto one = [this](const uint8_t* p) { block(p); };
  addBytes(one, pending_, pendingSize_, total_, bytes);
}

sha1::digest sha1::finish() {
  auto one = [this](const uint8_t* p) { block(p); };
  finishBytes(one, pending_, pendingSize_, total_);
  return bigEndianBytes<5, 20>(state_);
}

}  // namespace trampoline::image
