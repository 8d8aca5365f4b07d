# core_data: the XML data documents and the record arrays loaded from them (rule sets, site table, bookmarks, page
# styles, reading-style schemes, music list).
add_library(core_data STATIC
  ${CORE_DIR}/platform/xmlnode.cpp
  ${CORE_DIR}/platform/xmldocument.cpp
  ${CORE_DIR}/messagewriter.cpp
  ${CORE_DIR}/messagexml.cpp
)
target_include_directories(core_data PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(core_data PUBLIC core_text Qt6::Core PRIVATE PkgConfig::LIBXML2)
