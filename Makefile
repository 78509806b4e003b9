# make run  — install what is missing, build, start the program over a demo installation
# make test — the same set-up, then every test, headless
# make release — a build without demo data or demo addresses, in build-release/
BUILD   ?= build
EDITION ?= MIRVOS 2015-DEKLARACJE
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench format screenshots release

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRENDO_DEMO=ON \
	    "-DRENDO_EDITION=$(EDITION)" $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j2

run: build
	@scripts/run "$(BUILD)"

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j2 --timeout 300

bench: build
	@$(BUILD)/bench/rendo_bench

screenshots: build
	@scripts/screenshots "$(BUILD)"

release: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRENDO_DEMO=OFF -DRENDO_BUILD_TESTS=OFF \
	    -DRENDO_BUILD_BENCH=OFF "-DRENDO_EDITION=$(EDITION)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-release -j2 --target Rendo2

format:
	@find platform data app documents declarations personnel contractors fleet addons update tests bench tools \
	    -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i
