# Update engine: bytes of a contents page to its list of new chapters.
if(TARGET update)
  pelvora_add_bench(bench_update SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/update_newchapters.cpp LIBS update pelvora_core)
endif()
