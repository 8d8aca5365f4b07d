# The whole-program benchmarks' helpers: the loopback novel site, the start-up floor (a bare window with a web
# view) and the stand-in for a window manager's focus. bench/whole_program.py drives them and the program.
add_executable(loopsite ${CMAKE_CURRENT_LIST_DIR}/loopsite.cpp)
find_package(Threads REQUIRED)
target_link_libraries(loopsite PRIVATE Threads::Threads)
if(TARGET Qt6::WebEngineWidgets)
  add_executable(trivialwindow ${CMAKE_CURRENT_LIST_DIR}/trivialwindow.cpp)
  target_link_libraries(trivialwindow PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
endif()
pkg_check_modules(XCB IMPORTED_TARGET xcb)
if(XCB_FOUND)
  add_executable(activatewindow ${CMAKE_CURRENT_LIST_DIR}/activatewindow.cpp)
  target_link_libraries(activatewindow PRIVATE PkgConfig::XCB)
endif()
