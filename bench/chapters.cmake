# Chapter list editing over a novel of 5,000 chapters: orderings, selections, moves up; a move of 20,000 chapters
# to another novel.
if(TARGET chapters)
  pelvora_add_bench(bench_chapters SOURCES ${CMAKE_CURRENT_LIST_DIR}/chapters_list.cpp LIBS chapters app_start)
  if(TARGET pelvora_model)
    add_dependencies(bench_chapters pelvora_model)
  endif()
endif()
