#!/usr/bin/env bash
# The watcher under every kind of downloader, many times over: the Windows test that runs the
# downloaders, each one at a time, RUNS times (default 20). Prints, for each downloader, its
# runs, early routings, write failures, broken directories and lag (median, worst); a row
# with a fault is marked MISSED.
#   scripts/soak-watcher.sh WINDOWS_BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
WATCHER_SOAK_RUNS=${2:-20} "$here/with-wine.sh" "$build" /usr/lib/wine/wine64 \
  "$build/windows-tests/windows_tests.exe" \
  --gtest_filter='Repair.EveryKindOfDownloaderIsRoutedOnlyWhenCompleteAndNeverHindered' |
  grep -v -e '^\[ RUN' -e '^Note: '
