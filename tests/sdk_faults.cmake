# SPDX-License-Identifier: MIT
# The tool's source must build unchanged with the platforms' own SDKs. Our headers declare what those
# declare, where they declare it, with the same types; so each way a source can fail there fails here:
# for each fault, a copy of the source with the fault put back must not compile, and the error must name
# the fault. A check whose original text is no longer in the source fails the configuration, so that it
# cannot pass by testing nothing.

set(MIVORA_TOOL_SOURCE ${PROJECT_SOURCE_DIR}/src/Mivora.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIVORA_TOOL_SOURCE})

# One compile of `file` as the tool of `build` is compiled, expected to fail with an error matching `regex`
# (or, with an empty regex, to succeed): against our headers, and with the platform's own compiler where
# it is present (`${build}_sdk_${name}_platform`), which must reject the fault too.
function(mivora_sdk_compile_test build name file regex)
  set(command ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -Wall -Wextra -Werror ${MIVORA_TOOL_FLAGS_${build}})
  foreach(dir ${PROJECT_SOURCE_DIR}/platform/${build}/libc ${MIVORA_SDK_${build}})
    list(APPEND command -I${dir})
  endforeach()
  add_test(NAME ${build}_sdk_${name} COMMAND ${command} ${file})
  set(tests ${build}_sdk_${name})
  if(MIVORA_PLATFORM_COMPILERS AND MIVORA_CXX_${build})
    add_test(NAME ${build}_sdk_${name}_platform
             COMMAND ${MIVORA_CXX_${build}} ${MIVORA_CXX_FLAGS_${build}} -fsyntax-only -Wall -Wextra -Werror ${file})
    list(APPEND tests ${build}_sdk_${name}_platform)
  endif()
  if(regex)
    set_tests_properties(${tests} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}")
  endif()
endfunction()

# The source with `original` (which must be there) replaced by `faulty`.
function(mivora_sdk_fault build name original faulty regex)
  file(READ ${MIVORA_TOOL_SOURCE} source)
  string(FIND "${source}" "${original}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sdk check ${name}: the source no longer holds: ${original}")
  endif()
  string(REPLACE "${original}" "${faulty}" mutated "${source}")
  set(file ${CMAKE_BINARY_DIR}/sdk-checks/${build}-${name}.cpp)
  file(WRITE ${file} "${mutated}")
  mivora_sdk_compile_test(${build} ${name} ${file} "${regex}")
endfunction()

# A small source of its own: what a header must not declare.
function(mivora_sdk_probe build name text regex)
  set(file ${CMAKE_BINARY_DIR}/sdk-checks/${build}-${name}.cpp)
  file(WRITE ${file} "${text}")
  mivora_sdk_compile_test(${build} ${name} ${file} "${regex}")
endfunction()

function(mivora_sdk_checks build)
  # The source as it is builds with the same command, so that a fault's error is the fault's own.
  mivora_sdk_compile_test(${build} as_is ${MIVORA_TOOL_SOURCE} "")

  # The argument array is LONG on both: AmigaOS 4 has no IPTR, and MorphOS's ReadArgs takes LONG *.
  mivora_sdk_fault(${build} iptr_slots "LONG rargs[ARG_COUNT]" "IPTR rargs[ARG_COUNT]" "error.*(IPTR|ReadArgs)")
  # IND_WRITEEVENT and IND_ADDEVENT are only in <devices/input.h>, which no proto/ header includes.
  mivora_sdk_fault(${build} no_devices_input "#include <devices/input.h>\n" ""
                   "error.*IND_(WRITE|ADD)EVENT")
  # Each further fault is one of an SDK with the feature it comes with (platform/<build>/features.cmake).
  if(MIVORA_CALLS_${build} STREQUAL interfaces)
    # <proto/intuition.h> declares IntuitionBase a plain Library unless __USE_BASETYPE__ comes first.
    mivora_sdk_fault(${build} intuition_base_type "#define __USE_BASETYPE__\n" "" "error.*IntuitionBase")
  else()
    # The exec tags are the interfaces SDK's.
    mivora_sdk_probe(${build} no_exec_tags "#include <exec/exectags.h>\n" "exectags.h")
  endif()
  if(MIVORA_ICON_SELECTION_${build})
    # The SDK's names for the two Workbench tags.
    mivora_sdk_fault(${build} lone_icons_tag "WBCTRLA_AllowLoneIcons" "WBCTRLA_ListFilelessIcons"
                     "error.*WBCTRLA_ListFilelessIcons")
    mivora_sdk_fault(${build} full_name_tag "WBSELA_GetFullName" "ICONSELECTA_FullPathNames"
                     "error.*ICONSELECTA_FullPathNames")
    # HOOKFUNC takes no declared parameters: a three-parameter entry needs its cast.
    mivora_sdk_fault(${build} hook_entry_cast "h_Entry = (HOOKFUNC)(void (*)(void))HookEntry;"
                     "h_Entry = HookEntry;" "error.*(HOOKFUNC|HookEntry)")
  endif()
  if(NOT MIVORA_ADD_EVENT_${build})
    mivora_sdk_probe(${build} no_add_event "#include <devices/input.h>\nint command = IND_ADDEVENT;\n"
                     "error.*IND_ADDEVENT")
  endif()
  if(MIVORA_C_LIBRARY_${build} STREQUAL ixemul)
    # ixemul, the compiler's default C library, refuses native calls unless the program says it mixes them.
    mivora_sdk_fault(${build} ixemul_mixing "#define __IXEMUL_EXEC_MIXING_ALLOWED\n" ""
                     "Mixing ixemul and native library calls is not supported")
  endif()
endfunction()
