#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a while, seeded with the test fixtures. Usage: fuzz/run.sh [SECONDS_PER_TARGET]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
build="$root/build-fuzz"

if ! command -v clang++-14 >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update && apt-get install -y --no-install-recommends clang-14 libclang-rt-14-dev
fi

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
    -DLUMARAIL_TESTS=OFF -DLUMARAIL_FUZZ=ON
cmake --build "$build" --target fuzz_json fuzz_project fuzz_export fuzz_tagscanner

export LUMARAIL_RESOURCES_DIR="$build/bin/resources"
cmake --build "$build" --target lumarail_bundle
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

json_corpus="$root/fuzz/corpus-json"
project_corpus="$root/fuzz/corpus-project"
export_corpus="$root/fuzz/corpus-export"
mkdir -p "$json_corpus" "$project_corpus" "$export_corpus"
cp -n "$root"/bundle/fonts/config.qs "$root"/tests/data/catalogue/fonts-unordered/config.qs "$json_corpus"/ 2>/dev/null || true
for f in "$root"/tests/data/projects/*.lumrp; do cp -n "$f" "$project_corpus"/; done
# The export target reads its first byte as the publishing method, the rest as the project.
cp -n "$root"/fuzz/seeds/*.lumrp "$export_corpus"/

# The page scanner's seeds are kept in the repository: small pages, a UTF-16 one, a deep one.
tagscanner_seeds="$root/fuzz/seeds/pages"

cd "$root/fuzz"
"$build/bin/fuzz_json" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 "$json_corpus" 2>&1 | tail -n 15
"$build/bin/fuzz_project" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 "$project_corpus" 2>&1 | tail -n 15
# One export runs the package scripts and renders pictures: slower per input, hence the
# longer time-out.
"$build/bin/fuzz_export" -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=60 \
    -max_len=65536 "$export_corpus" 2>&1 | tail -n 15
# New inputs go to the (ignored) corpus folder; the seeds in the repository stay as they are.
tagscanner_corpus="$root/fuzz/corpus-tagscanner"
mkdir -p "$tagscanner_corpus"
"$build/bin/fuzz_tagscanner" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 "$tagscanner_corpus" "$tagscanner_seeds" 2>&1 | tail -n 15
