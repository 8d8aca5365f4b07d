# Benchmarks of the text routines that run once per page or chapter on the window thread.
if(TARGET core_text)
  pelvora_add_bench(bench_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_routines.cpp LIBS core_text)
endif()
