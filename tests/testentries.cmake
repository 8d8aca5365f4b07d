# Turns a GoogleTest program into CTest entries, at test time (the program lists its cases as it is now built).
#
# By default every suite of a program is one entry, "Suite.* [program]", that runs all its cases in one process: a
# widget test program starts its web engine once for the suite rather than once a case. A case that must have a
# process of its own (it changes what the whole process shares, signals or kills, or starts the whole program) says so
# where it is written (PELVORA_OWN_PROCESS, tests/support/testprocess.h) and gets an entry of its own, "Suite.Case".
# Either way ctest -R '^Suite\.' still picks a suite. Each case keeps its own time limit:
# the program ends a case that overruns it (PELVORA_TEST_CASE_TIMEOUT), and the entry's limit is the sum of its cases'.
#
# PELVORA_TEST_EACH=1 in ctest's environment gives every case an entry and a process of its own, under its plain
# name (Suite.Case), to tell whether a failure rests on what an earlier case of its suite left.
#
# Included by the CTest file of the folder (pelvora_register_cases, tests/CMakeLists.txt); the arguments come from
# there:
#   PELVORA_ENTRIES_EXE       the test program
#   PELVORA_ENTRIES_NAME      the program's name, the first part of each batch entry's name
#   PELVORA_ENTRIES_PREFIX    put before every name (a second registration of the same program)
#   PELVORA_ENTRIES_DIR       the working folder
#   PELVORA_ENTRIES_TIMEOUT   the limit of one case, in seconds
#   PELVORA_ENTRIES_COST      the weight of one case for ctest's order (larger entries start first)
#   PELVORA_ENTRIES_PROPS     further test properties, as CMake text
#   PELVORA_ENTRIES_FILE      the file of entries to write (a suffix names the kind)
#   PELVORA_ENTRIES_INCLUDER  the file that set these (the entries are written anew when it changes)

# ctest reads this file with no project around it, so the policies it needs are named here.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

function(pelvora_entries_glob_to_regex pattern out)
  # A GoogleTest filter pattern: * any text, ? one character.
  string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" re "${pattern}")
  string(REPLACE "*" ".*" re "${re}")
  string(REPLACE "?" "." re "${re}")
  set(${out} "^${re}$" PARENT_SCOPE)
endfunction()

function(pelvora_entries_write)
  set(exe "${PELVORA_ENTRIES_EXE}")
  # What the programs say on the side as they start (Qt's notes) is shown only when a listing fails.
  execute_process(COMMAND "${exe}" --gtest_list_tests WORKING_DIRECTORY "${PELVORA_ENTRIES_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE listing ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${exe} failed (${status}):\n${listing}${said}")
  endif()
  execute_process(COMMAND "${exe}" --pelvora_list_own_process WORKING_DIRECTORY "${PELVORA_ENTRIES_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE own_listing ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${exe} that need a process of their own failed (${status}):\n"
                        "${own_listing}${said}")
  endif()
  set(own_regexes)
  string(REPLACE "\n" ";" own_lines "${own_listing}")
  foreach(pattern IN LISTS own_lines)
    string(STRIP "${pattern}" pattern)
    if(pattern STREQUAL "")
      continue()
    endif()
    pelvora_entries_glob_to_regex("${pattern}" re)
    list(APPEND own_regexes "${re}")
  endforeach()

  # Square brackets and semicolons never reach CMake's lists: they are kept out of the listing first.
  string(REPLACE "[" "<" listing "${listing}")
  string(REPLACE "]" ">" listing "${listing}")
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "gtest_main\\.cc")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      continue()
    endif()
    string(STRIP "${line}" case)
    set(pretty "${case}")
    if(case MATCHES "#")
      string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty "${case}")
    endif()
    string(REGEX REPLACE " +#.*" "" case "${case}")
    if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
      continue()
    endif()
    set(full "${suite}.${case}")
    set(own FALSE)
    foreach(re IN LISTS own_regexes)
      if(full MATCHES "${re}")
        set(own TRUE)
      endif()
    endforeach()
    string(MAKE_C_IDENTIFIER "${suite}" key)
    if(NOT DEFINED cases_${key})
      list(APPEND suites "${suite}")
      set(cases_${key})
      set(pretty_${key})
      set(own_${key})
    endif()
    list(APPEND cases_${key} "${full}")
    list(APPEND pretty_${key} "${suite}.${pretty}")
    if(own)
      list(APPEND own_${key} "${full}")
    endif()
  endforeach()

  set(props "${PELVORA_ENTRIES_PROPS}")
  set(timeout "${PELVORA_ENTRIES_TIMEOUT}")
  set(prefix "${PELVORA_ENTRIES_PREFIX}")
  set(batched "")
  set(each "")
  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(LENGTH cases_${key} count)
    math(EXPR last "${count} - 1")
    set(shared)
    foreach(i RANGE ${last})
      list(GET cases_${key} ${i} full)
      list(GET pretty_${key} ${i} pretty)
      set(name "${prefix}${pretty}")
      string(APPEND each "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${full}]==])\n"
                         "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${PELVORA_ENTRIES_DIR}]==] "
                         "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] TIMEOUT ${timeout} "
                         "COST ${PELVORA_ENTRIES_COST} ${props})\n")
      if(full IN_LIST own_${key})
        set(name "${prefix}${pretty}")
        string(APPEND batched "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${full}]==])\n"
                              "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
                              "[==[${PELVORA_ENTRIES_DIR}]==] SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] "
                              "TIMEOUT ${timeout} COST ${PELVORA_ENTRIES_COST} ${props})\n")
      else()
        list(APPEND shared "${full}")
      endif()
    endforeach()
    list(LENGTH shared n)
    if(n EQUAL 0)
      continue()
    endif()
    # The suite's cases that share a process: the whole suite, less those that have one of their own.
    set(filter "${suite}.*")
    if(own_${key})
      string(REPLACE ";" ":" minus "${own_${key}}")
      set(filter "${filter}-${minus}")
    endif()
    math(EXPR limit "${timeout} * ${n}")
    math(EXPR cost "${PELVORA_ENTRIES_COST} * ${n}")
    set(name "${prefix}${suite}.* [${PELVORA_ENTRIES_NAME}]")
    string(APPEND batched "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${filter}]==])\n"
                          "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
                          "[==[${PELVORA_ENTRIES_DIR}]==] TIMEOUT ${limit} COST ${cost} ${props})\n")
  endforeach()
  file(WRITE "${PELVORA_ENTRIES_FILE}.batched" "${batched}")
  file(WRITE "${PELVORA_ENTRIES_FILE}.each" "${each}")
endfunction()

if(NOT EXISTS "${PELVORA_ENTRIES_EXE}")
  add_test("${PELVORA_ENTRIES_PREFIX}${PELVORA_ENTRIES_NAME}_NOT_BUILT" "${PELVORA_ENTRIES_NAME}_NOT_BUILT")
else()
  if(NOT EXISTS "${PELVORA_ENTRIES_FILE}.batched" OR
     NOT "${PELVORA_ENTRIES_FILE}.batched" IS_NEWER_THAN "${PELVORA_ENTRIES_EXE}" OR
     NOT "${PELVORA_ENTRIES_FILE}.batched" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
     NOT "${PELVORA_ENTRIES_FILE}.batched" IS_NEWER_THAN "${PELVORA_ENTRIES_INCLUDER}")
    pelvora_entries_write()
  endif()
  if("$ENV{PELVORA_TEST_EACH}" STREQUAL "1")
    include("${PELVORA_ENTRIES_FILE}.each")
  else()
    include("${PELVORA_ENTRIES_FILE}.batched")
  endif()
endif()
cmake_policy(POP)
