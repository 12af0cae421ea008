# The default map "islands.map", drawn at build time by the game's own picture
# import and map writer. It names the tile datafile "tiles.dat", so it is made
# in the run folder after the game data.
if(ZARVEL_DATA)
  add_executable(make_islands ${CMAKE_CURRENT_LIST_DIR}/make_islands.cpp)
  target_link_libraries(make_islands zcore)
  add_custom_command(
    OUTPUT ${ZARVEL_RUN_DIR}/islands.map
    COMMAND make_islands islands.map tiles.dat
    WORKING_DIRECTORY ${ZARVEL_RUN_DIR}
    DEPENDS make_islands
    COMMENT "Drawing the default map islands.map"
    VERBATIM)
  add_custom_target(islands_map ALL DEPENDS ${ZARVEL_RUN_DIR}/islands.map)
  if(TARGET game_data)
    add_dependencies(islands_map game_data)
  endif()
endif()
