# Top-level commands: build (Release), test (sanitizers + CTest), run (the
# bundled example), bench (Google Benchmark programs).
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_DIR ?= build-test
BENCH_DIR ?= build-bench

.PHONY: all build test run bench prerequisites clean

all: build

prerequisites:
	@scripts/prerequisites.sh

build: prerequisites
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DRYVO_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The tests also use Boost Graph (header-only) as an independent oracle,
# and build the benchmark programs, each of which runs once on its
# smallest case (bench/README.md), and xmllint with the W3C document type
# definitions to validate the pages.
test:
	@scripts/prerequisites.sh libboost-graph-dev libbenchmark-dev libxml2-utils w3c-sgml-lib
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRYVO_SANITIZE=ON -DRYVO_BENCH=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

# The tool's own exit code is reported, not turned into a make failure: a
# flow that finds no mapping is a result of the run, not of the set-up.
run: build
	@$(BUILD_DIR)/ryvoflow-fsmsadf --settings examples/ryvo.opt; \
	  status=$$?; echo "ryvoflow-fsmsadf exited with code $$status"

bench:
	@scripts/prerequisites.sh libbenchmark-dev
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DRYVO_TESTS=OFF -DRYVO_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/ryvo_bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(BENCH_DIR)
