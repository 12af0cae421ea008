# The shipped maps, the default "islands.map", "ice.map" and "strait.map", drawn at build
# time by the game's own picture import and map writer. They name the tile
# datafile "tiles.dat", so they are made in the run folder after the game data.
if(ZARVEL_DATA)
  add_executable(make_islands ${CMAKE_CURRENT_LIST_DIR}/make_islands.cpp)
  target_link_libraries(make_islands zcore)
  set(shipped_maps "")
  foreach(layout islands ice strait)
    add_custom_command(
      OUTPUT ${ZARVEL_RUN_DIR}/${layout}.map
      COMMAND make_islands ${layout}.map tiles.dat ${layout}
      WORKING_DIRECTORY ${ZARVEL_RUN_DIR}
      DEPENDS make_islands
      COMMENT "Drawing the map ${layout}.map"
      VERBATIM)
    list(APPEND shipped_maps ${ZARVEL_RUN_DIR}/${layout}.map)
  endforeach()
  add_custom_target(islands_map ALL DEPENDS ${shipped_maps})
  if(TARGET game_data)
    add_dependencies(islands_map game_data)
  endif()
endif()
