# Helpers for building the demo campaign into ${TG_GAMEDATA_DIR}.
#
# Each content tool under tools/ registers the files it produces with
# tg_content_outputs(); tg_finish_content() then makes the `game_data` target
# (part of ALL) depend on every one of them, so `cmake --build` always leaves a
# complete GameData/ beside the executable.

set(TG_GAMEDATA_DIR ${CMAKE_BINARY_DIR}/GameData)

# The files are built by a target in the caller's folder: a Makefile build
# knows a custom command's rule only in the folder that defined it.
function(tg_content_outputs)
  # Not "n": if() reads a bare N as the constant false.
  get_property(count GLOBAL PROPERTY TG_CONTENT_TARGET_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY TG_CONTENT_TARGET_COUNT ${count})
  add_custom_target(tg_content_${count} DEPENDS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TG_CONTENT_TARGETS tg_content_${count})
  set_property(GLOBAL APPEND PROPERTY TG_CONTENT_OUTPUTS ${ARGN})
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
