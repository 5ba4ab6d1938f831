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

include(${SB_ROOT}/cmake/SkybounceFolders.cmake)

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
