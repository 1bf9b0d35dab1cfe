# What turns a Windows tree into something people install: version resources for the
# stand-ins and the tree's MSI installer. Both run deferred, at the end of the top directory,
# when every target exists, so a new program or stand-in needs nothing of its own here.

# A directory property (BUILDSYSTEM_TARGETS, TESTS, ...) of dir and every folder below it.
function(tavlo_tree_property dir property out)
  get_property(found DIRECTORY ${dir} PROPERTY ${property})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tavlo_tree_property(${sub} ${property} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The file name a target builds (OUTPUT_NAME, PREFIX and SUFFIX as set, else the defaults).
function(tavlo_target_file_name target out)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(prefix ${target} PREFIX)
  if(prefix STREQUAL "prefix-NOTFOUND")
    set(prefix "")
    if(type STREQUAL SHARED_LIBRARY)
      set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
    endif()
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
    if(type STREQUAL SHARED_LIBRARY)
      set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
  endif()
  set(${out} ${prefix}${name}${suffix} PARENT_SCOPE)
endfunction()

# Every program and DLL of peers/ that is put in a place of its own (peers/com, peers/programs,
# peers/override, beside the programs: what the install scripts and the test installer carry;
# test programs stay where CMake puts them) gets a version resource named after its file.
function(tavlo_stand_in_version_resources)
  tavlo_tree_property(${CMAKE_SOURCE_DIR} BUILDSYSTEM_TARGETS targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(source ${target} SOURCE_DIR)
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY)$" OR NOT source MATCHES "^${CMAKE_SOURCE_DIR}/peers/"
       OR NOT dir OR dir MATCHES "/tests?(/|$)")
      continue()
    endif()
    tavlo_target_file_name(${target} FILE_NAME)
    get_filename_component(INTERNAL_NAME ${FILE_NAME} NAME_WE)
    set(FILE_TYPE VFT_DLL)
    if(type STREQUAL EXECUTABLE)
      set(FILE_TYPE VFT_APP)
    endif()
    set(rc ${CMAKE_BINARY_DIR}/version_resources/${target}.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/stand_in_version.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} TARGET_DIRECTORY ${target}
      PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
    target_sources(${target} PRIVATE ${rc})
  endforeach()
endfunction()

# The installer of the tree, made by installer/make_msi.py once everything else is built:
# build/win32/Tavlo.msi (the shipped programs) or build/win64/Tavlo-test.msi (the test build
# with its stand-ins, for Wine). The trees live side by side in the build folder.
if(TAVLO_WINDOWS_TESTS)
  set(TAVLO_TREE win64)
  set(TAVLO_MSI ${CMAKE_BINARY_DIR}/Tavlo-test.msi)
else()
  set(TAVLO_TREE win32)
  set(TAVLO_MSI ${CMAKE_BINARY_DIR}/Tavlo.msi)
endif()
get_filename_component(TAVLO_BUILD_ROOT ${CMAKE_BINARY_DIR} DIRECTORY)

function(tavlo_add_installer)
  add_custom_target(installer ALL
    COMMAND ${CMAKE_COMMAND} -E env TAVLO_BUILD=${TAVLO_BUILD_ROOT}
            python3 ${CMAKE_SOURCE_DIR}/installer/make_msi.py ${TAVLO_TREE} ${TAVLO_MSI}
    COMMENT "Installer ${TAVLO_MSI}" VERBATIM)
  tavlo_tree_property(${CMAKE_SOURCE_DIR} BUILDSYSTEM_TARGETS targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|UTILITY)$" AND NOT excluded
       AND NOT target STREQUAL installer)
      add_dependencies(installer ${target})
    endif()
  endforeach()
endfunction()

cmake_language(DEFER CALL tavlo_add_installer)
if(TAVLO_WINDOWS_TESTS)
  cmake_language(DEFER CALL tavlo_stand_in_version_resources)
endif()
