# arbo_library(NAME DIR [DEPS ...]): a static library of every .cpp under DIR.
function(arbo_library NAME DIR)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${DIR}/*.cpp)
  if(NOT _src)
    # A folder whose code is still to come builds as an empty library.
    set(_src ${CMAKE_BINARY_DIR}/empty_${NAME}.cpp)
    file(WRITE ${_src} "")
  endif()
  add_library(${NAME} STATIC ${_src})
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${ARGN})
endfunction()

# arbo_tests(NAME DIR [LIBS ...]): one test program from every .cpp under tests/DIR;
# each test case is registered with CTest so it runs in a process of its own.
function(arbo_tests NAME DIR)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${NAME} ${_src})
  target_link_libraries(${NAME} PRIVATE ${ARGN} arbo_testsupport GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ARBO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
