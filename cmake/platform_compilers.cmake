# SPDX-License-Identifier: MIT
# The platforms' own compilers: where they are, and the real builds of the tool that the test command checks.

option(MIVORA_PLATFORM_COMPILERS "Build the tool with the platforms' own compilers, where present, and check it" ON)

# Where the toolchains are when nobody says otherwise: the list scripts/toolchains.sh reads too (or the
# file MIVORA_TOOLCHAIN_PLACES names, for both).
set(MIVORA_TOOLCHAIN_BINS)
set(places_file ${PROJECT_SOURCE_DIR}/scripts/toolchain-places.txt)
if(DEFINED ENV{MIVORA_TOOLCHAIN_PLACES})
  set(places_file $ENV{MIVORA_TOOLCHAIN_PLACES})
endif()
file(STRINGS ${places_file} places REGEX "^[A-Z_]+=/")
if(places_file MATCHES "^${PROJECT_SOURCE_DIR}/")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${places_file})
endif()
foreach(place IN LISTS places)
  string(REGEX REPLACE "=.*" "" name "${place}")
  string(REGEX REPLACE "^[A-Z_]+=" "" folder "${place}")
  if(name MATCHES "_BIN$")
    list(APPEND MIVORA_TOOLCHAIN_BINS ${folder})
  else()
    set(MIVORA_TOOLCHAIN_${name} ${folder})
  endif()
endforeach()

# The user's own compilers on PATH first, then those places; each build's compiler is the one its
# bindings set names.
foreach(build IN LISTS MIVORA_BUILDS)
  find_program(MIVORA_CXX_${build} ${MIVORA_PLATFORM_COMPILER_${build}} PATHS ${MIVORA_TOOLCHAIN_BINS})
endforeach()

# ppc-amigaos-g++ looks for its SDK where the toolchain was built unless told otherwise: a toolchain
# unpacked elsewhere is given the SDK beside it in a specs file, and nothing else changes.
set(MIVORA_CXX_FLAGS_amigaos4 "")
set(MIVORA_CXX_FLAGS_morphos "")
if(MIVORA_CXX_amigaos4)
  file(WRITE ${CMAKE_BINARY_DIR}/sdk-probe.cpp "#include <exec/types.h>\n")
  execute_process(COMMAND ${MIVORA_CXX_amigaos4} -fsyntax-only ${CMAKE_BINARY_DIR}/sdk-probe.cpp
                  RESULT_VARIABLE sdk_missing OUTPUT_QUIET ERROR_QUIET)
  get_filename_component(amigaos_bin ${MIVORA_CXX_amigaos4} DIRECTORY)
  get_filename_component(amigaos_root ${amigaos_bin} DIRECTORY)
  # Its SDK is the one beside it, never one found where the toolchain was built (a place that may be
  # someone else's): a compiler that would look elsewhere is given its own.
  execute_process(COMMAND ${MIVORA_CXX_amigaos4} -dumpspecs OUTPUT_VARIABLE amigaos_specs ERROR_QUIET)
  string(REGEX MATCH "\\*base_sdk:\n([^\n]*)" base_sdk_line "${amigaos_specs}")
  set(base_sdk "${CMAKE_MATCH_1}")
  get_filename_component(own_sdk ${amigaos_root}/ppc-amigaos/SDK REALPATH)
  if(base_sdk)
    get_filename_component(base_sdk ${base_sdk} REALPATH)
  endif()
  if(EXISTS ${own_sdk}/include/include_h/exec/types.h AND NOT base_sdk STREQUAL own_sdk)
    set(sdk_missing 1)
  endif()
  if(sdk_missing AND EXISTS ${amigaos_root}/ppc-amigaos/SDK/include/include_h/exec/types.h)
    set(specs ${CMAKE_BINARY_DIR}/amigaos4-ppc/sdk.specs)
    file(WRITE ${specs} "*base_sdk:\n${amigaos_root}/ppc-amigaos/SDK/\n\n*base_gcc:\n${amigaos_root}/\n\n")
    set(MIVORA_CXX_FLAGS_amigaos4 -specs=${specs})
    message(STATUS "ppc-amigaos-g++: its SDK is given by ${specs}")
  elseif(sdk_missing)
    message(WARNING "ppc-amigaos-g++ finds no SDK: the AmigaOS 4 build with it is left out")
    set(MIVORA_CXX_amigaos4 "")
  endif()
endif()

# A MorphOS toolchain that only compiles has no linker and libraries: its build stops at the object.
set(MIVORA_MORPHOS_LINKS OFF)
set(MIVORA_LINKS_amigaos4 ${MIVORA_CXX_amigaos4})
if(MIVORA_CXX_morphos)
  file(WRITE ${CMAKE_BINARY_DIR}/morphos-probe.cpp "int main() { return 0; }\n")
  execute_process(COMMAND ${MIVORA_CXX_morphos} -o ${CMAKE_BINARY_DIR}/morphos-probe ${CMAKE_BINARY_DIR}/morphos-probe.cpp
                  RESULT_VARIABLE morphos_cannot_link OUTPUT_QUIET ERROR_QUIET)
  if(morphos_cannot_link)
    message(STATUS "morphos: ppc-morphos-g++ cannot link: the MorphOS build stops at the object")
  else()
    set(MIVORA_MORPHOS_LINKS ON)
    set(MIVORA_LINKS_morphos ON)
  endif()
endif()

# A program file of one source, built by the build's platform compiler as a user builds the tool (with
# any further flags given after TARGET), into OUTPUT, by TARGET.
function(mivora_platform_program build source output target)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${MIVORA_CXX_${build}} ${MIVORA_CXX_FLAGS_${build}} -O2 -Wall -Wextra -Werror
                             ${ARGN} -o ${output} ${source}
                     DEPENDS ${source} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The tests' own program file (tests/executables/exerciser.cpp), built as the tool is, beside it.
function(mivora_exerciser build dir)
  mivora_platform_program(${build} ${PROJECT_SOURCE_DIR}/tests/executables/exerciser.cpp ${dir}/Exerciser
                          mivora_${build}_exerciser)
  # A program file that tries to outrun its limit or reach the host, to hold the containment to it.
  mivora_platform_program(${build} ${PROJECT_SOURCE_DIR}/tests/executables/hostile.cpp ${dir}/Hostile
                          mivora_${build}_hostile)
  # The tool built as a developer may build it: with its debugging information (run as the tool is), and
  # as position-independent code (which the loader refuses, saying why; MorphOS's linker refuses it
  # itself).
  mivora_platform_program(${build} ${PROJECT_SOURCE_DIR}/src/Mivora.cpp ${dir}/Mivora-debug mivora_${build}_debug -g)
  if(build STREQUAL amigaos4)
    mivora_platform_program(${build} ${PROJECT_SOURCE_DIR}/src/Mivora.cpp ${dir}/Mivora-pic mivora_${build}_pic
                            -fPIC)
  endif()
endfunction()

# The real builds (for the release too), and, with the test suites, their checks.
function(mivora_platform_builds)
  if(NOT MIVORA_PLATFORM_COMPILERS)
    return()
  endif()
  set(source ${PROJECT_SOURCE_DIR}/src/Mivora.cpp)
  set(warnings -Wall -Wextra -Werror)
  foreach(build IN LISTS MIVORA_BUILDS)
    set(compiler ${MIVORA_CXX_${build}})
    if(NOT compiler)
      message(STATUS "${build}: no platform compiler (${MIVORA_PLATFORM_COMPILER_${build}}): its real build is not checked")
      continue()
    endif()
    if(NOT MIVORA_TESTS)
      continue()
    endif()
    add_test(NAME ${build}_platform_predefines
             COMMAND ${PROJECT_SOURCE_DIR}/tests/platforms/check-predefines.sh ${compiler} ${CMAKE_CXX_COMPILER}
                     ${PROJECT_SOURCE_DIR} ${build} ${MIVORA_PLATFORM_FLAGS_${build}})
  endforeach()

  if(MIVORA_CXX_amigaos4)
    # The platform's own build, as a user makes it; and the same link again, traced, to see what it took in.
    set(dir ${CMAKE_BINARY_DIR}/amigaos4-ppc)
    set(command ${MIVORA_CXX_amigaos4} ${MIVORA_CXX_FLAGS_amigaos4} -O2 ${warnings})
    add_custom_command(OUTPUT ${dir}/Mivora ${dir}/link-trace.txt
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${command} -o ${dir}/Mivora ${source}
                       COMMAND bash -c "exec \"$@\" >\"$0\"" ${dir}/link-trace.txt ${command} -o ${dir}/Mivora.traced ${source} -Wl,--trace
                       COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/Mivora ${dir}/Mivora.traced
                       DEPENDS ${source} VERBATIM)
    add_custom_target(mivora_amigaos4_ppc ALL DEPENDS ${dir}/Mivora)
    mivora_exerciser(amigaos4 ${dir})
    string(REGEX REPLACE "g\\+\\+$" "" tools ${MIVORA_CXX_amigaos4})
    if(MIVORA_TESTS)
      add_test(NAME amigaos4_platform_executable
               COMMAND ${PROJECT_SOURCE_DIR}/tests/platforms/check-amigaos4-executable.sh ${tools} ${dir}/Mivora
                       ${dir}/link-trace.txt)
      # The SDK held to the layout the loader and our headers use: its records, interfaces and newlib slots.
      string(REGEX REPLACE "g\\+\\+$" "gcc" c_compiler ${MIVORA_CXX_amigaos4})
      add_test(NAME amigaos4_platform_layout
               COMMAND ${c_compiler} ${MIVORA_CXX_FLAGS_amigaos4} -fsyntax-only
                       ${PROJECT_SOURCE_DIR}/tests/platforms/amigaos4-layout-probe.c)
      add_test(NAME amigaos4_platform_newlib_slots
               COMMAND ${PROJECT_SOURCE_DIR}/tests/platforms/check-newlib-slots.sh ${tools}objdump
                       ${dir}/link-trace.txt ${PROJECT_SOURCE_DIR}/platform/amigaos4/sdk_layout.def)
    endif()
  endif()

  if(MIVORA_CXX_morphos)
    # The object, whose undefined symbols are what the platform provides; and, where the toolchain links,
    # the executable a user installs.
    set(dir ${CMAKE_BINARY_DIR}/morphos-ppc)
    set(outputs ${dir}/Mivora.o)
    add_custom_command(OUTPUT ${dir}/Mivora.o
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${MIVORA_CXX_morphos} ${MIVORA_CXX_FLAGS_morphos} -O2 ${warnings} -c -o ${dir}/Mivora.o ${source}
                       DEPENDS ${source} VERBATIM)
    if(MIVORA_MORPHOS_LINKS)
      add_custom_command(OUTPUT ${dir}/Mivora
                         COMMAND ${MIVORA_CXX_morphos} ${MIVORA_CXX_FLAGS_morphos} -O2 ${warnings} -o ${dir}/Mivora ${source}
                         DEPENDS ${source} ${dir}/Mivora.o VERBATIM)
      list(APPEND outputs ${dir}/Mivora)
    endif()
    add_custom_target(mivora_morphos_ppc ALL DEPENDS ${outputs})
    if(MIVORA_MORPHOS_LINKS)
      mivora_exerciser(morphos ${dir})
    endif()
    string(REGEX REPLACE "g\\+\\+$" "" tools ${MIVORA_CXX_morphos})
    if(MIVORA_TESTS)
      add_test(NAME morphos_platform_object
               COMMAND ${PROJECT_SOURCE_DIR}/tests/platforms/check-morphos-object.sh ${tools} ${dir}/Mivora.o)
      if(MIVORA_MORPHOS_LINKS)
        add_test(NAME morphos_platform_executable
                 COMMAND ${PROJECT_SOURCE_DIR}/tests/platforms/check-morphos-executable.sh ${tools} ${dir}/Mivora)
        execute_process(COMMAND ${MIVORA_CXX_morphos} -print-file-name=libc.a OUTPUT_VARIABLE ixemul_libc
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(morphos_bin ${MIVORA_CXX_morphos} DIRECTORY)
        get_filename_component(morphos_root ${morphos_bin} DIRECTORY)
        add_test(NAME morphos_platform_vectors
                 COMMAND ${PROJECT_SOURCE_DIR}/tests/platforms/check-morphos-vectors.sh ${morphos_root}/os-include/fd
                         ${tools}objdump ${ixemul_libc} ${PROJECT_SOURCE_DIR}/platform/morphos/sdk_layout.def
                         ${PROJECT_SOURCE_DIR}/platform/hosted/machine/calls.def)
      endif()
    endif()
  endif()
endfunction()

# AROS, a real Amiga-family system hosted on Linux, with its compiler: the tool built there from the
# same source, and the observer that reports inside AROS what Intuition saw (scripts/aros-test.sh).
find_program(MIVORA_CXX_aros x86_64-aros-g++ PATHS ${MIVORA_TOOLCHAIN_BINS})
find_path(MIVORA_AROS_SYSTEM boot/linux/AROSBootstrap HINTS ENV AROS_SYSTEM PATHS ${MIVORA_TOOLCHAIN_AROS_SYSTEM}
          NO_DEFAULT_PATH)
if(MIVORA_CXX_aros AND MIVORA_AROS_SYSTEM)
  # Its linker wrapper runs the toolchain's own binutils from where the toolchain was built
  # (scripts/toolchains.sh points that place at the installed toolchain): a link that fails leaves AROS out.
  file(WRITE ${CMAKE_BINARY_DIR}/aros-probe.cpp "int main() { return 0; }\n")
  execute_process(COMMAND ${MIVORA_CXX_aros} --sysroot=${MIVORA_AROS_SYSTEM}/Developer -o ${CMAKE_BINARY_DIR}/aros-probe
                          ${CMAKE_BINARY_DIR}/aros-probe.cpp
                  RESULT_VARIABLE aros_cannot_link OUTPUT_VARIABLE aros_link_output ERROR_VARIABLE aros_link_output)
  if(aros_cannot_link)
    string(REGEX REPLACE "\n.*" "" aros_link_output "${aros_link_output}")
    message(STATUS "aros: x86_64-aros-g++ cannot link (${aros_link_output}): the AROS build is left out")
    set(MIVORA_AROS_BUILD OFF)
  else()
    set(MIVORA_AROS_BUILD ON)
  endif()
else()
  message(STATUS "aros: no x86_64-aros-g++ with an AROS system: the AROS build is left out")
  set(MIVORA_AROS_BUILD OFF)
endif()

function(mivora_aros_build)
  if(NOT MIVORA_PLATFORM_COMPILERS OR NOT MIVORA_AROS_BUILD)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/aros-x86_64)
  set(source ${PROJECT_SOURCE_DIR}/src/Mivora.cpp)
  set(compile ${MIVORA_CXX_aros} --sysroot=${MIVORA_AROS_SYSTEM}/Developer -O2 -Wall -Wextra -Werror)
  # A broken tool, whose release is sent as a press: the AROS table must catch it.
  file(READ ${source} text)
  string(REPLACE "IECODE_LBUTTON | IECODE_UP_PREFIX" "IECODE_LBUTTON" broken "${text}")
  if(broken STREQUAL text)
    message(FATAL_ERROR "aros: the source no longer sends its release as IECODE_LBUTTON | IECODE_UP_PREFIX")
  endif()
  file(WRITE ${dir}/Mivora-broken.cpp "${broken}")
  add_custom_command(OUTPUT ${dir}/Mivora COMMAND ${compile} -o ${dir}/Mivora ${source} DEPENDS ${source} VERBATIM)
  add_custom_command(OUTPUT ${dir}/Mivora-broken COMMAND ${compile} -o ${dir}/Mivora-broken ${dir}/Mivora-broken.cpp
                     DEPENDS ${dir}/Mivora-broken.cpp VERBATIM)
  add_custom_command(OUTPUT ${dir}/Observer
                     COMMAND ${compile} -o ${dir}/Observer ${PROJECT_SOURCE_DIR}/tests/aros/observer.cpp
                     DEPENDS ${PROJECT_SOURCE_DIR}/tests/aros/observer.cpp VERBATIM)
  add_custom_command(OUTPUT ${dir}/ReadArgsProbe
                     COMMAND ${compile} -o ${dir}/ReadArgsProbe ${PROJECT_SOURCE_DIR}/tests/aros/readargs_probe.cpp
                     DEPENDS ${PROJECT_SOURCE_DIR}/tests/aros/readargs_probe.cpp VERBATIM)
  add_custom_command(OUTPUT ${dir}/IconReader
                     COMMAND ${compile} -o ${dir}/IconReader ${PROJECT_SOURCE_DIR}/tests/aros/icon_reader.cpp
                     DEPENDS ${PROJECT_SOURCE_DIR}/tests/aros/icon_reader.cpp VERBATIM)
  add_custom_target(mivora_aros ALL DEPENDS ${dir}/Mivora ${dir}/Mivora-broken ${dir}/Observer ${dir}/ReadArgsProbe
                    ${dir}/IconReader)
  file(WRITE ${dir}/aros-system "${MIVORA_AROS_SYSTEM}\n")
endfunction()

# The executables the platforms' compilers make, run by the loader of the hosted PowerPC machine, whose
# CPU is theirs: `loader EXECUTABLE WORDS...`. The executable tested is the one given (the test command
# gives the native build's, which the release packs), else one built here with the README's command.
set(MIVORA_AMIGAOS4_EXECUTABLE "" CACHE FILEPATH "An AmigaOS 4 executable for the loader's tests")
# (60 unless the environment's MIVORA_DIFFERENTIAL_SECONDS says otherwise when the folder is configured.)
set(differential_seconds 60)
if("$ENV{MIVORA_DIFFERENTIAL_SECONDS}" MATCHES "^[1-9][0-9]*$")
  set(differential_seconds $ENV{MIVORA_DIFFERENTIAL_SECONDS})
endif()
set(MIVORA_DIFFERENTIAL_SECONDS ${differential_seconds} CACHE STRING
    "How long each build's made-up cases run against the executable")
set(MIVORA_MORPHOS_EXECUTABLE "" CACHE FILEPATH "A MorphOS executable for the loader's tests")
# The loader's tests of one build's executable: the table of runs against the built-in program, in shares
# that run side by side (each run is a process of its own under qemu: one test of the whole table was the
# configuration's longest), and the file broken one way at a time.
set(MIVORA_EXECUTABLE_TABLE_PARTS 4)
function(mivora_executable_tests build executable)
  foreach(part RANGE 1 ${MIVORA_EXECUTABLE_TABLE_PARTS})
    set(name ${build}_executable_${part}of${MIVORA_EXECUTABLE_TABLE_PARTS})
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/executables/compare.sh ${build} ${executable}
                     "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader> $<TARGET_FILE:mivora_${build}>
                     $<TARGET_FILE:mivora_check_outputs> --part ${part}/${MIVORA_EXECUTABLE_TABLE_PARTS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endforeach()
  # The same comparison on cases made up from a seed, for MIVORA_DIFFERENTIAL_SECONDS.
  add_test(NAME ${build}_differential
           COMMAND ${PROJECT_SOURCE_DIR}/tests/executables/compare.sh ${build} ${executable}
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader> $<TARGET_FILE:mivora_${build}>
                   $<TARGET_FILE:mivora_check_outputs> --generated ${MIVORA_DIFFERENTIAL_SECONDS})
  set_tests_properties(${build}_differential PROPERTIES TIMEOUT 900)
  # The tests' own program file beside it, made by the same compiler (the native configuration's).
  get_filename_component(dir ${executable} DIRECTORY)
  if(EXISTS ${dir}/Exerciser OR TARGET mivora_${build}_exerciser)
    add_test(NAME ${build}_exerciser
             COMMAND ${PROJECT_SOURCE_DIR}/tests/executables/exercise.sh ${build} ${dir}/Exerciser
                     "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader>
                     $<TARGET_FILE:mivora_check_outputs> ${PROJECT_SOURCE_DIR}/platform/hosted/machine)
  endif()
  if(EXISTS ${dir}/Mivora-debug OR TARGET mivora_${build}_debug)
    add_test(NAME ${build}_debug_executable
             COMMAND ${PROJECT_SOURCE_DIR}/tests/executables/compare.sh ${build} ${dir}/Mivora-debug
                     "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader> $<TARGET_FILE:mivora_${build}>
                     $<TARGET_FILE:mivora_check_outputs>)
    set_tests_properties(${build}_debug_executable PROPERTIES TIMEOUT 600)
  endif()
  if(EXISTS ${dir}/Mivora-pic OR TARGET mivora_${build}_pic)
    add_test(NAME ${build}_pic_refused
             COMMAND ${PROJECT_SOURCE_DIR}/tests/executables/refused.sh ${dir}/Mivora-pic "${CMAKE_CROSSCOMPILING_EMULATOR}"
                     $<TARGET_FILE:mivora_${build}_loader> "code built with -fPIC")
  endif()
  if(EXISTS ${dir}/Hostile OR TARGET mivora_${build}_hostile)
    add_test(NAME ${build}_hostile
             COMMAND ${PROJECT_SOURCE_DIR}/tests/executables/hostile.sh ${build} ${dir}/Hostile
                     "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader>
                     $<TARGET_FILE:mivora_check_outputs>)
    set_tests_properties(${build}_hostile PROPERTIES TIMEOUT 300)
  endif()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    # Files mutated at random from it, for as long as the differential run: no host crash.
    add_test(NAME ${build}_mutated_files
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/executables/mutated_files.py ${executable}
                     "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader>
                     $<TARGET_FILE:mivora_check_outputs> ${MIVORA_DIFFERENTIAL_SECONDS} ${CMAKE_BINARY_DIR}/findings)
    set_tests_properties(${build}_mutated_files PROPERTIES TIMEOUT 900)
    # The cases that once found a fault, each run again.
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/executables/mutated_findings.txt findings REGEX "^${build} ")
    foreach(finding IN LISTS findings)
      string(REGEX MATCH "^${build} ([0-9]+) ([0-9]+)" finding "${finding}")
      add_test(NAME ${build}_mutated_finding_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}
               COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/executables/mutated_files.py ${executable}
                       "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader>
                       $<TARGET_FILE:mivora_check_outputs> 60 ${CMAKE_BINARY_DIR}/findings ${CMAKE_MATCH_1}
                       ${CMAKE_MATCH_2})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/tests/executables/mutated_findings.txt)
    add_test(NAME ${build}_bad_executables
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/executables/bad_executables.py ${executable}
                     "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:mivora_${build}_loader>
                     $<TARGET_FILE:mivora_check_outputs>)
  endif()
endfunction()

# The platform compiler's build of the tool, as a user makes it, for the loader to run, where the
# build's compiler makes executables here (MIVORA_LINKS_<build>: MorphOS's only where it links).
function(mivora_executable_built_here build out)
  set(${out} "" PARENT_SCOPE)
  if(NOT MIVORA_CXX_${build} OR NOT MIVORA_LINKS_${build})
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/${build}-ppc)
  # The platform's own build makes that very file already, when this configuration has it: one rule a file.
  if(NOT TARGET mivora_${build}_ppc)
    mivora_platform_program(${build} ${PROJECT_SOURCE_DIR}/src/Mivora.cpp ${dir}/Mivora mivora_${build}_file)
  endif()
  set(${out} ${dir}/Mivora PARENT_SCOPE)
endfunction()

function(mivora_program_files)
  if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL powerpc)
    return()
  endif()
  # Each build whose bindings set has a loader for its platform's program files.
  foreach(build IN LISTS MIVORA_BUILDS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/platform/${build}/executable.cpp)
      continue()
    endif()
    add_executable(mivora_${build}_loader platform/${build}/executable.cpp)
    target_include_directories(mivora_${build}_loader PRIVATE ${MIVORA_SDK_${build}} platform/hosted)
    target_compile_definitions(mivora_${build}_loader PRIVATE ${MIVORA_FEATURE_DEFINES_${build}})
    target_compile_options(mivora_${build}_loader PRIVATE ${MIVORA_WARNINGS})
    target_link_libraries(mivora_${build}_loader PRIVATE mivora_${build}_platform mivora_x11_loaded)
    target_link_options(mivora_${build}_loader PRIVATE ${MIVORA_RUNTIME_LINK})
    set_target_properties(mivora_${build}_loader PROPERTIES OUTPUT_NAME loader
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${build})
    string(TOUPPER ${build} upper)
    set(executable "${MIVORA_${upper}_EXECUTABLE}")
    if(NOT executable)
      mivora_executable_built_here(${build} executable)
    endif()
    if(MIVORA_TESTS AND executable)
      mivora_executable_tests(${build} ${executable})
    elseif(MIVORA_TESTS)
      message(STATUS "${build}: no ${MIVORA_PLATFORM_COMPILER_${build}} that makes executables here and none given: the loader runs no real executable")
    endif()
  endforeach()
endfunction()
