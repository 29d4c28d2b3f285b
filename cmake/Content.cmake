# Helpers for building the demo campaign into ${TG_GAMEDATA_DIR}.
#
# Each content tool under tools/ registers the files it produces with
# tg_content_outputs(); tg_finish_content() then makes the `game_data` target
# (part of ALL) depend on every one of them, so `cmake --build` always leaves a
# complete GameData/ beside the executable.

set(TG_GAMEDATA_DIR ${CMAKE_BINARY_DIR}/GameData)

# A custom command's outputs can only be depended on from its own folder, so
# each call makes a small target there that `game_data` then depends on.
function(tg_content_outputs)
  string(MD5 id "${CMAKE_CURRENT_SOURCE_DIR};${ARGN}")
  string(SUBSTRING ${id} 0 12 id)
  add_custom_target(content_${id} DEPENDS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TG_CONTENT_TARGETS content_${id})
endfunction()

# Copies one source file of content/ to a path under GameData/.
function(tg_copy_content source dest_rel)
  set(out ${TG_GAMEDATA_DIR}/${dest_rel})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    DEPENDS ${source}
    COMMENT "Content: ${dest_rel}" VERBATIM)
  tg_content_outputs(${out})
endfunction()

function(tg_finish_content)
  get_property(targets GLOBAL PROPERTY TG_CONTENT_TARGETS)
  add_custom_target(game_data ALL)
  if(targets)
    add_dependencies(game_data ${targets})
  endif()
endfunction()
