# The pieces around the main window: headless ones (toolbar layouts, hand-off, boss key, tips, launchers) and
# their windows offscreen.
if(TARGET mainwindow_parts)
  pelvora_area_tests(test_mainwindow_parts ${CMAKE_CURRENT_LIST_DIR}/parts LIBS mainwindow_parts Qt6::Test)
endif()
if(TARGET mainwindow_chrome)
  pelvora_area_tests(test_mainwindow_chrome ${CMAKE_CURRENT_LIST_DIR}/chrome LIBS mainwindow_chrome Qt6::Test GUI)
  if(TARGET test_mainwindow_chrome)
    target_include_directories(test_mainwindow_chrome PRIVATE ${CMAKE_CURRENT_LIST_DIR}/parts)
  endif()
endif()
if(TARGET test_mainwindow_parts AND TARGET pelvora_model)
  add_dependencies(test_mainwindow_parts pelvora_model)
endif()
# One real later start of the program hands its address to a running first one.
if(TARGET test_mainwindow AND TARGET pelvora)
  pelvora_test_program(test_mainwindow PELVORA_BINARY pelvora)
endif()
