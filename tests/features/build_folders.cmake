# SPDX-License-Identifier: MIT
# A build folder missing any of what every build states stops the configuration with a line naming the
# folder and what is missing or wrong: each case is a copy of the MorphOS folder with one fault made, in
# a platform folder of its own beside the machine's and the shared headers' (which are not builds).

# mivora_build_folder_case(NAME REGEX EDIT...): EDIT is `drop FILE`, `empty FILE` (comments only), or
# `set FEATURE VALUE` (the feature's line replaced, or taken out with VALUE `-`).
function(mivora_build_folder_case name regex)
  set(platform ${CMAKE_BINARY_DIR}/build-folder-checks/${name})
  set(folder ${platform}/skeleton)
  file(REMOVE_RECURSE ${platform})
  file(MAKE_DIRECTORY ${platform}/hosted ${platform}/include)
  file(COPY ${PROJECT_SOURCE_DIR}/platform/morphos/ DESTINATION ${folder})
  set(edits ${ARGN})
  while(edits)
    list(POP_FRONT edits verb file)
    if(verb STREQUAL drop)
      file(REMOVE_RECURSE ${folder}/${file})
    elseif(verb STREQUAL empty)
      file(WRITE ${folder}/${file} "// SPDX-License-Identifier: MIT\n/* nothing yet */\n\n")
    elseif(verb STREQUAL set)
      list(POP_FRONT edits value)
      file(READ ${folder}/features.cmake text)
      if(value STREQUAL "-")
        set(line "")
      else()
        set(line "set(FEATURE_${file} ${value})")
      endif()
      string(REGEX REPLACE "set\\(FEATURE_${file}[ \n][^)]*\\)" "${line}" edited "${text}")
      if(edited STREQUAL text AND NOT value STREQUAL "-")
        set(edited "${text}\n${line}\n")
      endif()
      file(WRITE ${folder}/features.cmake "${edited}")
    else()
      message(FATAL_ERROR "build folder case ${name}: no edit ${verb}")
    endif()
  endwhile()
  add_test(NAME build_folder_${name}
           COMMAND ${CMAKE_COMMAND} -DMIVORA_PLATFORM_DIR=${platform} -P
                   ${PROJECT_SOURCE_DIR}/tests/features/read_features.cmake)
  set_tests_properties(build_folder_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}")
endfunction()

mivora_build_folder_case(sound "builds: skeleton\n.*skeleton: every feature said and every file there")
mivora_build_folder_case(no_features "platform/skeleton: has no features.cmake" drop features.cmake)
mivora_build_folder_case(feature_unsaid "platform/skeleton: features.cmake does not say FEATURE_ADD_EVENT"
                         set ADD_EVENT -)
mivora_build_folder_case(calls_misspelt
                         "FEATURE_CALLS \"library_bases\", which is none of interfaces, bases"
                         set CALLS library_bases)
mivora_build_folder_case(yes_or_no "FEATURE_ICON_SELECTION \"yes\", which is neither 1 nor 0"
                         set ICON_SELECTION yes)
mivora_build_folder_case(yes_or_no_two_digits "FEATURE_ICON_SELECTION \"10\", which is neither 1 nor 0"
                         set ICON_SELECTION 10)
mivora_build_folder_case(not_a_number "FEATURE_LIBRARY_VERSION \"v36\", which is not a number"
                         set LIBRARY_VERSION v36)
mivora_build_folder_case(not_a_number_after_its_digits "FEATURE_LIBRARY_VERSION \"36v\", which is not a number"
                         set LIBRARY_VERSION 36v)
mivora_build_folder_case(no_predefines "FEATURE_PREDEFINES leaves out its FEATURE_PLATFORM_DEFINE, __MORPHOS__"
                         set PREDEFINES "__amigaos__ AMIGA")
mivora_build_folder_case(predefine_not_a_name "FEATURE_PREDEFINES \"__MORPHOS__=1\", which is not a macro's name"
                         set PREDEFINES "__MORPHOS__=1")
mivora_build_folder_case(no_compiler "features.cmake says FEATURE_PLATFORM_COMPILER empty"
                         set PLATFORM_COMPILER "\"\"")
mivora_build_folder_case(bindings_empty "platform/skeleton: bindings.cpp holds no code" empty bindings.cpp)
mivora_build_folder_case(no_startup "platform/skeleton: has no startup.cpp" drop startup.cpp)
mivora_build_folder_case(no_libc "platform/skeleton: has no libc/" drop libc)
mivora_build_folder_case(no_proto_header "platform/skeleton: has no include/proto/exec.h" drop include/proto/exec.h)
mivora_build_folder_case(interfaces_without_headers "platform/skeleton: has no include/interfaces/exec.h"
                         set CALLS interfaces)
