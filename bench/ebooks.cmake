# Compiled e-book benchmark: the e-book of a 3,000-chapter novel, our own work and the compiler apart.
if(TARGET ebooks)
  pelvora_add_bench(bench_ebooks SOURCES ${CMAKE_CURRENT_LIST_DIR}/ebooks_chm.cpp LIBS ebooks)
endif()
