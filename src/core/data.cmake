# core_data: the XML data documents and the record arrays loaded from them (rule sets, site table, bookmarks, page
# styles, reading-style schemes, music list).
add_library(core_data STATIC
  ${CORE_DIR}/platform/xmlnode.cpp
  ${CORE_DIR}/platform/xmldocument.cpp
  ${CORE_DIR}/messagewriter.cpp
  ${CORE_DIR}/messagexml.cpp
  ${CORE_DIR}/datafiles.cpp
  ${CORE_DIR}/datatablexml.cpp
  ${CORE_DIR}/sitesigns.cpp
  ${CORE_DIR}/siteremark.cpp
  ${CORE_DIR}/builtinsites.cpp
  ${CORE_DIR}/scrambletext.cpp
  ${CORE_DIR}/sitetable.cpp
  ${CORE_DIR}/bookmarks.cpp
  ${CORE_DIR}/bookmarkanchors.cpp
  ${CORE_DIR}/readingdata.cpp
  ${CORE_DIR}/novellistimport.cpp
)
target_include_directories(core_data PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(core_data PUBLIC core_storage core_text Qt6::Core PRIVATE PkgConfig::LIBXML2)
target_precompile_headers(core_data PRIVATE <QString> <QStringList> <QList> <QVariant>)
