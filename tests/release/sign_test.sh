#!/usr/bin/env bash
# make sign on copies of the release binaries, with a throwaway self-signed certificate:
#   sign_test.sh SCRIPTS_DIR EXE...
# Each binary must come out signed and verified, SHA256SUMS must hold the signed files, and
# stripping the signature must give back the very bytes that were signed. The release check
# must refuse a signed binary whose unsigned bytes are not the release build's.
set -euo pipefail
scripts=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dist"
for exe in "$@"; do cp "$exe" "$work/dist/"; done
(cd "$work/dist" && sha256sum *.exe >SHA256SUMS && cp SHA256SUMS ../unsigned.sums)

# The key's password, random and kept in a file, as an organisation's would be.
openssl rand -hex 16 >"$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Throwaway test signer" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
  -passout "file:$work/password"

bash "$scripts/sign.sh" "$work/dist" "$work/signer.pfx" "$work/password" "" "$work/cert.pem"

failed=0
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || { echo "SHA256SUMS does not hold the signed files"; failed=1; }
while read -r unsigned name; do
  signed="$work/dist/$name"
  if [ "$(sha256sum "$signed" | cut -d' ' -f1)" = "$unsigned" ]; then
    echo "$name: not signed"
    failed=1
  fi
  osslsigncode remove-signature -in "$signed" -out "$work/stripped" >/dev/null
  if [ "$(sha256sum "$work/stripped" | cut -d' ' -f1)" != "$unsigned" ]; then
    echo "$name: stripped of its signature it is not the binary that was signed"
    failed=1
  fi
  rm -f "$work/stripped"
done <"$work/unsigned.sums"

# A signature over other bytes than the release build's is refused.
trampoline="$work/dist/murvo-desktop-trampoline.exe"
if [ -f "$trampoline" ]; then
  "$(dirname "$0")/expect-refusal.sh" "signature: stripped of its signature the binary is not the release build" \
    python3 "$scripts/release-check.py" "$trampoline" --build-info "$scripts/../src/base/build_info.h" \
    --unsigned-sha256 "$(printf '0%.0s' {1..64})" >/dev/null || { echo "a wrong unsigned hash was not refused"; failed=1; }
fi
[ "$failed" -eq 0 ] && echo "sign: every binary signed, verified and stripped back to its release bytes"
exit "$failed"
