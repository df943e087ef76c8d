#!/usr/bin/env bash
# Builds the unit tests with sanitizers and runs them: AddressSanitizer and
# UndefinedBehaviorSanitizer for all of them, ThreadSanitizer for the ones
# whose code starts threads (the decoder library, the music, the page cache,
# the page-process search, extraction beside the main loop). A test that writes through a freed
# pointer or races another thread can pass in a plain build and fail here.
set -euo pipefail
cd "$(dirname "$0")/.."
suppressions="$PWD/tests/sanitizers"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEBSAVER_SANITIZERS=address,undefined >/dev/null
cmake --build build-asan -j"$(nproc)" --target unit_tests
(
  cd build-asan
  # libout123 loads an output plugin for each use and unloads it after, and
  # with it the sound libraries whose own leaks LeakSanitizer would then
  # report against an unknown module. Loaded for the whole run, they keep
  # their names, which the suppressions list.
  export LD_PRELOAD="libasound.so.2 libpulse.so.0 libpulse-simple.so.0"
  export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The integration tests and the fuzz targets belong to the main tree's run.
  ctest --output-on-failure -j"$(nproc)" -E '^(integration|fuzz)\.'
)

thread_tests=(mpegdll_tests music_tests platform_posix_tests platform_glib_tests platform_curl_tests web_tests startup_tests content_tests)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEBSAVER_SANITIZERS=thread >/dev/null
cmake --build build-tsan -j"$(nproc)" --target "${thread_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
for test in "${thread_tests[@]}"; do
  (cd build-tsan && "bin/$test" --gtest_brief=1)
done
