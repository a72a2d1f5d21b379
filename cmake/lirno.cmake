# Shared build settings and the helpers every folder uses to declare its targets.

add_library(lirno_opcoes INTERFACE)
target_compile_options(lirno_opcoes INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion -Wnon-virtual-dtor -Wimplicit-fallthrough)
if(LIRNO_WERROR)
  target_compile_options(lirno_opcoes INTERFACE -Werror)
endif()
# The environment every test runs in: under the sanitizers, LeakSanitizer skips what the
# system libraries keep for the life of the process (tests/lsan.supp).
set(LIRNO_AMBIENTE_TESTES "")
if(LIRNO_SANITIZERS)
  target_compile_options(lirno_opcoes INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(lirno_opcoes INTERFACE -fsanitize=address,undefined)
  set(LIRNO_AMBIENTE_TESTES
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endif()
if(LIRNO_FUZZ)
  target_compile_options(lirno_opcoes INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lirno_opcoes INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(lirno_opcoes INTERFACE ${PROJECT_SOURCE_DIR})

# lirno_modulo(NAME SOURCES ... DEPS ...): one static library per concern.
function(lirno_modulo nome)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${nome} STATIC ${M_SOURCES})
  target_link_libraries(${nome} PUBLIC lirno_opcoes ${M_DEPS})
endfunction()

include(GoogleTest)

# lirno_teste(NAME SOURCES ... DEPS ...): one GoogleTest program, registered with CTest.
function(lirno_teste nome)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${nome} ${T_SOURCES})
  target_link_libraries(${nome} PRIVATE lirno_opcoes ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${nome} PRIVATE
    LIRNO_DADOS_TESTE="${PROJECT_SOURCE_DIR}/tests/dados"
    LIRNO_BINARIOS_TESTE="${PROJECT_BINARY_DIR}")
  # The sanitizers make every test several times slower; the kill campaigns, which fork and
  # copy a profile hundreds of times, come near the ordinary limit under them.
  if(LIRNO_SANITIZERS)
    set(_propriedades TIMEOUT 900)
  else()
    set(_propriedades TIMEOUT 300)
  endif()
  if(LIRNO_AMBIENTE_TESTES)
    list(APPEND _propriedades ENVIRONMENT "${LIRNO_AMBIENTE_TESTES}")
  endif()
  gtest_discover_tests(${nome} DISCOVERY_TIMEOUT 60 PROPERTIES ${_propriedades})
endfunction()

# Each folder declares its targets in *.cmake fragments (found in its sub-folders too),
# one per concern, so that separate pieces of work never edit the same build file.
# Fragments name their sources with ${CMAKE_CURRENT_LIST_DIR}. The arguments name sub-folders
# left out, which are configured as folders of their own.
macro(lirno_incluir_fragmentos)
  file(GLOB_RECURSE _fragmentos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _fragmentos)
  foreach(_f ${_fragmentos})
    set(_incluir TRUE)
    foreach(_fora ${ARGN})
      string(FIND "${_f}" "${CMAKE_CURRENT_SOURCE_DIR}/${_fora}/" _pos)
      if(_pos EQUAL 0)
        set(_incluir FALSE)
      endif()
    endforeach()
    if(_incluir)
      include(${_f})
    endif()
  endforeach()
endmacro()

# lirno_bench(NAME SOURCES ... DEPS ...): one Google Benchmark program.
function(lirno_bench nome)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${nome} ${B_SOURCES})
  target_link_libraries(${nome} PRIVATE lirno_opcoes ${B_DEPS} benchmark::benchmark)
endfunction()

# lirno_fuzz(NAME SOURCES ... DEPS ...): one libFuzzer target; only in a clang build
# configured with -DLIRNO_FUZZ=ON (scripts/fuzz does that).
function(lirno_fuzz nome)
  if(NOT LIRNO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${nome} ${F_SOURCES})
  target_link_libraries(${nome} PRIVATE lirno_opcoes ${F_DEPS})
  target_link_options(${nome} PRIVATE -fsanitize=fuzzer)
endfunction()
