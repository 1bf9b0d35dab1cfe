set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(-Wall -Wextra -g ${SANITIZE})
add_link_options(${SANITIZE})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(tavlo_core STATIC ${TAVLO_CORE_SOURCES})
target_include_directories(tavlo_core PUBLIC ${CMAKE_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The fuzz targets are guided by what they reach in the core: instrument it for coverage (the
  # sanitizer runtimes of the other programs give the hooks a default).
  target_compile_options(tavlo_core PRIVATE -fsanitize=fuzzer-no-link)
endif()

add_subdirectory(tests/core)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_subdirectory(tests/fuzz)
endif()
