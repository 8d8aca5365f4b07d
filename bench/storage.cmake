# Storage benchmarks: chapter row inserts and loading one novel's chapter list.
if(TARGET core_library)
  pelvora_add_bench(bench_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_chapters.cpp LIBS core_library)
endif()
