# Chapter store benchmark: storing fetched chapters (cut, clean, typeset, file, row) from memory.
if(TARGET download)
  pelvora_add_bench(bench_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_store.cpp LIBS download)
endif()
# One large answer through the program's fetch against curl, both from bench/loopsite.
if(TARGET pelvora_core)
  pelvora_add_bench(bench_download_large SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_large.cpp LIBS pelvora_core)
  add_dependencies(bench_download_large loopsite)
endif()
