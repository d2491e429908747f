# One library per framework folder: every source below the folder belongs to it.
include(GoogleTest)

function(trovik_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# One test binary per folder under tests/; each GoogleTest case is its own ctest test. A
# subfolder with a CMakeLists.txt of its own is a binary of its own (the browser's tests,
# which start Chromium, carry the label "webengine": ctest -L webengine runs only them).
function(trovik_add_tests name)
  cmake_parse_arguments(ARG "" "PROCESSORS" "DEPENDS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  set(own_folders "")
  foreach(list_file IN LISTS own_lists)
    get_filename_component(folder "${list_file}" DIRECTORY)
    set(nested FALSE)
    foreach(outer IN LISTS own_folders)
      string(FIND "${folder}/" "${outer}/" at)
      if(at EQUAL 0)
        set(nested TRUE)
      endif()
    endforeach()
    if(nested)
      continue()
    endif()
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
    list(APPEND own_folders "${folder}")
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE TestSupport ${ARG_DEPENDS})
  # Tests include their binary's own helpers by folder: "table_view/RowTestSupport.h".
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
      TROVIK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
      TROVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Tests that start several processes of their own count for more than one slot of ctest -j.
  if(ARG_PROCESSORS)
    list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
  foreach(folder IN LISTS own_folders)
    add_subdirectory("${folder}")
  endforeach()
endfunction()
