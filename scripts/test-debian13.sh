#!/usr/bin/env bash
# Runs `make test` on Debian 13 (trixie), with its GCC, clang, Wine and libraries, on a copy of
# this checkout as it stands (committed or not, ignored files left out). The Debian 13 tree is
# made once with debootstrap from Debian's archive and kept outside the checkout, so that
# `make clean` and every other checkout of the machine keep using it:
#   ${XDG_CACHE_HOME:-~/.cache}/murvo-desktop-trampoline/debian-trixie (or DEBIAN13_TREE)
# The host's own packages and apt sources are never touched. Needs root (debootstrap, chroot,
# mount). What the tree mounts is unmounted on every way out, an interruption included.
#   scripts/test-debian13.sh [MAKE_TARGET]   (default: test)
set -euo pipefail
target=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${DEBIAN13_TREE:-${XDG_CACHE_HOME:-$HOME/.cache}/murvo-desktop-trampoline/debian-trixie}
mirror=http://deb.debian.org/debian

if [ "$(id -u)" -ne 0 ]; then
  echo "error: a Debian 13 tree needs root (debootstrap, chroot, mount)" >&2
  exit 1
fi
mkdir -p "$(dirname "$tree")"
# One run at a time per tree: two would share its /checkout and its Wine prefix.
exec 9>"$tree.lock"
flock -n 9 || {
  echo "waiting for another Debian 13 run on $tree" >&2
  flock 9
}

if [ ! -f "$tree/.made-by-debootstrap" ]; then
  bash "$root/scripts/ensure-tools.sh" /usr/sbin/debootstrap debootstrap
  # Made aside and moved into place whole, so that an interrupted debootstrap is never taken
  # for a tree.
  rm -rf "$tree.partial"
  echo "making the Debian 13 tree in $tree (once; a few minutes)"
  debootstrap --variant=minbase trixie "$tree.partial" "$mirror" >"$tree.debootstrap.log" 2>&1 || {
    tail -n 20 "$tree.debootstrap.log"
    echo "error: debootstrap failed; its log is $tree.debootstrap.log" >&2
    exit 1
  }
  touch "$tree.partial/.made-by-debootstrap"
  rm -rf "$tree"
  mv "$tree.partial" "$tree"
fi

mounted=()
leave() {
  local status=$?
  # Whatever this run started inside the tree and left running (a wineserver after an
  # interruption) would hold its mounts; swept again until none is left, since a parent not
  # yet ended may start another.
  local link pid round found
  for ((round = 0; round < 50; round++)); do
    found=0
    for link in /proc/[0-9]*/root; do
      pid=${link#/proc/}
      pid=${pid%/root}
      if [ "$(readlink "$link" 2>/dev/null)" = "$tree" ]; then
        kill -KILL "$pid" 2>/dev/null || true
        found=1
      fi
    done
    [ "$found" -eq 0 ] && break
    sleep 0.1
  done
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  exit "$status"
}
trap leave EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mount -t proc proc "$tree/proc"
mounted+=("$tree/proc")
mount --bind /dev "$tree/dev"
mounted+=("$tree/dev")
cp /etc/resolv.conf "$tree/etc/resolv.conf"

# The checkout as it stands: tracked files as they are on disk and untracked ones git does not
# ignore; a tracked file deleted on disk stays deleted.
rm -rf "$tree/checkout"
mkdir "$tree/checkout"
(cd "$root" && git ls-files -z --cached --others --exclude-standard --deduplicate |
  tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$tree/checkout"

started=$(date +%s)
status=0
chroot "$tree" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  TERM="${TERM:-dumb}" /bin/bash -c '
    set -e
    # Minbase has no make; git makes the copy a repository, as a clean clone is.
    if [ ! -x /usr/bin/make ] || [ ! -x /usr/bin/git ]; then
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends make git ca-certificates >/dev/null
    fi
    cd /checkout
    git init -q && git add -A && git -c user.name=check -c user.email=check@localhost commit -qm copy
    make --no-print-directory tools
    echo "Debian $(cat /etc/debian_version): $(x86_64-w64-mingw32-g++-posix --version | head -n 1), $(clang++ --version | head -n 1), $(/usr/lib/wine/wine64 --version)"
    make --no-print-directory '"$target"'
  ' </dev/null &
# Waited for, not run in the foreground, so that a signal to this script alone ends the run at
# once: the way out then ends what runs in the tree.
wait $! || status=$?
echo "debian 13: make $target ended with status $status after $(($(date +%s) - started)) s; its logs are in $tree/checkout/build/"
exit "$status"
