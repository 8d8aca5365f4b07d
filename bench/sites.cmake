# Site search: cutting a large result page of one site into slots, with and without a result region.
if(TARGET sites)
  pelvora_add_bench(bench_sites SOURCES ${CMAKE_CURRENT_LIST_DIR}/sites_search.cpp LIBS sites)
endif()
