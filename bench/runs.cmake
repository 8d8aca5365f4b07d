# Download-run benchmarks: a whole update of a novel over parallel slots against a fixture site with latency.
if(TARGET chapters AND TARGET download AND TARGET pelvora_test_support)
  pelvora_add_bench(bench_runs SOURCES ${CMAKE_CURRENT_LIST_DIR}/runs_download.cpp
                    LIBS chapters download update pelvora_core pelvora_test_support)
  if(TARGET pelvora_model)
    add_dependencies(bench_runs pelvora_model)
  endif()
endif()
