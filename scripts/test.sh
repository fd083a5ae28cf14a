#!/usr/bin/env bash
# Installs what is missing, builds every target as Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test through CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$VARNEXA_ROOT"

bash scripts/install-deps.sh

# The CPU time (user + sys, whole seconds) of every command this script has
# waited for so far: the compilers under ninja and the test programs under
# CTest included.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / hz }' "/proc/$$/stat"; }

# The figures of the run, printed last whether it passed or not: the wall
# and CPU time of the build, of the tests and of all from the build on, and
# what that comes to on two cores.
start=$(date +%s)
start_cpu=$(cpu_seconds)
built="" built_cpu="" tested="" tested_cpu="" released="" released_cpu=""
report() {
  local status=$? now now_cpu
  now=$(date +%s)
  now_cpu=$(cpu_seconds)
  if [ -n "$built" ]; then
    echo "test.sh: build took $((built - start)) s, $((built_cpu - start_cpu)) s of CPU"
  fi
  if [ -n "$tested" ]; then
    echo "test.sh: tests took $((tested - built)) s, $((tested_cpu - built_cpu)) s of CPU"
  fi
  if [ -n "$released" ]; then
    echo "test.sh: Release build and tests took $((released - tested)) s, $((released_cpu - tested_cpu)) s of CPU"
  fi
  local total_cpu=$((now_cpu - start_cpu))
  echo "test.sh: in all $((now - start)) s, CPU time (user + sys) $total_cpu s;" \
    "on 2 cores about $(( (total_cpu + 119) / 120 )) min"
  if [ "$status" -ne 0 ]; then echo "test.sh: FAILED (exit status $status)"; fi
}
trap report EXIT

# The sanitizers' build stays at -O0: optimising costs more compile time than
# it saves in running the tests.
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVARNEXA_SANITIZE=ON -DVARNEXA_BUILD_TESTS=ON -DVARNEXA_BUILD_BENCH=ON
cmake --build "$build" -j "$VARNEXA_JOBS"
built=$(date +%s)
built_cpu=$(cpu_seconds)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j "$VARNEXA_JOBS"
tested=$(date +%s)
tested_cpu=$(cpu_seconds)

# The same tests again in a Release build, the one users run: optimisation
# shows what the -O0 sanitizer build hides (a read of memory never written
# that happens to hold zero, events that arrive in another order).
# The fuzz replays (whose value is what the sanitizers report) and the
# screenshot programs (which test nothing) are not built again there.
# VARNEXA_RELEASE_TESTS=0 leaves it out.
if [ "${VARNEXA_RELEASE_TESTS:-1}" != 0 ]; then
  release=build/test-release
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEXA_SANITIZE=OFF -DVARNEXA_BUILD_TESTS=ON \
    -DVARNEXA_BUILD_BENCH=OFF -DVARNEXA_FUZZ_REPLAY=OFF -DVARNEXA_BUILD_SCREENSHOTS=OFF
  cmake --build "$release" -j "$VARNEXA_JOBS"
  ctest --test-dir "$release" --output-on-failure -j "$VARNEXA_JOBS"
  released=$(date +%s)
  released_cpu=$(cpu_seconds)
fi

# The installed package as a program built on it sees it: a fresh
# installation of this build, the example built against it with CMake and
# run, and a one-line program built through pkg-config. The example and the
# program use the compiler of the build: an instrumented library needs that
# compiler's sanitizer run-time.
checked=$(date +%s)
stage="$VARNEXA_ROOT/build/stage"
work="$VARNEXA_ROOT/build/package-check"
rm -rf "$stage" "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$stage" > "$work/install.log"
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
if grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]Q' "$stage/include"; then
  echo "test.sh: the installed headers above include Qt headers" >&2
  exit 1
fi

cmake -S examples/pdf_from_image -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$stage" > "$work/example-configure.log"
cmake --build "$work/example"
example="$work/example/pdf_from_image"
# A program on the imaging core loads no widget library, and none of the
# libraries the pack opens when a service is first used (downloads,
# scanners, cameras and phones, video, camera raw, 12-bit JPEG), whose module is installed beside it.
if ldd "$example" | grep -E 'libQt6Widgets|libvarnexa-widgets|libGL\.so|libcurl|libsane|libgphoto2|libgst|libraw|libdcm'; then
  echo "test.sh: the example above loads a widget or GL library, or an optional service's" >&2
  exit 1
fi
test -e "$(dirname "$(ldd "$example" | sed -n 's/.*libvarnexa\.so[^ ]* => \([^ ]*\).*/\1/p')")/libvarnexa-jpeg12.so"
# ImageMagick from /usr/bin, as in the tests: nothing else on the PATH stands in for it.
/usr/bin/convert -size 120x80 gradient:white-navy "$work/page.png"
"$example" "$work/page.png" "$work/page.pdf"
qpdf --check "$work/page.pdf"
pdfinfo "$work/page.pdf" | grep -q '^Pages: *1$'
pdfimages -list "$work/page.pdf" | grep -Eq '^ +1 +0 +image +120 +80 '
# Data that is no image: a message, a non-zero exit and no document.
printf 'no image here' > "$work/bad.png"
if "$example" "$work/bad.png" "$work/bad.pdf" 2> "$work/bad.log"; then
  echo "test.sh: the example accepted data that is no image" >&2
  exit 1
fi
grep -q 'cannot read' "$work/bad.log"
test ! -e "$work/bad.pdf"

# The installed headers stand on their own: none includes a header of the
# pack that was left out of the installation.
missing=$(cd "$stage/include/varnexa" && grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' . |
  sed -E 's|^\./([^:]+):.*"([^"]+)"$|\1 \2|' | while read -r header included; do
    [ -e "$included" ] || echo "  $header includes $included"
  done)
if [ -n "$missing" ]; then
  echo "test.sh: installed headers include headers that are not installed:" >&2
  echo "$missing" >&2
  exit 1
fi

export PKG_CONFIG_PATH="$(dirname "$(find "$stage" -name varnexa.pc)")"
# Every installed header compiles with nothing but the package's flags.
find "$stage/include/varnexa" -name '*.h' | sort | sed 's|^'"$stage"'/include/varnexa/\(.*\)$|#include "\1"|' \
  > "$work/all_headers.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fsyntax-only $(pkg-config --cflags varnexa) "$work/all_headers.cpp"
echo '#include "foundation/pack_startup.h"
int main() { varnexa::VXPackInitialize(); varnexa::VXPackFinalize(); }' > "$work/one_line.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 "$work/one_line.cpp" -o "$work/one_line" $(pkg-config --cflags --libs varnexa) \
  -Wl,-rpath,"$(pkg-config --variable=libdir varnexa)"
"$work/one_line"
# The widget half through its own pkg-config file, which brings the core.
echo '#include "platform/widgets/application.h"
int main() { varnexa::Application(); varnexa::DoneApplication(); }' > "$work/one_line_widgets.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 "$work/one_line_widgets.cpp" -o "$work/one_line_widgets" $(pkg-config --cflags --libs varnexa-widgets) \
  -Wl,-rpath,"$(pkg-config --variable=libdir varnexa)"
"$work/one_line_widgets"

# The libraries export their public interface only (platform/rtl/export.h),
# and the programs built above link nothing else: no name of a detail
# namespace leaves a library, but for the few internals of the core that the
# widget library calls (VARNEXA_INTERNAL_API), and none is what a program
# calls. The wizard's tests look at a form's control windows
# (detail::ControlWindow), as exported as the widget library's own.
widget_library_needs='detail::(ensureGuiApplication|showMessageBox|startGuiTimer|stopGuiTimer|qfontOf|toolkitCursorOf'
widget_library_needs+='|openLog|writeAll|openWithDesktopEntry|desktopHandlersFor|createLayerOfKind|drawFrameRect'
widget_library_needs+='|wantedGestures|openGestureInfo|forgetGestureWindow|setGestureSourcePresent|recordPointerInfo|virtualKeyOf)\('
libdir=$(pkg-config --variable=libdir varnexa)
nm -D --defined-only -C "$libdir/libvarnexa.so" "$libdir/libvarnexa-widgets.so" | sed -n 's/^[0-9a-f]* [A-Za-z] //p' |
  sort -u > "$work/exported.txt"
in_detail='^([a-z ]+ for )?varnexa::([A-Za-z0-9_]+::)*detail::'
if grep -E "$in_detail" "$work/exported.txt" |
  grep -Ev "^varnexa::$widget_library_needs|^([a-z ]+ for )?varnexa::detail::ControlWindow\\b" \
  > "$work/exported-detail.txt"; then
  echo "test.sh: the installed libraries export internal names (detail::):" >&2
  head -20 "$work/exported-detail.txt" >&2
  exit 1
fi
for program in "$example" "$work/one_line" "$work/one_line_widgets"; do
  nm -D --undefined-only -C "$program" | sed -n 's/^ *U //p' | sort -u | comm -12 - "$work/exported.txt" \
    > "$work/imported.txt"
  if [ ! -s "$work/imported.txt" ] || grep -E "$in_detail" "$work/imported.txt"; then
    echo "test.sh: $(basename "$program") links no name of the pack, or internal ones (listed above)" >&2
    exit 1
  fi
done
echo "test.sh: package installed, headers and exported names checked, example and pkg-config programs built and run in $(( $(date +%s) - checked )) s"
