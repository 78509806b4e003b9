# make run  — install what is missing, build, start the program over a demo installation
# make test — the same set-up, then every test, headless
# make release — a build without demo data or demo addresses, in build-release/
BUILD   ?= build
comma := ,
EDITION ?=
CMAKE_FLAGS ?=
# make run and make test show the whole program: the full edition with the registers and the extended features.
# A release keeps the program's own default edition.
DEMO_EDITION    := $(if $(EDITION),$(EDITION),MIRVOS 2015)
RELEASE_EDITION := $(if $(EDITION),$(EDITION),MIRVOS 2015-DEKLARACJE)

.PHONY: all deps configure build run test bench format screenshots release package fuzz soak

all: build

deps:
	@scripts/install-deps

# Configured again only when the flags differ from the last configure (or there was none): ninja itself re-runs cmake
# when a CMakeLists.txt changes.
CONFIGURE_ARGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRENDO_DEMO=ON -DRENDO_SHOW_DATABASES=ON \
	    -DRENDO_EXTENDED=ON "-DRENDO_EDITION=$(DEMO_EDITION)" $(CMAKE_FLAGS)
configure: deps
	@flags='$(CONFIGURE_ARGS)'; \
	if [ ! -f $(BUILD)/build.ninja ] || [ "$$(cat $(BUILD)/.configured-with 2>/dev/null)" != "$$flags" ]; then \
	    cmake -S . -B $(BUILD) $(CONFIGURE_ARGS) >/dev/null && printf '%s' "$$flags" > $(BUILD)/.configured-with; \
	fi

build: configure
	@cmake --build $(BUILD) -j2

# What make run starts: the program, its modules (the server backend, the browser) and the demo installation.
RUN_TARGETS = Rendo2 rendo_pg rendo_browser rendo-demo demo_installation
run: configure
	@cmake --build $(BUILD) -j2 --target $(RUN_TARGETS)
	@scripts/run "$(BUILD)"

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j2 --timeout 300

bench: build
	@scripts/install-deps bench
	@$(BUILD)/bench/rendo_bench
	@$(BUILD)/bench/rendo_bench_server
	@$(BUILD)/bench/rendo_bench_history
	@$(BUILD)/bench/rendo_bench_attachments

# The readers of outside input under libFuzzer, each for FUZZ_SECONDS, FUZZ_JOBS at a time (needs clang; make test
# runs every harness over its seeds and saved findings without it). Each says how many inputs it ran; an input that
# found a fault is copied to tests/fuzz/findings/<name>/, for make test to run from then on. FUZZERS=csv,tree picks.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZERS ?=
fuzz:
	@scripts/install-deps fuzz
	@command -v clang++ >/dev/null || { echo "make fuzz: clang++ is needed (apt-get install clang libclang-rt-14-dev)"; exit 1; }
	@scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(subst $(comma), ,$(FUZZERS))

# The crash-safety tests, longer than make test runs them: a file writer killed many more times, and ten desks
# writing to one server for a minute while they are killed at random.
SOAK_KILLS ?= 2000
SOAK_SECONDS ?= 60
soak: build
	@cd $(BUILD) && RENDO_CRASH_KILLS=$(SOAK_KILLS) tests/data/tst_crashsafety
	@cd $(BUILD) && RENDO_SOAK_SECONDS=$(SOAK_SECONDS) tests/data/tst_serversoak

screenshots: build
	@scripts/screenshots "$(BUILD)"

release: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRENDO_DEMO=OFF -DRENDO_SHOW_DATABASES=OFF -DRENDO_EXTENDED=OFF -DRENDO_BUILD_TESTS=OFF \
	    -DRENDO_BUILD_BENCH=OFF "-DRENDO_EDITION=$(RELEASE_EDITION)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-release -j2 --target Rendo2

# The installable packages of the edition, in build-release/package/: Rendo2-<edition>-<version>-linux-x86_64.tar.gz
# (installed by the user with its install.sh) and rendo2_<version>_<architecture>.deb (apt install ./rendo2_….deb)
package: release
	@cd build-release && cpack -G TGZ >/dev/null && cpack -G DEB >/dev/null && ls package/*.tar.gz package/*.deb

format:
	@find platform widgets data dataviews app documents declarations personnel contractors fleet addons update tests bench tools \
	    -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i
