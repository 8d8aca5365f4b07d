# core_storage: database layer, schema upgrade, novel and chapter queries, settings, program context, file routines.
add_library(core_storage STATIC
  ${CORE_DIR}/platform/database.cpp
  ${CORE_DIR}/platform/recordset.cpp
  ${CORE_DIR}/platform/registry.cpp
  ${CORE_DIR}/platform/shell.cpp
  ${CORE_DIR}/platform/childprocess.cpp
  ${CORE_DIR}/dbaccess.cpp
  ${CORE_DIR}/schemaupgrade.cpp
  ${CORE_DIR}/novelqueries.cpp
  ${CORE_DIR}/inifile.cpp
  ${CORE_DIR}/settings.cpp
  ${CORE_DIR}/settingsstore.cpp
  ${CORE_DIR}/fileroutines.cpp
  ${CORE_DIR}/pagewordsearch.cpp
  ${CORE_DIR}/chapterfiles.cpp
  ${CORE_DIR}/pictureuse.cpp
  ${CORE_DIR}/pagewrites.cpp
  ${CORE_DIR}/jobjournal.cpp
  ${CORE_DIR}/startupsweep.cpp
  ${CORE_DIR}/stagedfile.h
  ${CORE_DIR}/programcontext.cpp
  ${CORE_DIR}/editedpages.cpp
  ${CORE_DIR}/pageclaim.h
  ${CORE_DIR}/storagestartup.cpp
  ${CORE_DIR}/libraryfile.cpp
  ${CORE_DIR}/ownschema.cpp
  ${CORE_DIR}/contentsfailures.cpp
  ${CORE_DIR}/contentsbehind.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/core/schemasql.inc
)
# The program's own schema, compiled in: a backup about to be restored is compared with it.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/core/schemasql.inc
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/model/schema.sql
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated/core/schemasql.inc -P ${CORE_DIR}/embedtext.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/model/schema.sql ${CORE_DIR}/embedtext.cmake VERBATIM)
target_include_directories(core_storage PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_include_directories(core_storage PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(core_storage PUBLIC core_text Qt6::Core PRIVATE PkgConfig::SQLITE3)
target_precompile_headers(core_storage PRIVATE <QString> <QVariant> <QStringList> <vector>)
