# The module's folders as layers. Each folder is one library whose sources
# compile against a view of the tree: a folder of links to its own folder and
# to the folders of the layers below it, and nothing else. An include that
# runs back up, or sideways to a folder it does not build on, is not found.
# Programs outside the module (cli/, faxlib/) get views of their own folders.
set(RAVOFAX_VIEWS ${CMAKE_BINARY_DIR}/views)

# ravofax_view(<name> <folder>...): the view <name> holds a link to each of
# the folders and nothing else. Answers its path in RAVOFAX_VIEW.
function(ravofax_view name)
  set(dir ${RAVOFAX_VIEWS}/${name})
  file(MAKE_DIRECTORY ${dir})
  file(GLOB present RELATIVE ${dir} LIST_DIRECTORIES true ${dir}/*)
  foreach(entry ${present})
    if(NOT entry IN_LIST ARGN)
      file(REMOVE ${dir}/${entry})  # a link: the folder it names stays
    endif()
  endforeach()
  foreach(folder ${ARGN})
    set(link ${dir}/${folder})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(NOT current STREQUAL ${PROJECT_SOURCE_DIR}/${folder})
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  set(RAVOFAX_VIEW ${dir} PARENT_SCOPE)
endfunction()

# ravofax_layer(<target> <folder> [OBJECT] SOURCES <file>... [BELOW <layer>...])
# One layer: a static library (an object library with OBJECT) of the folder,
# seeing the folders of the layers BELOW it, the fax client library's
# interface and the host's header. It includes module headers as
# "folder/file.h" and RavoFax.h by name, never with <windows.h>.
function(ravofax_layer target folder)
  cmake_parse_arguments(L "OBJECT" "" "SOURCES;BELOW" ${ARGN})
  set(folders ${folder} interface)
  foreach(below ${L_BELOW})
    get_target_property(seen ${below} RAVOFAX_FOLDERS)
    list(APPEND folders ${seen})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  ravofax_view(${folder} ${folders})
  if(L_OBJECT)
    add_library(${target} OBJECT ${L_SOURCES})
  else()
    add_library(${target} STATIC ${L_SOURCES})
  endif()
  set_target_properties(${target} PROPERTIES RAVOFAX_FOLDERS "${folders}")
  target_include_directories(${target} PUBLIC ${RAVOFAX_VIEW} ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${target} PUBLIC RAVOFAX_STATIC PRIVATE RAVOFAX_NO_WINDOWS_H)
  target_link_libraries(${target} PUBLIC ${L_BELOW})
endfunction()
