# zarvel2 -- the two commands that matter: `make run` and `make test`.
JOBS  ?= $(shell nproc)
# the end-to-end tests share the machine at half the build's parallelism
# (a game's frames are paced, but its start-up and X server still cost),
# two at least: most of a test's time is a game waiting for its next frame
E2E_JOBS ?= $(shell j=$$(( ($(JOBS) + 1) / 2 )); echo $$(( j < 2 ? 2 : j )))
BUILD ?= build
ASAN  ?= build-asan
FUZZ  ?= build-fuzz
FUZZ_SECONDS ?= 600
SOAK_SECONDS ?= 180
RUN    = $(BUILD)/run

.PHONY: all deps run test unit e2e bench bench-cpu netbench demo clean install uninstall deb fuzz fuzz-build fuzz-ci soak asan-game

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@bash tools/install_deps.sh

run: all
	@if [ -n "$$DISPLAY" ]; then \
		cd $(RUN) && ./zarvel2; \
	else \
		echo "No display found: playing a short scripted session under a virtual X server."; \
		bash tools/demo.sh $(RUN); \
	fi

demo: all
	bash tools/demo.sh $(RUN)

# Unit tests under AddressSanitizer and UBSan, then the end-to-end tests
# against the plain build, each fuzz target briefly, and a 30-second soak of
# a network game on a lossy line with the sanitizer build of the game.
test: all
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON \
		-DZARVEL_DATA=OFF -DZARVEL_GAME=ON -DZARVEL_DATA_DIR=$(CURDIR)/$(RUN) >/dev/null
	cmake --build $(ASAN) -j $(JOBS) --target unit_tests zarvel2
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest -L unit -j $(JOBS) --output-on-failure
	cd $(BUILD) && ctest -L e2e -j $(E2E_JOBS) --output-on-failure
	$(MAKE) --no-print-directory fuzz-ci
	bash tests/e2e/soak.sh $(RUN) 30 $(ASAN)/run/zarvel2

unit: all
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON \
		-DZARVEL_DATA=OFF -DZARVEL_GAME=ON -DZARVEL_DATA_DIR=$(CURDIR)/$(RUN) >/dev/null
	cmake --build $(ASAN) -j $(JOBS) --target unit_tests zarvel2
	cd $(ASAN) && ctest -L unit -j $(JOBS) --output-on-failure

e2e: all
	cd $(BUILD) && ctest -L e2e -j $(E2E_JOBS) --output-on-failure

# Every benchmark, the frame on virtual X servers of 640 x 480 and 1024 x
# 768 and the idle CPU use among them, then one table of every goal.
bench: all
	bash bench/run.sh $(BUILD)

# join times on 127.0.0.1: at 20 % loss (first joins and rejoins) and from a 2000-unit server;
# a server under attack: the traffic a forged address gets, and a player's chat in a flood
netbench: all
	bash bench/net_join.sh $(RUN)
	bash bench/net_flood.sh $(RUN)

# The game's own CPU use over 5 s of idle play, paced and unpaced, and in the dialogs.
bench-cpu: all
	bash bench/cpu_idle.sh $(RUN)

PREFIX ?= /usr/local
DESTDIR ?=

# Installs as a packaged game; `zarvel2` on the PATH then starts it in ~/.zarvel2.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what `make install` put there, then the game's own folders once
# they are empty (never games/, man6/ or the shared icon folders).
UNINSTALL_FILES = games/zarvel2 games/zarvel2-bin share/man/man6/zarvel2.6 share/man/man6/zarvel2-bin.6 \
	share/applications/zarvel2.desktop share/metainfo/zarvel2.metainfo.xml share/pixmaps/zarvel2.xpm \
	share/icons/hicolor/48x48/apps/zarvel2.png share/icons/hicolor/64x64/apps/zarvel2.png \
	share/icons/hicolor/128x128/apps/zarvel2.png share/icons/hicolor/256x256/apps/zarvel2.png \
	share/icons/hicolor/scalable/apps/zarvel2.svg
UNINSTALL_FOLDERS = share/games/zarvel2 share/doc/zarvel2
uninstall:
	cd "$(DESTDIR)$(PREFIX)" 2>/dev/null || exit 0; \
	rm -f $(UNINSTALL_FILES); \
	rm -f share/games/zarvel2/*.dat share/games/zarvel2/*.ani share/games/zarvel2/*.mid \
	      share/games/zarvel2/*.map share/games/zarvel2/zarvel2.txt lib/systemd/system/zarvel2-server*.service \
	      lib/systemd/system/zarvel2-server*.socket etc/logrotate.d/zarvel2-server; \
	[ "$(PREFIX)" != /usr ] || rm -f "$(DESTDIR)/etc/logrotate.d/zarvel2-server"; \
	for d in $(UNINSTALL_FOLDERS); do [ ! -d "$$d" ] || rmdir --ignore-fail-on-non-empty "$$d"; done

# The Debian packages zarvel2 and zarvel2-server, built with dpkg-buildpackage
# into ../ (as Debian's tools do) and moved to deb/, then checked by lintian
# (no error, no warning) and listed; the tree is left clean.
deb: deps
	dpkg-buildpackage -us -uc -b -j$(JOBS)
	mkdir -p deb
	v=$$(dpkg-parsechangelog -S Version); a=$$(dpkg-architecture -qDEB_HOST_ARCH); \
	rm -f deb/*; mv ../zarvel2_$${v}_* ../zarvel2-server_$${v}_* ../zarvel2-dbgsym_$${v}_* deb/ 2>/dev/null; \
	lintian --fail-on error,warning deb/zarvel2_$${v}_$$a.changes
	dpkg-deb -c deb/zarvel2_*.deb; dpkg-deb -c deb/zarvel2-server_*.deb
	debian/rules clean >/dev/null

# Fuzzing with libFuzzer, AddressSanitizer and UBSan: `make fuzz` runs each
# target for FUZZ_SECONDS (10 minutes by default); the test command runs
# each for 15 seconds on its corpus.
fuzz-build: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEL_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DZARVEL_DATA=OFF -DZARVEL_GAME=OFF >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS)

fuzz-ci: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ) 15

# The game built with AddressSanitizer and UBSan, beside the unit tests.
asan-game: all
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON \
		-DZARVEL_DATA=OFF -DZARVEL_GAME=ON -DZARVEL_DATA_DIR=$(CURDIR)/$(RUN) >/dev/null
	cmake --build $(ASAN) -j $(JOBS) --target zarvel2

# A server and three clients on 127.0.0.1 for SOAK_SECONDS (3 minutes by
# default) with 20 % of the datagrams lost, the sanitizer build of the game.
soak: asan-game
	bash tests/e2e/soak.sh $(RUN) $(SOAK_SECONDS) $(ASAN)/run/zarvel2

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) deb obj-*
