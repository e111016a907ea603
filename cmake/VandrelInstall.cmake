# What `cmake --install` puts under the prefix (freedesktop layout):
#   bin/                     vandrel, vandrel-dde, vandrel-automation, vandrel-cadhost
#   lib/vandrel/             the project's shared libraries (private to the programs, found through RUNPATH)
#   share/applications/      vandrel.desktop
#   share/icons/hicolor/     the program's icon, NxN/apps/vandrel.png
# The default installation a new program home is made from is compiled into the
# program (resources/default-home as a Qt resource), so it needs no files here.
# Tests and benchmarks are not installed.
include(GNUInstallDirs)

set(vandrel_programs vandrel vandrel-dde vandrel-automation vandrel-cadhost)
set(VANDREL_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vandrel)

# Every shared library of the project's own folders.
set(vandrel_shared_libraries)
set(dirs)
foreach(dir IN LISTS VANDREL_SOURCE_DIRS)
  list(APPEND dirs ${CMAKE_SOURCE_DIR}/${dir})
endforeach()
while(dirs)
  list(POP_FRONT dirs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND vandrel_shared_libraries ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  list(APPEND dirs ${subdirs})
endwhile()

# The installed programs find the libraries relative to themselves, so the
# installed tree can move and runs without LD_LIBRARY_PATH. RUNPATH covers only
# an object's own dependencies, so the libraries carry one for each other too.
file(RELATIVE_PATH vandrel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VANDREL_INSTALL_LIBDIR})
set_target_properties(${vandrel_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${vandrel_bin_to_lib}")
set_target_properties(${vandrel_shared_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${vandrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${vandrel_shared_libraries} LIBRARY DESTINATION ${VANDREL_INSTALL_LIBDIR})

install(FILES ${CMAKE_SOURCE_DIR}/resources/vandrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon files are written by the build from the picture the main window
# shows, so the two cannot drift apart.
add_executable(vandrel-appicon ${CMAKE_SOURCE_DIR}/tools/appicon/main.cpp)
target_link_libraries(vandrel-appicon PRIVATE vandrel_base Qt6::Gui)
vandrel_warnings(vandrel-appicon)

set(vandrel_icon_sizes 16 22 24 32 48 64 128 256)
set(vandrel_icon_root ${CMAKE_BINARY_DIR}/share/icons/hicolor)
set(vandrel_icon_files)
foreach(size IN LISTS vandrel_icon_sizes)
  list(APPEND vandrel_icon_files ${vandrel_icon_root}/${size}x${size}/apps/vandrel.png)
  install(FILES ${vandrel_icon_root}/${size}x${size}/apps/vandrel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${vandrel_icon_files}
  COMMAND vandrel-appicon ${vandrel_icon_root} ${vandrel_icon_sizes}
  DEPENDS vandrel-appicon
  COMMENT "Writing the program icon files")
add_custom_target(vandrel_icons ALL DEPENDS ${vandrel_icon_files})
