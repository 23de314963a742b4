# The whole workflow. Every target first installs what this machine lacks (Debian packages
# only) and then works offline.
HOST_DIR    := build/host
WINDOWS_DIR := build/windows
LINUX_DIR   := build/linux
PRODUCT     := murvo-desktop-trampoline.exe
CHECKER     := murvo-desktop-gateway-check
JOBS        ?= $(shell nproc)

.PHONY: all tools host windows linux dist test demo bench bench-parser bench-launch fuzz format clean

all: dist

tools:
	@bash scripts/ensure-tools.sh

host: tools
	@cmake -S . -B $(HOST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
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
	@for f in $(PRODUCT) $(CHECKER).exe $(CHECKER); do echo "dist/$$f: $$(stat -c %s dist/$$f) bytes"; done

test: host windows
	@bash scripts/run-tests.sh $(HOST_DIR) $(WINDOWS_DIR)

demo: dist
	@cmake --build $(WINDOWS_DIR) --target stand_in >/dev/null
	@bash scripts/demo.sh $(WINDOWS_DIR)

bench: bench-parser bench-launch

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
