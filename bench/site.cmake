# The whole-program benchmarks' helpers: the loopback novel site and the start-up floor (a bare window with a web
# view). bench/window_runs.py drives them and the program.
add_executable(loopsite ${CMAKE_CURRENT_LIST_DIR}/loopsite.cpp)
find_package(Threads REQUIRED)
target_link_libraries(loopsite PRIVATE Threads::Threads)
if(TARGET Qt6::WebEngineWidgets)
  add_executable(trivialwindow ${CMAKE_CURRENT_LIST_DIR}/trivialwindow.cpp)
  target_link_libraries(trivialwindow PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
endif()
