# Shared by the main build and the fuzz build: the packages every layer links,
# and the function that makes one library of whole folders or single files.
# SB_ROOT is the source tree's root.

find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(box2d REQUIRED)
find_package(Threads REQUIRED)
# Debian's cpp-httplib is a compiled library; its pkg-config file carries the
# feature switches it was built with, which must match ours.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

file(WRITE ${CMAKE_BINARY_DIR}/empty.cpp "// keeps libraries without sources valid\n")

# One library per folder (or per layer where folders call each other). Sources are
# globbed so new files need no CMake edit. A library sees only the headers of its
# own folders and of the libraries it links: each folder is linked into an include
# root of its own under the build tree, so an include that reaches a layer the
# library does not link fails to compile.
function(skybounce_expose name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(d ${ARGN})
    get_filename_component(parent ${root}/${d} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${d})
      file(CREATE_LINK ${SB_ROOT}/${d} ${root}/${d} SYMBOLIC)
    endif()
  endforeach()
endfunction()

function(skybounce_library name)
  cmake_parse_arguments(L "" "" "DIRS;FILES;EXCLUDE;DEPS" ${ARGN})
  set(srcs)
  set(exposed ${L_DIRS})
  foreach(d ${L_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${SB_ROOT}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(f ${L_FILES})
    list(APPEND srcs ${SB_ROOT}/${f})
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND exposed ${d})
  endforeach()
  foreach(x ${L_EXCLUDE})
    list(REMOVE_ITEM srcs ${SB_ROOT}/${x})
  endforeach()
  list(REMOVE_DUPLICATES exposed)
  add_library(${name} STATIC ${srcs} ${CMAKE_BINARY_DIR}/empty.cpp)
  skybounce_expose(${name} ${exposed})
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/include/${name})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  target_compile_definitions(${name} PUBLIC SKYBOUNCE_ASSETS_DIR="${SB_ROOT}/assets")
endfunction()

# The SDK stand-ins a build links: a folder under platform/ that defines
# engine::sdk::MakeSdks (platform/sdk/sdk_set.h).
set(SKYBOUNCE_STANDINS desktop CACHE STRING "The SDK stand-ins the build links (a folder under platform/)")

# The platform layer, folder by folder, and the packages each folder may use.
# The kit links only the interfaces (_sdk); the composition root (_runtime)
# links the stand-ins.
macro(skybounce_platform_libraries prefix)
  skybounce_library(${prefix}_engine DIRS platform/engine DEPS nlohmann_json::nlohmann_json Threads::Threads)
  skybounce_library(${prefix}_physics DIRS platform/physics DEPS ${prefix}_engine box2d::box2d)
  skybounce_library(${prefix}_prefs DIRS platform/prefs DEPS ${prefix}_engine SQLite::SQLite3)
  skybounce_library(${prefix}_sdk DIRS platform/sdk DEPS ${prefix}_engine)
  if(SKYBOUNCE_STANDINS STREQUAL "desktop")
    skybounce_library(${prefix}_desktop DIRS platform/desktop
      DEPS ${prefix}_sdk ${prefix}_engine nlohmann_json::nlohmann_json Threads::Threads PkgConfig::HTTPLIB)
  endif()
  skybounce_library(${prefix}_runtime DIRS platform/runtime
    DEPS ${prefix}_engine ${prefix}_physics ${prefix}_prefs ${prefix}_sdk ${prefix}_${SKYBOUNCE_STANDINS})
endmacro()
