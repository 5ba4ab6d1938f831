#!/usr/bin/env bash
# scripts/check_layers.sh on a copy of the tree with one fault planted per case.
#   check_layers_test.sh TREE CASE
# A case passes when the check fails on its plant and names it (the clean copy
# must pass). Each case_* function below is one CTest test (layers.<case>).
set -euo pipefail
tree=$(cd "$1" && pwd)
which=$2

copy=$(mktemp -d "${TMPDIR:-/tmp}/skybounce-layers.XXXXXX")
trap 'rm -rf "$copy"' EXIT
cp -r "$tree"/{platform,kit,game,actors,steering,app,cmake,CMakeLists.txt} "$copy"/
for d in fuzz tests bench; do
    mkdir -p "$copy/$d"
    cp "$tree/$d/CMakeLists.txt" "$copy/$d/"
done

# Appends a line to a file of the copy.
append() { printf '%s\n' "$2" >>"$copy/$1"; }
# Edits a file of the copy with sed; the plant must change it.
edit() {
    local before
    before=$(cat "$copy/$1")
    sed -i -E "$2" "$copy/$1"
    if [[ $(cat "$copy/$1") == "$before" ]]; then
        echo "the plant '$2' no longer applies to $1: update this test" >&2
        exit 1
    fi
}

# Includes, every form.
case_clean() { expect_pass; }
case_relative() {
    append platform/engine/engine.cpp '#include "../../steering/MovementXData.h"'
    expect "platform/engine/engine.cpp:[0-9]+: includes ../../steering/MovementXData.h \(steering/MovementXData.h: a lower layer"
}
case_relative_round_trip() {
    # Out of the tree and back in through the folder the tree is checked out in.
    append platform/engine/engine.cpp "#include \"../../../$(basename "$copy")/kit/core/Managers.h\""
    expect "platform/engine/engine.cpp:[0-9]+: includes \.\./\.\./\.\./[^ ]+/kit/core/Managers.h \(kit/core/Managers.h: a lower layer"
}
case_angle() {
    append kit/core/Managers.cpp '#include <game/GameController.h>'
    expect "kit/core/Managers.cpp:[0-9]+: includes game/GameController.h \(a lower layer"
}
case_quoted() {
    append game/GameController.cpp '#include "app/session.h"'
    expect "game/GameController.cpp:[0-9]+: includes app/session.h \(a lower layer"
}
case_standin() {
    append kit/core/Managers.cpp '#  include "platform/desktop/device_info.h"'
    expect "kit/core/Managers.cpp:[0-9]+: includes platform/desktop/device_info.h \(only the composition root"
}
case_interface_standin() {
    append platform/sdk/ads.cpp '#include "../desktop/ad_mediation.h"'
    expect "platform/sdk/ads.cpp:[0-9]+: includes ../desktop/ad_mediation.h \(platform/desktop/ad_mediation.h: only the composition root"
}
case_new_file() {
    append steering/Planted.h '#include "app/windowed.h"'
    expect "steering/Planted.h:1: includes app/windowed.h"
}
case_macro() {
    append kit/core/Managers.cpp '#include SB_PLANTED_HEADER'
    expect "kit/core/Managers.cpp:[0-9]+: an include the layering check cannot read: SB_PLANTED_HEADER"
}

# The browser build: branches only it compiles, its include roots, its sources.
case_browser_branch() {
    append platform/engine/engine.cpp '#ifdef __EMSCRIPTEN__'
    append platform/engine/engine.cpp '#include "kit/core/Managers.h"'
    append platform/engine/engine.cpp '#endif'
    expect "platform/engine/engine.cpp:[0-9]+: includes kit/core/Managers.h"
}
case_browser_root() {
    append cmake/Web.cmake 'target_include_directories(skybounce PRIVATE ${SB_ROOT}/game)'
    append platform/web/browser.cpp '#include "GameController.h"'
    expect "platform/web/browser.cpp:[0-9]+: includes GameController.h \(game/GameController.h: a lower layer"
}
case_browser_sources() {
    append cmake/Web.cmake 'file(GLOB_RECURSE SB_PLANTED_SRCS CONFIGURE_DEPENDS ${SB_ROOT}/web/*.cpp)'
    append cmake/Web.cmake 'target_sources(skybounce PRIVATE ${SB_PLANTED_SRCS} ${SB_ROOT}/web/extra.cpp)'
    expect "cmake/Web.cmake: compiles web/\*.cpp, outside the folders"
    expect "cmake/Web.cmake: compiles web/extra.cpp, outside the folders"
}
case_browser_dirs() {
    append cmake/Web.cmake 'skybounce_library(sb_web_extra DIRS web DEPS sb_engine)'
    expect "cmake/Web.cmake: compiles web, outside the folders"
}

# The libraries: DEPS, target_link_libraries, skybounce_expose, include roots.
case_deps() {
    edit CMakeLists.txt 's/^(skybounce_library\(sb_kit .*DEPS)/\1 sb_game/'
    expect "sb_kit links sb_game \(kit -> game: a lower layer"
}
case_link() {
    append CMakeLists.txt 'target_link_libraries(sb_engine PUBLIC sb_kit)'
    expect "sb_engine links sb_kit \(platform/engine -> kit"
}
case_link_standin() {
    append CMakeLists.txt 'target_link_libraries(sb_kit PRIVATE sb_desktop)'
    expect "sb_kit links sb_desktop \(kit -> platform/desktop: only the composition root"
}
case_macro_deps() {
    edit cmake/SkybounceLibraries.cmake 's/(\$\{prefix\}_sdk DIRS platform\/sdk DEPS)/\1 ${prefix}_desktop/'
    expect "sb_sdk links sb_desktop \(platform/sdk -> platform/desktop: only the composition root"
    expect "fz_sdk links fz_desktop"
}
case_macro_called_first() {
    # A file read before the one that defines the macro still has it expanded.
    append cmake/Aaa.cmake 'skybounce_platform_libraries(early)'
    append cmake/Aaa.cmake 'target_link_libraries(early_engine PUBLIC sb_kit)'
    expect "early_engine links sb_kit \(platform/engine -> kit"
}
case_variable_deps() {
    append CMakeLists.txt 'set(SB_PLANTED_DEPS sb_app)'
    append CMakeLists.txt 'target_link_libraries(sb_game PUBLIC ${SB_PLANTED_DEPS})'
    expect "sb_game links sb_app \(game -> app"
}
case_expose() {
    append CMakeLists.txt 'skybounce_expose(sb_kit game)'
    expect "sb_kit is shown game \(kit -> game"
}
case_mixed() {
    edit CMakeLists.txt 's/^skybounce_library\(sb_kit DIRS kit /skybounce_library(sb_kit DIRS kit game /'
    expect "sb_kit: compiles kit and game \(one library, one layer"
}
case_library_root() {
    append CMakeLists.txt 'target_include_directories(sb_engine PUBLIC ${CMAKE_SOURCE_DIR})'
    expect "CMakeLists.txt: sb_engine gets the include root \."
}

expect_pass() {
    if ! out=$("$tree/scripts/check_layers.sh" "$copy" 2>&1); then
        echo "$out"
        echo "FAIL: the check fails on the untouched tree" >&2
        exit 1
    fi
}

checked=""
expect() {
    if [[ -z $checked ]]; then
        if out=$("$tree/scripts/check_layers.sh" "$copy" 2>&1); then
            echo "$out"
            echo "FAIL: the check passes with the plant of case $which" >&2
            exit 1
        fi
        checked=1
        echo "$out"
    fi
    if ! grep -qE -- "$1" <<<"$out"; then
        echo "FAIL: the check did not say: $1" >&2
        exit 1
    fi
}

declare -F "case_$which" >/dev/null || { echo "no case $which" >&2; exit 2; }
"case_$which"
echo "ok: $which"
