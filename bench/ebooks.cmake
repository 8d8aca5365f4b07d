# Compiled e-book benchmark: the e-book of a 3,000-chapter novel, our own work and the compiler apart.
if(TARGET ebooks)
  pelvora_add_bench(bench_ebooks SOURCES ${CMAKE_CURRENT_LIST_DIR}/ebooks_chm.cpp LIBS ebooks)
endif()
# Imports and the library overview: a 3,000-chapter e-book import, the overview of 500 novels.
if(TARGET ebooks AND TARGET mainwindow)
  pelvora_add_bench(bench_imports SOURCES ${CMAKE_CURRENT_LIST_DIR}/ebooks_imports.cpp LIBS ebooks app_start)
  if(TARGET pelvora_model)
    add_dependencies(bench_imports pelvora_model)
  endif()
endif()
# The e-book and the text export of a novel a script made, picked in the real window.
if(TARGET app)
  pelvora_add_bench(bench_ebooks_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/ebooks_window.cpp LIBS app)
  if(TARGET pelvora_model)
    add_dependencies(bench_ebooks_window pelvora_model)
  endif()
endif()
