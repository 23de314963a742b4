#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine
# lacks. When everything is present it does nothing and needs no network.
#   scripts/ensure-tools.sh [FILE PACKAGE ...]   (pairs a single target needs besides these)
set -euo pipefail

# file-that-proves-it-is-there  package
needs=(
  /usr/bin/cmake                          cmake
  /usr/bin/ninja                          ninja-build
  /usr/bin/clang++                        clang
  /usr/bin/clang-format                   clang-format
  /usr/bin/x86_64-w64-mingw32-g++-posix   g++-mingw-w64-x86-64-posix
  /usr/lib/wine/wine64                    wine64
  /usr/src/googletest/CMakeLists.txt      googletest
  /usr/include/benchmark/benchmark.h      libbenchmark-dev
  /usr/bin/python3                        python3
  /usr/lib/python3/dist-packages/yaml/__init__.py python3-yaml
  /usr/lib/python3/dist-packages/jsonschema/__init__.py python3-jsonschema
  /usr/bin/zip                            zip
  /usr/bin/osslsigncode                   osslsigncode
  /usr/bin/openssl                        openssl
  /usr/bin/wixl                           wixl
  /usr/bin/msibuild                       msitools
  /usr/bin/faketime                       faketime
  /usr/bin/jq                             jq
  "$@"
)

install() { # install PACKAGE...: from Debian's archive, as root
  echo "installing: $*"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: these Debian packages are missing and installing them needs root: $*" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  [ -n "${updated:-}" ] || apt-get update -q
  updated=1
  apt-get install -y -q --no-install-recommends "$@"
}

missing=()
for ((i = 0; i < ${#needs[@]}; i += 2)); do
  [ -e "${needs[i]}" ] || missing+=("${needs[i + 1]}")
done
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# The sanitizers' and libFuzzer's runtime belongs to the installed clang, whatever its
# version: its package carries clang's major version (libclang-rt-N-dev), and clang itself
# says where it looks for the archives.
runtime=$(clang++ -print-resource-dir)/lib
if ! find "$runtime" -name 'libclang_rt.fuzzer*.a' 2>/dev/null | grep -q .; then
  install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
