# The function that makes one library of whole folders or single files, each
# folder behind an include root of its own; shared by the desktop, fuzz and
# browser builds. SB_ROOT is the source tree's root; SB_ASSETS_DIR, where the
# game finds its assets (default: the tree's assets/).
if(NOT SB_ASSETS_DIR)
  set(SB_ASSETS_DIR ${SB_ROOT}/assets)
endif()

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
  target_compile_definitions(${name} PUBLIC SKYBOUNCE_ASSETS_DIR="${SB_ASSETS_DIR}")
endfunction()
