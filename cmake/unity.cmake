# Unity builds: each target's sources are compiled in batches, one translation unit a batch, so that Qt's, the
# standard library's and GoogleTest's headers are parsed once a batch instead of once a file (on a cold compiler
# cache that is most of a build's CPU). CMake's own unity sources include every file by its absolute path, which
# would make each clone's objects differ (the path is hashed with the source and lands in __FILE__); these include
# the files by their path relative to the batch file, which is the same in every clone, so the compiler cache serves
# a fresh clone's build as before.
#
# A file stays a translation unit of its own when it has compile settings of its own, when it declares a QObject
# class (moc must see it), when it is set SKIP_UNITY_BUILD_INCLUSION or listed below, or when it appears in two
# targets of one folder (they would share its source properties).
option(PELVORA_UNITY "Compile each target's sources in batches (unity build)" ON)
# Sixteen: a test program's batch spends most of its time on the headers (a batch of 3 test files took 12 s, one of
# 11 took 21 s where two of 8 and 3 took 31 s).
set(PELVORA_UNITY_BATCH 16 CACHE STRING "Sources per batch of the unity build")
# Files kept out of the batches (paths from the top of the tree): each has a file-local name (a helper or constant of
# its anonymous namespace, a macro) that another file of its batch defines too.
set(PELVORA_UNITY_ALONE
  src/chapters/chapterdeleter.cpp
  src/core/html/htmlelement.cpp
  src/core/html/htmltree.cpp
  src/core/html/markupedit.cpp
  src/core/html/markuptext.cpp
  src/core/html/simplepage.cpp
  src/core/storage/recordset.cpp
  src/download/chapterpictures.cpp
  src/download/storedchaptertext.cpp
  src/ebooks/novelchm.cpp
  src/ebooks/textbookmaker.cpp
  src/ebooks/totalview.cpp
  src/ebooks/ui/frmbookcasebatchadd.cpp
  src/ebooks/ui/frmgetdownnovel.cpp
  src/library/ui/frmneeddelurl.cpp
  src/mainwindow/bookwindow.cpp
  src/mainwindow/chapterrows.cpp
  src/mainwindow/menulayout.cpp
  src/reading/readingstyle.cpp
  src/reading/ui/frmvbwebview.cpp
  src/sites/searchrulelearner.cpp
  src/update/novelupdater.cpp
  src/update/plainanchorreader.cpp
  tests/chapters/window/concurrentpages_test.cpp
  tests/chapters/window/splitchapters_test.cpp
  tests/core/html/htmlcleanup_test.cpp
  tests/core/text/regex_test.cpp
  tests/core/text/stringroutines_test.cpp
  tests/core/text/webroutines_test.cpp
  tests/download/chapterpictures_test.cpp
  tests/editor/editcarrier_test.cpp
  tests/editor/htmleditlogic_test.cpp
  tests/editor/ui/frmhtmledit_test.cpp
  tests/mainwindow/ui/keyboard_test.cpp
)

function(pelvora_unity_collect dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    pelvora_unity_collect(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The absolute paths of target's own C++ sources.
function(pelvora_unity_sources target out)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(result)
  foreach(src ${srcs})
    if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${srcdir})
    list(APPEND result ${abs})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(pelvora_unity_apply)
  if(NOT PELVORA_UNITY)
    return()
  endif()
  pelvora_unity_collect(${CMAKE_SOURCE_DIR} targets)
  # A file two targets of one folder compile shares its source properties between them: it stays alone.
  set(seen)
  set(shared)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(tdir ${t} SOURCE_DIR)
    pelvora_unity_sources(${t} srcs)
    foreach(s ${srcs})
      if("${tdir}|${s}" IN_LIST seen)
        list(APPEND shared "${tdir}|${s}")
      else()
        list(APPEND seen "${tdir}|${s}")
      endif()
    endforeach()
  endforeach()

  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(tdir ${t} SOURCE_DIR)
    get_target_property(bdir ${t} BINARY_DIR)
    pelvora_unity_sources(${t} srcs)
    set(batchable)
    foreach(s ${srcs})
      if("${tdir}|${s}" IN_LIST shared)
        continue()
      endif()
      set(alone FALSE)
      file(RELATIVE_PATH fromtop ${CMAKE_SOURCE_DIR} ${s})
      if(fromtop IN_LIST PELVORA_UNITY_ALONE)
        set(alone TRUE)
      endif()
      foreach(prop SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                   GENERATED HEADER_FILE_ONLY)
        get_source_file_property(v ${s} TARGET_DIRECTORY ${t} ${prop})
        if(v)
          set(alone TRUE)
        endif()
      endforeach()
      if(NOT alone)
        file(STRINGS ${s} qobject REGEX "Q_OBJECT|Q_GADGET|\\.moc\"")
        if(qobject)
          set(alone TRUE)
        endif()
      endif()
      if(NOT alone)
        list(APPEND batchable ${s})
      endif()
    endforeach()
    list(LENGTH batchable n)
    if(n LESS 2)
      continue()
    endif()
    get_target_property(all ${t} SOURCES)
    set(kept)
    foreach(src ${all})
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${tdir})
      if(src MATCHES "\\$<" OR NOT abs IN_LIST batchable)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(udir ${bdir}/unity/${t})
    # The meta-object code moc writes for the target's headers joins its last batch instead of being a translation
    # unit of its own that parses Qt's headers once more. The file is written by the target's moc step, which every
    # compile of the target waits for; it is included by its path relative to the batch, the same in every clone.
    set(mocs)
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      get_target_property(autogen ${t} AUTOGEN_BUILD_DIR)
      if(NOT autogen)
        set(autogen ${bdir}/${t}_autogen)
      endif()
      set(mocs ${autogen}/mocs_compilation.cpp)
      set_source_files_properties(${mocs} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
      file(RELATIVE_PATH mocs ${udir} ${mocs})
    endif()
    set(batch 0)
    set(i 0)
    # GCC warns of a class that uses an anonymous namespace when it is defined in an included file, taking that
    # file for a header; in a batch every included file is a source file of its own, where such a class is sound.
    set(head "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif\n")
    set(content "${head}")
    set(units)
    foreach(s ${batchable})
      file(RELATIVE_PATH rel ${udir} ${s})
      string(APPEND content "#include \"${rel}\"\n")
      math(EXPR i "${i} + 1")
      math(EXPR left "${n} - ${i}")
      math(EXPR inbatch "${i} % ${PELVORA_UNITY_BATCH}")
      if(left EQUAL 0 AND mocs)
        string(APPEND content "#include \"${mocs}\"\n")
      endif()
      if(inbatch EQUAL 0 OR left EQUAL 0)
        file(CONFIGURE OUTPUT ${udir}/unity_${batch}.cpp CONTENT "${content}")
        list(APPEND units ${udir}/unity_${batch}.cpp)
        math(EXPR batch "${batch} + 1")
        set(content "${head}")
      endif()
    endforeach()
    set_property(TARGET ${t} PROPERTY SOURCES ${kept} ${units})
  endforeach()
endfunction()
