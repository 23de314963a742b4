#include "image/sha.h"

#include <algorithm>
#include <cstring>

namespace trampoline::image {
namespace {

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
    const size_t take = std::min(left, 64 - pending_size);
    std::memcpy(pending.data() + pending_size, p, take);
    pending_size += take;
    p += take;
    left -= take;
    if (pending_size < 64) return;
    h(pending.data());
    pending_size = 0;
  }
  for (; left >= 64; p += 64, left -= 64) h(p);
  std::memcpy(pending.data(), p, left);
  pending_size = left;
}

template <class hash>
void finishBytes(hash& h, std::array<uint8_t, 64>& pending, size_t& pending_size, uint64_t total) {
  const uint64_t bits = total * 8;
  pending[pending_size++] = 0x80;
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
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

}  // namespace

void sha256::block(const uint8_t* bytes) {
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
