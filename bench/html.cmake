# HTML area: parsing a contents page and listing its links, and typesetting a chapter.
if(TARGET core_html)
  pelvora_add_bench(bench_html SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_routines.cpp LIBS core_html)
endif()
