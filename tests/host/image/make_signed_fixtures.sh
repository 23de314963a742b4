#!/usr/bin/env bash
# Makes the small programs the image digest is tested on, in the folder given: a PE32+
# program of two sections and some bytes after the last one, and copies of it signed with a
# throwaway certificate, by SHA-256 and by SHA-1.
#   make_signed_fixtures.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$out/unsigned.exe" <<'PY'
import struct, sys
image = bytearray(0x600 + 0x30)
image[0:2] = b"MZ"
struct.pack_into("<I", image, 0x3C, 0x80)
image[0x80:0x84] = b"PE\0\0"
struct.pack_into("<HHIIIHH", image, 0x84, 0x8664, 2, 0, 0, 0, 240, 0x22)
optional = 0x98
struct.pack_into("<HBBIIIII", image, optional, 0x20B, 14, 0, 0x200, 0x200, 0, 0x1000, 0x1000)
struct.pack_into("<QII", image, optional + 24, 0x140000000, 0x1000, 0x200)
struct.pack_into("<HHHHHH", image, optional + 40, 6, 0, 0, 0, 6, 0)
struct.pack_into("<IIII", image, optional + 56, 0x3000, 0x200, 0x1234, 3)  # image and headers size, CheckSum, console
struct.pack_into("<I", image, optional + 108, 16)
for index, (name, address, raw) in enumerate([(b".text", 0x1000, 0x200), (b".data", 0x2000, 0x400)]):
    at = optional + 240 + 40 * index
    image[at:at + 8] = name.ljust(8, b"\0")
    struct.pack_into("<IIII", image, at + 8, 0x200, address, 0x200, raw)
    struct.pack_into("<I", image, at + 36, 0x60000020 if index == 0 else 0xC0000040)
state = 12345
for at in range(0x200, len(image)):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    image[at] = state >> 16 & 0xFF
open(sys.argv[1], "wb").write(image)
PY

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/C=XX/O=Murvo Test Signers/CN=Throwaway Test Signer" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
for digest in sha256 sha1; do
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h "$digest" \
    -in "$out/unsigned.exe" -out "$out/signed-$digest.exe" >/dev/null
done
