# shellcheck shell=bash
# What the test command's builds share: ccache, where it is installed, keeps the compiler's work
# for the next run on the machine, and the sanitizer build is configured the same way by every
# script that uses it, so that none of them makes the others build it again.

# The option that puts ccache before the compiler, into the array launcher (empty without it).
set_launcher() {
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
}

sanitizer_flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

# build-asan: every test with AddressSanitizer and UndefinedBehaviorSanitizer (the benchmark's
# tools are left out: nothing runs them there).
configure_sanitizer_build() {
    local launcher
    set_launcher
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
        -DBREVINOR_BENCH=OFF -DCMAKE_CXX_FLAGS="$sanitizer_flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizer_flags" >/dev/null
}
