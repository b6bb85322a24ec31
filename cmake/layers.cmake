# src/ builds as one static library per place of src/layers.txt: quarn_util,
# quarn_platform, ..., quarn_minecraft_install (a place's "/" becomes "_").
# A library holds its folder's subfolders unless one has a library of its
# own (a place of the table, or one made apart, as shell/gtk). It links the
# libraries of every lower line of the table and the outside libraries its
# own sources call, and nothing else: quarn_<place>_uses names those, and
# quarn_<place>_exposes those its headers hand on, which every place above
# may then call as well.
#
# An archive proves nothing by itself: a call into curl from util would still
# resolve in a program that also links net. So each library links once more
# alone, into a throwaway shared object (<library>_link_check) of all its
# objects, with --no-undefined, against only the link checks of the places
# below it and the outside libraries it may call. A linker takes a shared
# object's own dependencies for that object alone, never for the objects
# beside it, so a call into an outside library the place may not use, or
# into a place above or beside it, is an undefined symbol there and stops
# the build. The sources build as position-independent code for it, without
# semantic interposition so that calls still inline as they would in a
# program.

# quarn_layer_libraries([SKIP <places...>] [APART <folders...>]) makes the
# libraries of src/layers.txt, lowest first, and sets QUARN_LAYER_LIBRARIES
# to them. SKIP names places that are no library (the programs' entry
# points); APART names subfolders a caller builds into a library of its own
# with quarn_layer_library().
function(quarn_layer_libraries)
  cmake_parse_arguments(arg "" "" "SKIP;APART" ${ARGN})
  set(src ${CMAKE_SOURCE_DIR}/src)
  file(STRINGS ${src}/layers.txt lines)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src}/layers.txt)
  list(FILTER lines EXCLUDE REGEX "^[ \t]*(#|$)|^whole-state:")
  string(REGEX MATCHALL "[^ \t;]+" places "${lines}")

  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${src}/*.cpp)
  set(held "")
  set(below "")
  foreach(line ${lines})
    string(REGEX MATCHALL "[^ \t]+" on_line "${line}")
    if(arg_SKIP)
      list(REMOVE_ITEM on_line ${arg_SKIP})
    endif()
    set(made "")
    foreach(place ${on_line})
      if(NOT IS_DIRECTORY ${src}/${place})
        message(FATAL_ERROR "src/layers.txt names ${place}, which is no folder of src/")
      endif()
      set(sources ${all_sources})
      list(FILTER sources INCLUDE REGEX "^${src}/${place}/")
      foreach(other ${places} ${arg_APART})
        if(other MATCHES "^${place}/")
          list(FILTER sources EXCLUDE REGEX "^${src}/${other}/")
        endif()
      endforeach()
      list(APPEND held ${sources})
      string(REPLACE "/" "_" name "quarn_${place}")
      quarn_layer_library(${name} SOURCES ${sources} BELOW ${below}
        USES ${quarn_${place}_uses} EXPOSES ${quarn_${place}_exposes})
      list(APPEND made ${name})
    endforeach()
    # Places on one line may not reach each other: each sees only the lines below.
    list(APPEND below ${made})
  endforeach()

  # A source no library holds would silently go unbuilt.
  set(left ${all_sources})
  foreach(place ${arg_SKIP} ${arg_APART})
    list(FILTER left EXCLUDE REGEX "^${src}/${place}(/|$)")
  endforeach()
  if(held)
    list(REMOVE_ITEM left ${held})
  endif()
  if(left)
    list(JOIN left "\n  " left)
    message(FATAL_ERROR "Sources in no place of src/layers.txt:\n  ${left}")
  endif()
  set(QUARN_LAYER_LIBRARIES ${below} PARENT_SCOPE)
endfunction()

# quarn_layer_library(<name> SOURCES <files...> BELOW <libraries...>
#                     USES <outside...> EXPOSES <outside...>)
# One library and its link check (a place without sources is an INTERFACE
# library and needs none); its QUARN_BELOW property keeps BELOW. Its sources
# are batched by folder, eight of one folder each: a file added to one folder
# regroups only that folder's batches, so a file-local name need only be
# unique among its folder's files.
function(quarn_layer_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;BELOW;USES;EXPOSES" ${ARGN})
  # What the places below hand on through their headers may be called here.
  set(handed ${arg_EXPOSES})
  set(checks "")
  foreach(lower ${arg_BELOW})
    get_target_property(exposes ${lower} QUARN_EXPOSES)
    if(exposes)
      list(APPEND handed ${exposes})
    endif()
    if(TARGET ${lower}_link_check)
      list(APPEND checks ${lower}_link_check)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES handed)

  if(NOT arg_SOURCES)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_BELOW} ${arg_EXPOSES} ${arg_USES})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    set_target_properties(${name} PROPERTIES QUARN_EXPOSES "${handed}" QUARN_BELOW "${arg_BELOW}")
    return()
  endif()

  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_BELOW} ${arg_EXPOSES} PRIVATE ${arg_USES})
  # -pthread everywhere, as the libraries that ask for it (GLib's) have it:
  # the headers parsed once below must meet the same macros in every place.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition -pthread)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
    UNITY_BUILD_MODE GROUP QUARN_EXPOSES "${handed}" QUARN_BELOW "${arg_BELOW}")
  # Batches of one folder each are many small ones: the heavy headers every
  # place reads are parsed once, by the lowest library, for all of them
  # (unless QUARN_LAYER_PCH is OFF, for a tree too small to gain by it).
  get_property(pch_owner GLOBAL PROPERTY QUARN_LAYER_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  elseif(NOT DEFINED QUARN_LAYER_PCH OR QUARN_LAYER_PCH)
    target_precompile_headers(${name} PRIVATE <nlohmann/json.hpp> <fmt/format.h> <algorithm>
      <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <string>
      <string_view> <thread> <vector>)
    set_property(GLOBAL PROPERTY QUARN_LAYER_PCH_OWNER ${name})
  endif()
  set(folders "")
  foreach(src ${arg_SOURCES})
    get_filename_component(dir ${src} DIRECTORY)
    list(APPEND folders ${dir})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(dir ${folders})
    set(in_dir ${arg_SOURCES})
    list(FILTER in_dir INCLUDE REGEX "^${dir}/[^/]+$")
    list(SORT in_dir)
    file(RELATIVE_PATH group ${CMAKE_SOURCE_DIR} ${dir})
    string(REPLACE "/" "_" group ${group})
    set(i 0)
    foreach(src ${in_dir})
      math(EXPR batch "${i} / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${group}_${batch}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()

  add_library(${name}_link_check SHARED $<TARGET_OBJECTS:${name}>)
  set_target_properties(${name}_link_check PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name}_link_check PRIVATE ${checks} ${handed} ${arg_USES})
  target_link_options(${name}_link_check PRIVATE LINKER:--no-undefined)
endfunction()
