# The main window over a large library: start-up to the tree and list, filling a long chapter list, the whole
# window to its first activation, and selecting novels of 50,000 and 200,000 chapters.
if(TARGET mainwindow)
  pelvora_add_bench(bench_mainwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_library.cpp LIBS app_start)
endif()
if(TARGET app)
  pelvora_add_bench(bench_mainwindow_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_window.cpp LIBS app)
  pelvora_add_bench(bench_mainwindow_select SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_select.cpp LIBS app)
endif()
foreach(b bench_mainwindow bench_mainwindow_window bench_mainwindow_select)
  if(TARGET ${b} AND TARGET pelvora_model)
    add_dependencies(${b} pelvora_model)
  endif()
endforeach()
# Selecting in a long chapter list with a screen reader's bridge on (keys and clicks as a user gives them).
find_package(Qt6 QUIET COMPONENTS Test)
if(TARGET app AND TARGET Qt6::Test)
  pelvora_add_bench(bench_mainwindow_accessible SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_accessible.cpp
                    LIBS app Qt6::Test)
  if(TARGET pelvora_model)
    add_dependencies(bench_mainwindow_accessible pelvora_model)
  endif()
endif()
