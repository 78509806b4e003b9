# make run  — install what is missing, build, start the program from its build folder
# make test — the same set-up, then every test, headless
BUILD   ?= build
EDITION ?= MIRVOS 2015-DEKLARACJE
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench format screenshots

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DRENDO_EDITION=$(EDITION)" $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j2

run: build
	@scripts/run "$(BUILD)"

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j2 --timeout 300

bench: build
	@$(BUILD)/bench/rendo_bench

format:
	@find platform data app documents declarations personnel contractors fleet addons update tests bench tools \
	    -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs -r clang-format -i

screenshots: build
	@scripts/screenshots "$(BUILD)"
