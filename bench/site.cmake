# The whole-program benchmarks' helpers: the loopback novel site, the start-up floor (a bare window with a web
# view), the floor of a navigation from a click (a bare window with a list of pages and a web view), the stand-in
# for a window manager's focus, the pinger that measures a window's freezes from outside and the watcher that sees
# from outside when a window shows something new. bench/whole_program.py drives them and the program.
add_executable(loopsite ${CMAKE_CURRENT_LIST_DIR}/loopsite.cpp)
# What the machine charges for memory touched for the first time: printed with the table, as the figures depend on it.
add_executable(firsttouch ${CMAKE_CURRENT_LIST_DIR}/firsttouch.cpp)
find_package(Threads REQUIRED)
target_link_libraries(loopsite PRIVATE Threads::Threads)
if(TARGET Qt6::WebEngineWidgets)
  add_executable(trivialwindow ${CMAKE_CURRENT_LIST_DIR}/trivialwindow.cpp)
  target_link_libraries(trivialwindow PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
  add_executable(barepane ${CMAKE_CURRENT_LIST_DIR}/barepane.cpp)
  target_link_libraries(barepane PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
endif()
pkg_check_modules(XCB IMPORTED_TARGET xcb)
if(XCB_FOUND)
  add_executable(activatewindow ${CMAKE_CURRENT_LIST_DIR}/activatewindow.cpp)
  target_link_libraries(activatewindow PRIVATE PkgConfig::XCB)
  add_executable(windowping ${CMAKE_CURRENT_LIST_DIR}/windowping.cpp)
  target_link_libraries(windowping PRIVATE PkgConfig::XCB)
  add_executable(windowshow ${CMAKE_CURRENT_LIST_DIR}/windowshow.cpp)
  target_link_libraries(windowshow PRIVATE PkgConfig::XCB)
endif()
# The window benchmarks (defined before this file) ping their window from outside and an idle bare window beside it.
foreach(b bench_mainwindow_select bench_mainwindow_accessible bench_editor_chaptertool bench_editor_picturetotext)
  foreach(helper windowping trivialwindow)
    if(TARGET ${b} AND TARGET ${helper})
      add_dependencies(${b} ${helper})
    endif()
  endforeach()
endforeach()
