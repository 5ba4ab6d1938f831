# The browser build (emcmake): one WebAssembly program, skybounce.js + .wasm + .data,
# linked against the libraries scripts/web_deps.sh built into SB_WEB_PREFIX.
# No threads, no sockets: the browser's own calls stand in for them (platform/web).
set(SB_WEB_PREFIX "" CACHE PATH "Where scripts/web_deps.sh installed the web libraries")
if(NOT SB_WEB_PREFIX)
  message(FATAL_ERROR "Set SB_WEB_PREFIX (scripts/web.sh does)")
endif()
set(SB_ROOT ${CMAKE_SOURCE_DIR})
set(P ${SB_WEB_PREFIX})

set(SB_ASSETS_DIR /assets)
include(${SB_ROOT}/cmake/SkybounceFolders.cmake)

# The web libraries' headers, for the folders that use them.
add_library(sb_web_packages INTERFACE)
target_include_directories(sb_web_packages INTERFACE ${P}/include ${P}/include/SDL2 ${P}/include/libxml2)
# C++ exceptions are caught as on the desktop (Emscripten's default only throws).
add_compile_options(-Wall -Wextra -Wno-unused-command-line-argument -fexceptions)

# The desktop build's libraries, folder by folder, with the browser set
# (platform/web) in place of the desktop one: the stand-ins the two share,
# and the page's fetch, host and main loop instead of sockets, threads and the
# desktop host.
skybounce_library(sb_engine DIRS platform/engine DEPS sb_web_packages)
skybounce_library(sb_physics DIRS platform/physics DEPS sb_engine ${P}/lib/libbox2d.a)
skybounce_library(sb_prefs DIRS platform/prefs DEPS sb_engine ${P}/lib/libsqlite3.a)
skybounce_library(sb_sdk DIRS platform/sdk DEPS sb_engine)
skybounce_library(sb_web DIRS platform/web platform/desktop
  EXCLUDE platform/desktop/desktop_set.cpp platform/desktop/http_request.cpp platform/desktop/event_collector.cpp
  DEPS sb_sdk sb_engine)
skybounce_library(sb_runtime DIRS platform/runtime DEPS sb_engine sb_physics sb_prefs sb_sdk sb_web)
skybounce_library(sb_kit DIRS kit DEPS sb_engine sb_prefs sb_sdk ${P}/lib/libxml2.a)
skybounce_library(sb_game DIRS game actors steering DEPS sb_kit sb_physics)
skybounce_library(sb_sdl DIRS platform/sdl DEPS sb_engine
  ${P}/lib/libSDL2_ttf.a ${P}/lib/libfreetype.a ${P}/lib/libSDL2_mixer.a ${P}/lib/libSDL2.a)
skybounce_library(sb_app DIRS app EXCLUDE app/main.cpp DEPS sb_game sb_runtime sb_sdl)
target_compile_definitions(sb_app PUBLIC SKYBOUNCE_HAVE_SDL=1)

add_executable(skybounce ${SB_ROOT}/app/main.cpp)
target_link_libraries(skybounce PRIVATE sb_app)
set_target_properties(skybounce PROPERTIES SUFFIX ".js")

# The two faces the game draws (display and body), cut down to the characters a
# game text can hold: ASCII, Latin-1 and the common punctuation.
set(SB_FONT_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python with fontTools (Debian's python3-fonttools)")
set(SB_FONT_GLYPHS "U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201E,U+2022,U+2026,U+2030,U+2039-203A,U+20AC,U+2122")
set(font_args)
set(font_files)
foreach(font /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  get_filename_component(name ${font} NAME)
  set(cut ${CMAKE_BINARY_DIR}/fonts/${name})
  add_custom_command(OUTPUT ${cut}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${SB_FONT_PYTHON} -m fontTools.subset ${font} --unicodes=${SB_FONT_GLYPHS} --output-file=${cut}
    DEPENDS ${font} VERBATIM)
  list(APPEND font_files ${cut})
  list(APPEND font_args "SHELL:--preload-file ${cut}@${font}")
endforeach()
add_custom_target(web_fonts DEPENDS ${font_files})
add_dependencies(skybounce web_fonts)
file(WRITE ${CMAKE_BINARY_DIR}/sdl_js_functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(skybounce PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMODULARIZE=0
  -sFETCH=1 -lidbfs.js
  # SDL's sound calls these from its JavaScript; nothing else pulls them in.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl_js_functions.json
  "-sEXPORTED_FUNCTIONS=['_main','_skybounce_summary_json','_skybounce_buttons_json','_skybounce_page_covered','_skybounce_fullscreen_changed','_skybounce_fullscreen_release']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS','addRunDependency','removeRunDependency']"
  "SHELL:--pre-js ${SB_ROOT}/web/pre.js"
  "SHELL:--preload-file ${SB_ROOT}/assets@/assets"
  ${font_args})
set_property(TARGET skybounce APPEND PROPERTY LINK_DEPENDS ${SB_ROOT}/web/pre.js ${font_files})
