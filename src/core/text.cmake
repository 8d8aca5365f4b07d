# core_text: owned by the text area (charsets, regex, addresses, entities, numerals/script).
add_library(core_text STATIC
  ${CORE_DIR}/platform/charset.cpp
  ${CORE_DIR}/platform/regex.cpp
  ${CORE_DIR}/paths.cpp
  ${CORE_DIR}/dialogfolders.cpp
  ${CORE_DIR}/stringroutines.cpp
  ${CORE_DIR}/charactercount.cpp
  ${CORE_DIR}/showntext.cpp
  ${CORE_DIR}/runaside.cpp
  ${CORE_DIR}/task.cpp
  ${CORE_DIR}/webroutines.cpp
  ${CORE_DIR}/charsetdecision.cpp
  ${CORE_DIR}/pagetitle.cpp
  ${CORE_DIR}/chinesescript.cpp
  ${CORE_DIR}/pagescript.cpp
)
target_include_directories(core_text PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(core_text PUBLIC Qt6::Core PRIVATE PkgConfig::PCRE2 PkgConfig::GUMBO)
target_compile_definitions(core_text PUBLIC PCRE2_CODE_UNIT_WIDTH=16)
# The build folder's shipped files and helper programs are named in this one file only, so that no other object's
# flags depend on where the tree is checked out and the compiler cache serves a build of the same sources in another
# folder.
set_source_files_properties(${CORE_DIR}/paths.cpp TARGET_DIRECTORY core_text PROPERTIES COMPILE_DEFINITIONS
  "PELVORA_SHARE_DIR=\"${PELVORA_SHARE_DIR}\";PELVORA_LIBEXEC_DIR=\"${PELVORA_LIBEXEC_DIR}\"")
target_precompile_headers(core_text PRIVATE <QString> <QByteArray> <QStringList> <vector> <string>)
