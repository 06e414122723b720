#!/usr/bin/env bash
# Runs each libFuzzer target for a while over its corpus kept in fuzz/corpus/NAME/ and prints
# one summary line per target. A crash, leak of time or memory, or sanitizer report fails the
# run and leaves the input as crash-* (or timeout-*, oom-*) in the build's fuzz-artifacts/.
#
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]
#   Without BUILD_DIR it configures and builds build-fuzz/ with clang and the sanitizers.
#   With BUILD_DIR (for example the sanitizer build of scripts/sanitize.sh) it uses the
#   targets built there.
# New inputs the fuzzer finds go into a scratch copy of the corpus, so a run never changes
# the repository; `LUMARAIL_FUZZ_MERGE=1` merges them back into fuzz/corpus/ instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
build="${2:-}"
targets=(fuzz_json fuzz_project fuzz_export fuzz_tagscanner fuzz_spliceplanner)

if [[ -z "$build" ]]; then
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
    cmake --build "$build" --target "${targets[@]}" lumarail_bundle
fi
build="$(cd "$build" && pwd)"

export LUMARAIL_RESOURCES_DIR="$build/bin/resources"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

artifacts="$build/fuzz-artifacts"
scratch="$build/fuzz-corpus"
mkdir -p "$artifacts"

status=0
for target in "${targets[@]}"; do
    binary="$build/bin/$target"
    kept="$root/fuzz/corpus/${target#fuzz_}"
    if [[ ! -x "$binary" ]]; then
        echo "$target: not built" >&2
        status=1
        continue
    fi
    # One export runs the package scripts and renders pictures: slower per input, hence
    # the longer time-out per input.
    timeout=10
    rss=2048
    if [[ "$target" == fuzz_export ]]; then
        timeout=60
        rss=3072
    fi
    work="$scratch/${target#fuzz_}"
    rm -rf "$work"
    mkdir -p "$work"
    log="$build/$target.log"
    set +e
    (cd "$build" && "$binary" -max_total_time="$seconds" -rss_limit_mb="$rss" -timeout="$timeout" \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$work" "$kept") >"$log" 2>&1
    code=$?
    set -e
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    found="$(find "$work" -type f | wc -l)"
    seeds="$(find "$kept" -type f | wc -l)"
    if ((code != 0)); then
        echo "$target: FAILED after ${runs:-?} inputs (exit $code); the fuzzer's last words:"
        tail -n 40 "$log"
        status=1
        continue
    fi
    echo "$target: ${runs:-0} inputs run in ${seconds} s over $seeds kept inputs, $found new, no fault"
    if [[ "${LUMARAIL_FUZZ_MERGE:-0}" == 1 ]]; then
        "$binary" -merge=1 -rss_limit_mb="$rss" -timeout="$timeout" -max_len=65536 \
            "$kept" "$work" >"$build/$target.merge.log" 2>&1
        echo "$target: corpus now $(find "$kept" -type f | wc -l) inputs"
    fi
done
exit "$status"
