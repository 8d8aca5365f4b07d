# core_html: the HTML document (gumbo) and the clean-up routines for HTML and chapter text.
add_library(core_html STATIC
  ${CORE_DIR}/platform/htmltree.cpp
  ${CORE_DIR}/platform/htmlelement.cpp
  ${CORE_DIR}/platform/htmldocument.cpp
  ${CORE_DIR}/platform/simplepage.cpp
  ${CORE_DIR}/htmlcleanup.cpp
  ${CORE_DIR}/activecontent.cpp
  ${CORE_DIR}/chaptermarkup.cpp
)
target_include_directories(core_html PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(core_html PUBLIC core_text Qt6::Core PRIVATE PkgConfig::GUMBO)
