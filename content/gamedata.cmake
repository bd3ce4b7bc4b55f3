# Game data: the simulation sections of res/zibsdata.bin, compiled from content/game/
# together with the symbol table that the game is built with (the two must match, so
# both come from one run of contentc).
set(ZIBS_GAMEDATA_SOURCES
  skills careers dreams goals needs buffs traits relationships persons topics actions events quests)
list(TRANSFORM ZIBS_GAMEDATA_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/game/)
list(TRANSFORM ZIBS_GAMEDATA_SOURCES APPEND .json)

set(ZIBS_GAMEDATA_FILE ${ZIBS_BUNDLE_DIR}/res/zibsdata.bin)
set(ZIBS_GAMEDATA_SYMBOLS ${PROJECT_BINARY_DIR}/generated/game/life/GameDataSymbols.cpp)
set(ZIBS_GAMEDATA_TEXTS ${PROJECT_BINARY_DIR}/generated/game/life/gamedata_texts.json)
set(ZIBS_GAMEDATA_FILE ${ZIBS_GAMEDATA_FILE} PARENT_SCOPE)

add_custom_command(
  OUTPUT ${ZIBS_GAMEDATA_FILE} ${ZIBS_GAMEDATA_SYMBOLS} ${ZIBS_GAMEDATA_TEXTS}
  COMMAND contentc gamedata
    --sources ${CMAKE_CURRENT_SOURCE_DIR}/game
    --out ${ZIBS_GAMEDATA_FILE}
    --symbols ${ZIBS_GAMEDATA_SYMBOLS}
    --texts ${ZIBS_GAMEDATA_TEXTS}
  DEPENDS contentc ${ZIBS_GAMEDATA_SOURCES}
  COMMENT "Sample bundle: game data (zibsdata.bin and its symbol table)")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_GAMEDATA_FILE})

# Every target that compiles the symbol table waits for this one.
add_custom_target(gamedata_generated DEPENDS ${ZIBS_GAMEDATA_FILE} ${ZIBS_GAMEDATA_SYMBOLS})
foreach(t zibs_game_life gamedatadump)
  if(TARGET ${t})
    target_sources(${t} PRIVATE ${ZIBS_GAMEDATA_SYMBOLS})
    add_dependencies(${t} gamedata_generated)
  endif()
endforeach()
