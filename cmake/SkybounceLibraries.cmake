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

set(SB_PLATFORM_DEPS SQLite::SQLite3 nlohmann_json::nlohmann_json box2d::box2d Threads::Threads PkgConfig::HTTPLIB)

file(WRITE ${CMAKE_BINARY_DIR}/empty.cpp "// keeps libraries without sources valid\n")

# Sources are globbed so new files need no CMake edit.
function(skybounce_library name)
  cmake_parse_arguments(L "" "" "DIRS;FILES;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${L_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${SB_ROOT}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(f ${L_FILES})
    list(APPEND srcs ${SB_ROOT}/${f})
  endforeach()
  add_library(${name} STATIC ${srcs} ${CMAKE_BINARY_DIR}/empty.cpp)
  target_include_directories(${name} PUBLIC ${SB_ROOT})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  target_compile_definitions(${name} PUBLIC SKYBOUNCE_ASSETS_DIR="${SB_ROOT}/assets")
endfunction()
