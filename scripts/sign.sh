#!/usr/bin/env bash
# Signs every Windows binary in DIR with Authenticode, verifies each signature, checks that
# the trampoline stripped of its signature is still the release build, and rewrites
# DIR/SHA256SUMS for the signed files.
#   scripts/sign.sh DIR PFX PASSWORD_FILE [TIMESTAMP_URL] [CA_FILE]
# PFX is the signer's certificate and key (PKCS#12); PASSWORD_FILE holds its password,
# which is read from the file and shown nowhere. TIMESTAMP_URL, an RFC 3161 time-stamping
# server, keeps the signature valid after the certificate expires. CA_FILE is what the
# verification trusts when the certificate does not chain to a public root (a company's own
# authority, or the test's throwaway certificate).
set -euo pipefail
dir=$1
pfx=$2
password_file=$3
timestamp=${4:-}
ca=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
trampoline=murvo-desktop-trampoline.exe

for file in "$pfx" "$password_file"; do
  [ -f "$file" ] || { echo "sign: $file: no such file" >&2; exit 1; }
done
shopt -s nullglob
binaries=("$dir"/*.exe)
[ ${#binaries[@]} -gt 0 ] || { echo "sign: no Windows binary in $dir (run make dist)" >&2; exit 1; }

for exe in "${binaries[@]}"; do
  unsigned=$(sha256sum "$exe" | cut -d' ' -f1)
  osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 \
    -n "Murvo desktop trampoline" ${timestamp:+-ts "$timestamp"} \
    -in "$exe" -out "$exe.signed" >/dev/null
  mv "$exe.signed" "$exe"
  osslsigncode verify ${ca:+-CAfile "$ca"} -in "$exe" >"$exe.verify" 2>&1 ||
    { cat "$exe.verify" >&2; rm -f "$exe.verify"; echo "sign: $exe: the signature does not verify" >&2; exit 1; }
  rm -f "$exe.verify"
  echo "sign: $exe signed and verified ($(stat -c %s "$exe") bytes)"
  if [ "$(basename "$exe")" = "$trampoline" ]; then
    python3 "$here/release-check.py" "$exe" --build-info "$here/../src/base/build_info.h" \
      --unsigned-sha256 "$unsigned"
  fi
done

if [ -f "$dir/SHA256SUMS" ]; then
  (cd "$dir" && sha256sum $(cut -d' ' -f3- SHA256SUMS) >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
  echo "sign: $dir/SHA256SUMS rewritten"
fi
