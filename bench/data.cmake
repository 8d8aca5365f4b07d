# Data document benchmarks: loading and saving the largest rule-set and bookmark files a user keeps.
if(TARGET core_data)
  pelvora_add_bench(bench_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_documents.cpp LIBS core_data)
endif()
