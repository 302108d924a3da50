# tavro_library(NAME target ALIAS Tavro::X [DEPS ...]): a library made of every .cpp below the
# folder except its tests/, bench/ and fuzz/ folders and the sub-libraries named in EXCLUDE; headers are included as "folder/File.h"
# from the source root.
function(tavro_library)
  cmake_parse_arguments(ARG "" "NAME;ALIAS" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(tests|bench|fuzz|tools)/")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
  add_library(${ARG_ALIAS} ALIAS ${ARG_NAME})
endfunction()

# tavro_tests(NAME prefix DEPS ...): GoogleTest programs for the folder's tests/: the files directly in
# tests/ make program <prefix>, and each subfolder tests/<sub>/ makes its own program <prefix>_<sub>,
# so one area's tests build and fail on their own.
# Under the sanitizers every test program runs with the one suppression file of leaks outside the
# project (testing/lsan-suppressions.txt) and stops at the first finding. The options go on the
# test command (env VAR=... program), which gtest_discover_tests uses for the test list as well;
# ctest's ENVIRONMENT property cannot carry more than one variable through it.
set(TAVRO_SANITIZER_ENVIRONMENT)
if(TAVRO_SANITIZE MATCHES "address")
  list(APPEND TAVRO_SANITIZER_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/lsan-suppressions.txt:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1")
endif()
if(TAVRO_SANITIZE MATCHES "undefined")
  list(APPEND TAVRO_SANITIZER_ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(TAVRO_SANITIZER_ENVIRONMENT)
  find_program(TAVRO_ENV_PROGRAM env REQUIRED)
endif()

function(tavro_test_program name deps)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock GTest::gtest_main)
  if(TAVRO_SANITIZER_ENVIRONMENT)
    set(environment ${TAVRO_SANITIZER_ENVIRONMENT})
    if(TAVRO_TESTS_WITHOUT_LEAK_CHECK)
      list(TRANSFORM environment REPLACE "detect_leaks=1" "detect_leaks=0")
    endif()
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${TAVRO_ENV_PROGRAM} ${environment})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# NO_LEAK_CHECK: the folder's programs run without the leak check under AddressSanitizer (memory
# errors and undefined behaviour are still checked).
function(tavro_tests)
  cmake_parse_arguments(ARG "NO_LEAK_CHECK" "NAME" "DEPS" ${ARGN})
  set(TAVRO_TESTS_WITHOUT_LEAK_CHECK ${ARG_NO_LEAK_CHECK})
  if(NOT TAVRO_BUILD_TESTS OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    return()
  endif()
  file(GLOB top CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(top)
    tavro_test_program(${ARG_NAME} "${ARG_DEPS}" ${top})
  endif()
  file(GLOB subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  foreach(sub IN LISTS subs)
    if(IS_DIRECTORY ${sub})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${sub}/*.cpp)
      if(files)
        get_filename_component(subname ${sub} NAME)
        tavro_test_program(${ARG_NAME}_${subname} "${ARG_DEPS}" ${files})
      endif()
    endif()
  endforeach()
endfunction()
