# The shipped maps, the default "islands.map", "ice.map" and "strait.map", drawn at build
# time by the game's own picture import and map writer. They name the tile
# datafile "tiles.dat", so they are made in the run folder after the game data.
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
  add_custom_command(
    OUTPUT ${ZARVEL_RUN_DIR}/ice.map
    COMMAND make_islands ice.map tiles.dat ice
    WORKING_DIRECTORY ${ZARVEL_RUN_DIR}
    DEPENDS make_islands
    COMMENT "Drawing the map ice.map"
    VERBATIM)
  add_custom_command(
    OUTPUT ${ZARVEL_RUN_DIR}/strait.map
    COMMAND make_islands strait.map tiles.dat strait
    WORKING_DIRECTORY ${ZARVEL_RUN_DIR}
    DEPENDS make_islands
    COMMENT "Drawing the map strait.map"
    VERBATIM)
  add_custom_target(islands_map ALL DEPENDS ${ZARVEL_RUN_DIR}/islands.map ${ZARVEL_RUN_DIR}/ice.map
                    ${ZARVEL_RUN_DIR}/strait.map)
  if(TARGET game_data)
    add_dependencies(islands_map game_data)
  endif()
endif()
