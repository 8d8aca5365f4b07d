# core_commands: the window's command declarations, which every subsystem's join fills and the window builds from.
add_library(core_commands STATIC
  ${CORE_DIR}/commands/commandset.cpp ${CORE_DIR}/commands/commandset.h
)
target_include_directories(core_commands PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(core_commands PUBLIC Qt6::Core)
