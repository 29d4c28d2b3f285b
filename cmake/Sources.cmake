# The game's sources, in one place for the game's build (CMakeLists.txt) and
# the fuzz build (fuzz/CMakeLists.txt), so the two cannot drift apart.
#
# tg_game_sources(ROOT) sets, as paths relative to ROOT:
#   TG_PLATFORM_CORE_SOURCES      platform/*.cpp
#   TG_PLATFORM_HEADLESS_SOURCES  platform/headless/*.cpp
#   TG_PLATFORM_SDL_SOURCES       platform/sdl/*.cpp
#   TG_SOURCES_<layer>            each of the game's libraries (TG_GAME_LAYERS)
#   TG_GAME_SOURCES               all of the game's libraries together
#   TG_GAME_HEADERS               the headers of the game's folders
#   TG_MAIN_SOURCE                the executable's main()
#
# App is the one class whose members every scene's files define (the data
# readers, the battle, the scenes), so a source in those folders that
# includes app/App.h belongs to the app library; every other source belongs
# to its folder's library (and cannot see app/).

# The game's libraries, lowest first, each with the ones it links: only
# downward, and each sees only the folders of these.
set(TG_GAME_LAYERS engine data script battle scenes app)
set(TG_LAYER_LINKS_engine)
set(TG_LAYER_LINKS_data)
set(TG_LAYER_LINKS_script engine data)
set(TG_LAYER_LINKS_battle engine data)
set(TG_LAYER_LINKS_scenes engine data)
set(TG_LAYER_LINKS_app engine data script battle scenes)
# The folders whose sources may define App's members.
set(TG_HUB_FOLDERS data battle scenes)

# What the platform layer's core links, all of it private to the platform:
# no game source sees these libraries' headers.
set(TG_PLATFORM_CORE_LIBRARIES PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG
  PkgConfig::STB PkgConfig::PNG PkgConfig::JPEG)

function(tg_game_sources root)
  file(GLOB core CONFIGURE_DEPENDS RELATIVE ${root} ${root}/platform/*.cpp)
  file(GLOB headless CONFIGURE_DEPENDS RELATIVE ${root} ${root}/platform/headless/*.cpp)
  file(GLOB sdl CONFIGURE_DEPENDS RELATIVE ${root} ${root}/platform/sdl/*.cpp)
  set(TG_PLATFORM_CORE_SOURCES ${core} PARENT_SCOPE)
  set(TG_PLATFORM_HEADLESS_SOURCES ${headless} PARENT_SCOPE)
  set(TG_PLATFORM_SDL_SOURCES ${sdl} PARENT_SCOPE)
  set(TG_MAIN_SOURCE app/main.cpp PARENT_SCOPE)

  set(all)
  set(headers)
  set(hub)
  foreach(layer ${TG_GAME_LAYERS})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${layer}/*.cpp)
    file(GLOB_RECURSE h CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${layer}/*.h)
    list(APPEND headers ${h})
    list(REMOVE_ITEM files app/main.cpp)
    set(own)
    foreach(f ${files})
      set(app_include)
      if(layer IN_LIST TG_HUB_FOLDERS)
        # Read again whenever the file changes, so a source that starts or
        # stops including app/App.h moves library at the next build.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${root}/${f})
        file(STRINGS ${root}/${f} app_include REGEX "^#include \"app/App\\.h\"")
      endif()
      if(app_include OR layer STREQUAL "app")
        list(APPEND hub ${f})
      else()
        list(APPEND own ${f})
      endif()
    endforeach()
    if(NOT layer STREQUAL "app")
      set(TG_SOURCES_${layer} ${own} PARENT_SCOPE)
    endif()
    list(APPEND all ${files})
  endforeach()
  set(TG_SOURCES_app ${hub} PARENT_SCOPE)
  set(TG_GAME_SOURCES ${all} PARENT_SCOPE)
  set(TG_GAME_HEADERS ${headers} PARENT_SCOPE)
endfunction()
