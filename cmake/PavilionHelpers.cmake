# pavilion_add_library(<name> [DEPS ...] [PUBLIC_DEPS ...])
# Builds the static library pavilion_<name> from every .cpp below the current
# source folder (new files are picked up on the next build), leaving out
# subfolders that have a CMakeLists.txt of their own: those are libraries of
# their own, added by the folder's CMakeLists.
function(pavilion_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS own_lists)
    get_filename_component(subfolder ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
  endforeach()
  if(NOT sources)
    # A subsystem that has no code yet still gives its dependants a target.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "")
  endif()
  add_library(pavilion_${name} STATIC ${sources})
  # Compiled in batches of eight files (PAVILION_UNITY_BUILD): the headers
  # every file includes are parsed once a batch, which takes a full build
  # from about a quarter of an hour to a few minutes on two cores.
  set_target_properties(pavilion_${name} PROPERTIES UNITY_BUILD ${PAVILION_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(pavilion_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(pavilion_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# pavilion_add_tests(LIBS ...)
# One test program per *_test.cpp in the current folder, each a CTest test
# named <folder>.<file>. Tests run with the current folder as working folder.
function(pavilion_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  foreach(test IN LISTS tests)
    get_filename_component(stem ${test} NAME_WE)
    set(target test_${folder}_${stem})
    add_executable(${target} ${test} ${support})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    add_test(NAME ${folder}.${stem} COMMAND ${target})
    set_tests_properties(${folder}.${stem} PROPERTIES TIMEOUT 300
      ENVIRONMENT "PAVILION_SOURCE_DIR=${CMAKE_SOURCE_DIR};PAVILION_BINARY_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()
