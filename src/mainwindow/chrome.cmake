# The pieces around the main window: the browser toolbar's catalogue and customisation, the main toolbar, the
# launchers, the boss key and the tips (headless: mainwindow_parts, which needs neither the window's
# state nor the download area); their windows in mainwindow_chrome.
add_library(mainwindow_parts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browsertoolbarcatalogue.cpp ${CMAKE_CURRENT_LIST_DIR}/browsertoolbarcatalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/toolbarcustomiser.cpp ${CMAKE_CURRENT_LIST_DIR}/toolbarcustomiser.h
  ${CMAKE_CURRENT_LIST_DIR}/maintoolbar.cpp ${CMAKE_CURRENT_LIST_DIR}/maintoolbar.h
  ${CMAKE_CURRENT_LIST_DIR}/launchers.cpp ${CMAKE_CURRENT_LIST_DIR}/launchers.h
  ${CMAKE_CURRENT_LIST_DIR}/makercontact.h
  ${CMAKE_CURRENT_LIST_DIR}/bosskey.cpp ${CMAKE_CURRENT_LIST_DIR}/bosskey.h
  ${CMAKE_CURRENT_LIST_DIR}/ctip.h
  ${CMAKE_CURRENT_LIST_DIR}/ctips.cpp ${CMAKE_CURRENT_LIST_DIR}/ctips.h
)
target_include_directories(mainwindow_parts PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(mainwindow_parts PUBLIC pelvora_core Qt6::Core)
target_link_libraries(mainwindow PUBLIC mainwindow_parts)

if(TARGET Qt6::Widgets AND TARGET core_widgets)
  file(GLOB MAINWINDOW_CHROME_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/chrome/*.cpp
       ${CMAKE_CURRENT_LIST_DIR}/chrome/*.h)
  if(MAINWINDOW_CHROME_SOURCES)
    add_library(mainwindow_chrome STATIC ${MAINWINDOW_CHROME_SOURCES})
    target_link_libraries(mainwindow_chrome PUBLIC mainwindow_parts core_widgets Qt6::Widgets)
    # The boss key's way back polls the X server's key map while the window is hidden.
    find_package(X11 QUIET)
    if(TARGET X11::X11)
      target_link_libraries(mainwindow_chrome PRIVATE X11::X11)
      target_compile_definitions(mainwindow_chrome PRIVATE PELVORA_HAVE_X11)
    endif()
    if(TARGET mainwindow_ui)
      target_link_libraries(mainwindow_ui PUBLIC mainwindow_chrome)
    endif()
  endif()
endif()
