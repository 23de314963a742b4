# The whole workflow. Every target first installs what this machine lacks (Debian packages
# only) and then works offline.
HOST_DIR    := build/host
WINDOWS_DIR := build/windows
LINUX_DIR   := build/linux
PRODUCT     := murvo-desktop-trampoline.exe
CHECKER     := murvo-desktop-gateway-check
INSTALLER   := murvo-desktop-install.exe
# The administrative template of the policy values, made from the list the programs read.
POLICY_TEMPLATE := policy/murvo-desktop.admx policy/en-US/murvo-desktop.adml
JOBS        ?= $(shell nproc)

.PHONY: all help tools host windows linux windows-bundle dist sign reproducible test demo demo-real test-real real-tools bench bench-parser bench-launch fuzz format clean

all: dist

help:
	@echo "make demo              build the release binaries quietly and show a plain and a routed run under Wine"
	@echo "make test              every test: host tests under ASan/UBSan, Windows tests under Wine, the bundle"
	@echo "make dist              the release binaries, the installer, its npm package and SHA256SUMS in dist/"
	@echo "make windows-bundle    the Windows tests in one zip that runs on Windows with nothing installed"
	@echo "make reproducible      build the release binary, the installer and its npm package twice from clean copies and compare"
	@echo "make sign              sign dist/'s Windows binaries: SIGN_PFX=FILE SIGN_PASSWORD_FILE=FILE"
	@echo "make bench             the launch and parser figures, measured side by side (not a test)"
	@echo "make fuzz              every fuzz target for FUZZ_SECONDS (default 60) on all cores"
	@echo "make demo-real         the real Claude Code behind the trampoline (downloads 164 MB once)"
	@echo "make test-real         the same, checked, installed and removed by the installer; then the npm package under Wine's Node (34 MB once)"
	@echo "make format            clang-format every C++ file in place"
	@echo "make clean             remove build/ and dist/"

tools:
	@bash scripts/ensure-tools.sh

host: tools
	@cmake -S . -B $(HOST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAMPOLINE_LINUX_CHECKER=$(CURDIR)/$(LINUX_DIR)/$(CHECKER) >/dev/null
	@cmake --build $(HOST_DIR) -j $(JOBS)

windows: tools
	@cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake >/dev/null
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The checker for Linux pipelines: a Release build of it alone, without sanitizers.
linux: tools
	@cmake -S . -B $(LINUX_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAMPOLINE_SANITIZE=OFF -DTRAMPOLINE_CHECKER_ONLY=ON >/dev/null
	@cmake --build $(LINUX_DIR) -j $(JOBS) --target $(CHECKER)

dist: windows linux
	@mkdir -p dist
	@cp $(WINDOWS_DIR)/$(PRODUCT) dist/$(PRODUCT)
	@cp $(WINDOWS_DIR)/$(CHECKER).exe dist/$(CHECKER).exe
	@cp $(LINUX_DIR)/$(CHECKER) dist/$(CHECKER)
	@cp $(WINDOWS_DIR)/$(INSTALLER) dist/$(INSTALLER)
	@rm -f dist/murvo-claude-*.tgz
	@bash scripts/npm-package.sh dist/$(INSTALLER) dist >/dev/null
	@rm -rf dist/policy && python3 tools/gen_policy_template.py dist/policy
	@cd dist && sha256sum $(PRODUCT) $(CHECKER).exe $(CHECKER) $(INSTALLER) murvo-claude-*.tgz $(POLICY_TEMPLATE) >SHA256SUMS
	@cd dist && for f in $(PRODUCT) $(CHECKER).exe $(CHECKER) $(INSTALLER) murvo-claude-*.tgz $(POLICY_TEMPLATE); do echo "dist/$$f: $$(stat -c %s $$f) bytes, sha256 $$(grep " $$f$$" SHA256SUMS | cut -d' ' -f1)"; done

# Authenticode signatures on the Windows binaries of dist/, with the organisation's own
# certificate (README: Signing):
#   make sign SIGN_PFX=signer.pfx SIGN_PASSWORD_FILE=password.txt \
#     [SIGN_TIMESTAMP_URL=http://timestamp.example] [SIGN_CA=company-ca.pem]
sign: dist
	@if [ -z "$(SIGN_PFX)" ] || [ -z "$(SIGN_PASSWORD_FILE)" ]; then \
	  echo "usage: make sign SIGN_PFX=FILE.pfx SIGN_PASSWORD_FILE=FILE [SIGN_TIMESTAMP_URL=URL] [SIGN_CA=FILE]" >&2; exit 1; fi
	@bash scripts/sign.sh dist "$(SIGN_PFX)" "$(SIGN_PASSWORD_FILE)" "$(SIGN_TIMESTAMP_URL)" "$(SIGN_CA)"

# Every Windows test, the release binary and run-tests.cmd in one zip that runs on a
# Windows machine with nothing installed.
windows-bundle: windows
	@bash scripts/windows-bundle.sh $(WINDOWS_DIR) dist

# Two builds of the release binary from clean copies of this tree, at other paths and
# times, must give the same bytes.
reproducible: tools
	@bash scripts/check-reproducible.sh

# The Linux release checker is built first: the host tests hold it to its promises too.
test: linux host windows-bundle
	@bash scripts/run-tests.sh $(HOST_DIR) $(WINDOWS_DIR) dist/murvo-desktop-trampoline-windows-tests.zip

# The demo shows the demo: the build's progress goes to a log, shown only when it fails.
demo: tools
	@mkdir -p build
	@echo "building... (progress in build/demo-build.log)"
	@{ $(MAKE) --no-print-directory dist && cmake --build $(WINDOWS_DIR) --target stand_in; } \
	  >build/demo-build.log 2>&1 || { tail -n 40 build/demo-build.log; exit 1; }
	@bash scripts/demo.sh $(WINDOWS_DIR)

bench: bench-parser bench-launch
	@echo "These are measurements, not tests: a figure marked MISSED was above its target in this"
	@echo "run, which on a shared or busy machine can be the machine's load; run again when quiet."

bench-parser: tools
	@bash scripts/bench-parser.sh

bench-launch: dist
	@bash scripts/bench-launch.sh $(WINDOWS_DIR)

fuzz: tools
	@bash scripts/fuzz.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build dist

# The real Claude Code behind the trampoline, on demand: a pinned download of about 164 MB
# from the npm registry, cached outside the tree. Not part of `make test`.
REAL_DLL := build/real/bcryptprimitives.dll

real-tools: tools
	@bash scripts/ensure-tools.sh /usr/bin/npm npm

$(REAL_DLL): tools/bcryptprimitives/bcryptprimitives.c tools/bcryptprimitives/bcryptprimitives.def | tools
	@mkdir -p $(dir $@)
	@x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -shared -s -o $@ $^ -ladvapi32

demo-real: real-tools dist $(REAL_DLL)
	@bash scripts/real-client.sh demo $(REAL_DLL)

test-real: real-tools dist $(REAL_DLL)
	@bash scripts/real-client.sh test $(REAL_DLL)
	@bash scripts/npm-under-wine.sh dist/murvo-claude-*.tgz
