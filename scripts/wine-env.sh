# Sourced: the settings that keep Wine fast, quiet and faithful in a test run. The prefix
# lives inside the build tree so that a clean build is a clean Windows.
: "${BUILD_DIR:?}"
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" # no Mono/Gecko prompts, no debugger
export LANG=C.UTF-8 LC_ALL=C.UTF-8                      # else non-ASCII argv and env are mangled
unset DISPLAY WAYLAND_DISPLAY
