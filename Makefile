# Two entry points for a fresh machine:
#   make run ARGS="file.c"   build the release editor (build/vorla) if needed and start it
#   make check               build the sanitizer test configuration and run every test
#   make fuzz                build the fuzz targets (libFuzzer with clang where it is installed)
#   make install, make uninstall   PREFIX=/usr/local: the program, its help file and manual page
BUILD   ?= build
CHECK   ?= build-check
FUZZ    ?= build-fuzz
CLANGXX ?= $(shell command -v clang++-14 2>/dev/null || command -v clang++ 2>/dev/null)
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run check fuzz install uninstall bench clean FORCE

all: $(BUILD)/vorla

$(BUILD)/vorla: FORCE
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: $(BUILD)/vorla
	@./$(BUILD)/vorla $(ARGS)

check:
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DVORLA_SANITIZE=ON -DVORLA_TESTS=ON -DVORLA_CHECKED=ON
	cmake --build $(CHECK) -j $(JOBS)
	cd $(CHECK) && ctest --output-on-failure -j $(JOBS)

# With clang: libFuzzer targets (build-fuzz/fuzz_commands -max_total_time=600 corpus/ ...);
# without it the same targets with the random driver (-max_total_time=S -seed=N, or input files).
fuzz:
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DVORLA_SANITIZE=ON -DVORLA_CHECKED=ON \
	      $(if $(CLANGXX),-DCMAKE_CXX_COMPILER=$(CLANGXX) -DVORLA_LIBFUZZER=ON,-DVORLA_LIBFUZZER=OFF)
	cmake --build $(FUZZ) -j $(JOBS) --target $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))

install: $(BUILD)/vorla
	cmake --install $(BUILD) --prefix $(PREFIX)

# What the last install from $(BUILD) put in place, as its manifest lists it.
uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

bench:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(patsubst bench/%.cpp,%,$(wildcard bench/*.cpp))

clean:
	rm -rf $(BUILD) $(CHECK) $(FUZZ)
