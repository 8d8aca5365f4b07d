# The HTML editor on a large page under a display: opening ready to edit, saving, and a design-view Replace all.
if(TARGET editor_ui)
  pelvora_add_bench(bench_editor_htmledit SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_htmledit.cpp
                    LIBS editor_ui Qt6::Widgets)
endif()
