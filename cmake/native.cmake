# Native Linux build: the portable core, its unit tests (under sanitizers), benchmarks and fuzzers.

# Fuzzers: each tests/fuzz/*_fuzz.cpp, built with clang's libFuzzer. A fuzzing build holds
# nothing else: the tests and benchmarks have builds of their own.
if(TAVREL_FUZZ)
  file(GLOB TAVREL_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  foreach(src ${TAVREL_FUZZERS})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE tavrel_app)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${TAVREL_WARNINGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
  return()
endif()

add_subdirectory(${TAVREL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB TAVREL_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(unit_tests ${TAVREL_UNIT_TESTS})
target_link_libraries(unit_tests PRIVATE tavrel_app tavrel_keytrap_api GTest::gmock GTest::gtest_main)
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
target_compile_options(unit_tests PRIVATE ${TAVREL_WARNINGS})
# GCC 12 at -O3 reports a false -Wrestrict inside std::string assignment (a known compiler fault);
# the optimised benchmark build compiles the tests too.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(unit_tests PRIVATE -Wno-restrict)
endif()
add_test(NAME unit_tests COMMAND unit_tests)

# Benchmarks: each bench/*_bench.cpp becomes its own program, linked with Google Benchmark.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB TAVREL_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(src ${TAVREL_BENCHES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE tavrel_app benchmark::benchmark)
    target_compile_options(${name} PRIVATE ${TAVREL_WARNINGS})
  endforeach()
endif()

