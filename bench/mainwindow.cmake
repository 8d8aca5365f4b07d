# The main window over a large library: start-up to the tree and list, and filling a long chapter list.
if(TARGET mainwindow)
  pelvora_add_bench(bench_mainwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_library.cpp LIBS mainwindow)
  if(TARGET pelvora_model)
    add_dependencies(bench_mainwindow pelvora_model)
  endif()
endif()
