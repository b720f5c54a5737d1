# Build flavours and the small helpers every folder uses.

set(CORVANA_WARNINGS -Wall -Wextra)
# -DCORVANA_WERROR=ON turns our warnings into errors: the check build of
# ./test.sh uses it, so that a new warning in Release fails it.
option(CORVANA_WERROR "Treat warnings in our code as errors" OFF)
if(CORVANA_WERROR)
    list(APPEND CORVANA_WARNINGS -Werror)
endif()

if(CORVANA_SANITIZE)
    set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${_san})
    add_link_options(${_san})
endif()
if(CORVANA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(CORVANA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CORVANA_FUZZ needs clang (CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(fuzzers)
endif()

# Environment of every test: headless Qt, sanitizer settings.
set(CORVANA_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/.ci/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "CORVANA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "CORVANA_PROGRAM_DIR=${CORVANA_PROGRAM_DIR}")

# Warnings on for our own targets.
function(corvana_target_warnings target)
    target_compile_options(${target} PRIVATE ${CORVANA_WARNINGS})
endfunction()

# corvana_add_test(NAME SOURCES a.cpp ... LIBS x y [QT] [LABELS l] [TIMEOUT s]
#                  [DEFINES A=b ...])
# One GoogleTest executable = one CTest test.  QT links the main that builds a
# QApplication before the tests run (widgets, event loops).
function(corvana_add_test name)
    cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;DEFINES" ${ARGN})
    if(CORVANA_FUZZ)
        return()  # the fuzz build builds fuzzers only
    endif()
    add_executable(${name} ${T_SOURCES})
    corvana_target_warnings(${name})
    if(T_DEFINES)
        target_compile_definitions(${name} PRIVATE ${T_DEFINES})
    endif()
    if(T_QT)
        target_link_libraries(${name} PRIVATE corvana_gtest_qt_main ${T_LIBS})
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${T_LIBS})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${CORVANA_TEST_ENV};${T_ENV}"
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}")
endfunction()

# corvana_add_fuzzer(NAME SOURCES a.cpp ... LIBS x y CORPUS dir)
# A libFuzzer target (clang fuzz build only) whose seed corpus CTest replays.
function(corvana_add_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(NOT CORVANA_FUZZ)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_dependencies(fuzzers ${name})
    add_test(NAME ${name} COMMAND ${name} -runs=0 ${F_CORPUS})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${CORVANA_TEST_ENV}" TIMEOUT 300 LABELS fuzz)
endfunction()

# corvana_add_bench(NAME SOURCES a.cpp ... LIBS x y): a program that measures
# our figure and its baseline in one run and prints the ratio.
function(corvana_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT CORVANA_BENCH OR CORVANA_FUZZ)
        return()
    endif()
    add_executable(${name} ${B_SOURCES})
    corvana_target_warnings(${name})
    target_link_libraries(${name} PRIVATE ${B_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
