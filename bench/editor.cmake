# The HTML editor on a large page under a display: opening ready to edit, saving, and a design-view Replace all.
if(TARGET editor_ui)
  pelvora_add_bench(bench_editor_htmledit SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_htmledit.cpp
                    LIBS editor_ui Qt6::Widgets)
endif()
# The chapter tool in the real window: its find and replace against grep and sed and a run over a long novel
# (chaptertool), and 图片→文字 on a chapter showing pictures of printed Chinese, with the window's freezes meanwhile
# (picturetotext). Both read the shipped page templates.
if(TARGET app)
  foreach(name chaptertool picturetotext)
    pelvora_add_bench(bench_editor_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_${name}.cpp LIBS app)
    if(TARGET pelvora_model)
      add_dependencies(bench_editor_${name} pelvora_model)
    endif()
  endforeach()
endif()
