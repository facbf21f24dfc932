# Two entry points for a fresh machine:
#   make run ARGS="file.c"   build the release editor if needed and start it
#   make check               build the sanitizer test configuration and run every test
BUILD   ?= build
CHECK   ?= build-check
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run check install bench clean FORCE

all: $(BUILD)/vorla

$(BUILD)/vorla: FORCE
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory >/dev/null

run: $(BUILD)/vorla
	@./$(BUILD)/vorla $(ARGS)

check:
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DVORLA_SANITIZE=ON -DVORLA_TESTS=ON -DVORLA_CHECKED=ON
	cmake --build $(CHECK) -j $(JOBS)
	cd $(CHECK) && ctest --output-on-failure -j $(JOBS)

install: $(BUILD)/vorla
	cmake --install $(BUILD) --prefix $(PREFIX)

bench:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(patsubst bench/%.cpp,%,$(wildcard bench/*.cpp))

clean:
	rm -rf $(BUILD) $(CHECK)
