# The link graph that scripts/check-layers checks (test vandrel_layers): one
# line per library and program of the project's folders, bottom-up: its name,
# its folder, its direct links separated by ";" and, for a shared library,
# module or program, its file (check-layers --loads reads what it loads).
# The fields are parted by single blanks. The floors are the order
# of VANDREL_SOURCE_DIRS, a folder's subfolders before the folder itself; the
# top level's own targets (tools built for the install) come last. Then the
# targets of the tests, fuzz targets and benchmarks configured; the check
# puts each of their folders on the floor of the folder it tests.
set(layer_lines "")

# Appends the lines of DIR's own targets; a target of the top level is placed
# in the folder of its first source.
function(vandrel_layer_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set(folder ${dir})
    if(dir STREQUAL CMAKE_SOURCE_DIR)
      get_target_property(sources ${t} SOURCES)
      list(GET sources 0 first)
      get_filename_component(first ${first} ABSOLUTE BASE_DIR ${dir})
      get_filename_component(folder ${first} DIRECTORY)
    endif()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    set(binary "")
    if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      set(binary " $<TARGET_FILE:${t}>")
    endif()
    string(APPEND layer_lines "${t} ${folder} $<TARGET_PROPERTY:${t},LINK_LIBRARIES>${binary}\n")
  endforeach()
  set(layer_lines "${layer_lines}" PARENT_SCOPE)
endfunction()

# The same for DIR's subfolders, then for DIR.
function(vandrel_layer_folder dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vandrel_layer_folder(${sub})
  endforeach()
  vandrel_layer_targets(${dir})
  set(layer_lines "${layer_lines}" PARENT_SCOPE)
endfunction()

foreach(dir IN LISTS VANDREL_SOURCE_DIRS)
  vandrel_layer_folder(${CMAKE_SOURCE_DIR}/${dir})
endforeach()
vandrel_layer_targets(${CMAKE_SOURCE_DIR})
get_property(top_subdirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(dir IN LISTS top_subdirs)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  if(NOT rel IN_LIST VANDREL_SOURCE_DIRS)
    vandrel_layer_folder(${dir})
  endif()
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vandrel-layers.txt CONTENT "${layer_lines}")
