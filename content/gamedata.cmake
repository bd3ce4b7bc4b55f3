# Game data: res/zibsdata.bin (the simulation sections, then the world's catalogue and
# houses), compiled from content/game/ together with the symbol table that the game is
# built with (the two must match, so both come from one run of contentc).
set(ZIBS_GAMEDATA_SOURCES
  skills careers dreams goals needs buffs traits relationships persons topics actions events quests
  world houses)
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

# The symbol table is a library of its own: the simulation, the town and the tools that
# read the game data link it (and wait for it to be generated).
add_custom_target(gamedata_generated DEPENDS ${ZIBS_GAMEDATA_FILE} ${ZIBS_GAMEDATA_SYMBOLS})
zibs_gamedata_symbols_library(${ZIBS_GAMEDATA_SYMBOLS})
add_dependencies(zibs_gamedata_symbols gamedata_generated)
