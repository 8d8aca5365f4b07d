# Chapter store benchmark: storing fetched chapters (cut, clean, typeset, file, row) from memory.
if(TARGET download)
  pelvora_add_bench(bench_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_store.cpp LIBS download)
endif()
