# CLI11 and nlohmann-json, header-only, from Debian's libcli11-dev and
# nlohmann-json3-dev. Both targets use the same headers; the cross build
# must see those two folders only, never the rest of the system's include
# folder (its C library headers would shadow mingw-w64's). So the build
# tree gets a folder of its own with a link to each, and that folder is the
# include directory.
set(STRLEN_BENCH_HEADER_ONLY_SOURCE /usr/include CACHE PATH
    "Folder holding CLI/ (libcli11-dev) and nlohmann/ (nlohmann-json3-dev)")

set(header_only_include ${PROJECT_BINARY_DIR}/header_only_include)
file(MAKE_DIRECTORY ${header_only_include})
foreach(folder_and_package IN ITEMS "CLI:libcli11-dev" "nlohmann:nlohmann-json3-dev")
  string(REPLACE ":" ";" folder_and_package "${folder_and_package}")
  list(GET folder_and_package 0 folder)
  list(GET folder_and_package 1 package)
  if(NOT IS_DIRECTORY ${STRLEN_BENCH_HEADER_ONLY_SOURCE}/${folder})
    message(FATAL_ERROR "${STRLEN_BENCH_HEADER_ONLY_SOURCE}/${folder} not found; "
                        "install Debian's ${package} package")
  endif()
  file(CREATE_LINK ${STRLEN_BENCH_HEADER_ONLY_SOURCE}/${folder} ${header_only_include}/${folder}
       SYMBOLIC)
endforeach()

add_library(header_only_libraries INTERFACE)
target_include_directories(header_only_libraries SYSTEM INTERFACE ${header_only_include})
