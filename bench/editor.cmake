# The HTML editor on a large page under a display: opening ready to edit, saving, and a design-view Replace all.
if(TARGET editor_ui)
  pelvora_add_bench(bench_editor_htmledit SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_htmledit.cpp
                    LIBS editor_ui Qt6::Widgets)
endif()
# The chapter find-and-replace tool: its find and replace against grep and sed, and a run in the real window over a
# long novel.
if(TARGET app)
  pelvora_add_bench(bench_editor_chaptertool SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_chaptertool.cpp LIBS app)
  if(TARGET pelvora_model)
    add_dependencies(bench_editor_chaptertool pelvora_model)
  endif()
endif()
# 图片→文字 in the real window on a chapter showing pictures of printed Chinese: the window's freezes meanwhile.
if(TARGET app)
  pelvora_add_bench(bench_editor_picturetotext SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_picturetotext.cpp LIBS app)
  if(TARGET pelvora_model)
    add_dependencies(bench_editor_picturetotext pelvora_model)
  endif()
endif()
