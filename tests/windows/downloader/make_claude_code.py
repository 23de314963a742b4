#!/usr/bin/env python3
"""Makes the two Claude Code stand-ins the downloaders write: the recording stand-in grown to
a few MiB by a section of its own (so that its headers say where its bytes end, as a real
program's do), once unsigned and once Authenticode-signed with a throwaway certificate made
here. Never part of the product.
  make_claude_code.py STAND_IN OBJCOPY UNSIGNED_OUT SIGNED_OUT"""
import pathlib
import struct
import subprocess
import sys
import tempfile

# Bytes that are never zero: a file whose full size was set first holds zeros where nothing
# was written yet, and must not already be this file there.
PAD_BYTES = 6 * 1024 * 1024
SUBJECT = "/CN=Claude Code stand-in (throwaway test signer)"


def image_end(program):
    """The address just past the program's last section, where a new one can go."""
    image = program.read_bytes()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from(
        "<H", image, pe + 20)[0]
    optional = pe + 24
    base, alignment = struct.unpack_from("<Q", image, optional + 24)[0], struct.unpack_from(
        "<I", image, optional + 32)[0]
    table = optional + optional_size
    end = max(sum(struct.unpack_from("<II", image, table + 40 * i + 8)) for i in range(sections))
    return base + (end + alignment - 1) // alignment * alignment


def main():
    stand_in, objcopy, unsigned_out, signed_out = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        pad = work / "pad.bin"
        pad.write_bytes(bytes(1 + (i * 7 + i // 251) % 255 for i in range(PAD_BYTES)))
        stripped = work / "stripped.exe"
        subprocess.run([objcopy, "--strip-all", stand_in, str(stripped)], check=True)
        subprocess.run([objcopy, f"--add-section=.payload={pad}",
                        "--set-section-flags=.payload=contents,alloc,load,readonly,data",
                        f"--change-section-address=.payload={image_end(stripped):#x}",
                        str(stripped), unsigned_out], check=True)
        key, cert = work / "key.pem", work / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-subj", SUBJECT, "-keyout", str(key), "-out", str(cert)],
                       check=True, capture_output=True)
        pathlib.Path(signed_out).unlink(missing_ok=True)
        subprocess.run(["osslsigncode", "sign", "-certs", str(cert), "-key", str(key),
                        "-h", "sha256", "-in", unsigned_out, "-out", signed_out],
                       check=True, capture_output=True)


if __name__ == "__main__":
    main()
