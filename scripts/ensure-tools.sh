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
  /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
  /usr/bin/x86_64-w64-mingw32-g++-posix   g++-mingw-w64-x86-64-posix
  /usr/lib/wine/wine64                    wine64
  /usr/src/googletest/CMakeLists.txt      googletest
  /usr/include/benchmark/benchmark.h      libbenchmark-dev
  /usr/share/unicode/CaseFolding.txt      unicode-data
  /usr/bin/python3                        python3
  /usr/lib/python3/dist-packages/yaml/__init__.py python3-yaml
  /usr/lib/python3/dist-packages/jsonschema/__init__.py python3-jsonschema
  /usr/bin/zip                            zip
  "$@"
)

missing=()
for ((i = 0; i < ${#needs[@]}; i += 2)); do
  [ -e "${needs[i]}" ] || missing+=("${needs[i + 1]}")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "error: these Debian packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
