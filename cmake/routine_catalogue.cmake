# The routine catalogue: the project's own routines and, from a folder of a
# user's, more routines measured and checked beside them.
#
# A user's folder holds .S files, assembled with the project's include path
# (so platform/asm_entry.h and its ENTRY_*, END and L() work as in the
# project's own routines), and routines.txt, one routine per line, "#"
# starting a comment:
#
#   # name     convention  alignment  reads        flags
#   ByteLoop   stdcall     1          exact
#   MyVector   fastcall    16         block:16     mmx zeros:3
#
# convention: stdcall, fastcall (argument in ECX) or cdecl; alignment: 1 or
# 16; reads: exact, past:N, granule:N or block:N; flags: mmx (returns in MMX
# state), zeros:N (needs N more zero bytes after the terminator).
#
# Run as a script (cmake -DMANIFEST_DIR=DIR -P routine_catalogue.cmake), it
# reads DIR/routines.txt and prints the catalogue rows it would generate, or
# fails as the configure step would.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The names of the project's own routines, in the catalogue's order, which
# a user's may not take (row 1 goes by two names, one per system); the
# placements' header lists the others' placements in this order, and the
# sweep checks it against the catalogue.
set(STRLEN_BUILT_IN_ROUTINE_NAMES strlen lstrlenA strlen64Tavex QorbStrLen1A QorbStrLen2A
    quorv_szlen StringLength_Mmx_Min StrSizeA _strlen)
# The limits the sweep's text layout and the tests' guarded memory keep to
# (kMostZerosAfterTerminator and kMostBytesRead in routines/catalogue.h).
set(STRLEN_MOST_ZEROS_AFTER_TERMINATOR 64)
set(STRLEN_MOST_BYTES_READ 4096)

# Placements: every routine but the system's function is assembled once
# more per placement, the same code under the suffix _placeK on a page of
# its own, K * 704 bytes (11 lines of 64 bytes) past its start, modulo the
# page: each placement at another line of its page (704 is odd in lines,
# so the nine fall on lines 0, 11, 22, 33, 44, 55, 2, 13 and 24 of the 64)
# and on another page. The sweep measures a routine at one placement in
# each of its forks, one placement for each of the nine default forks
# (kDefaultForks in sweep/command_line.h; docs/method.md gives what
# placement did to identical code).
set(STRLEN_PLACEMENTS 9)
set(STRLEN_PLACEMENT_STEP 704)

# Fails the configure step naming the manifest's line and what is wrong.
macro(_strlen_manifest_error message)
  message(FATAL_ERROR "${manifest}:${line_number}: ${message}")
endmacro()

# Checks that `text` is a whole number from `low` to `high`; `what` names it.
macro(_strlen_manifest_number text low high what)
  if(NOT "${text}" MATCHES "^[0-9]+$" OR "${text}" LESS ${low} OR "${text}" GREATER ${high})
    _strlen_manifest_error("${what} '${text}' is not a whole number from ${low} to ${high}")
  endif()
endmacro()

# Reads DIR/routines.txt into `out`: one entry per routine, its fields
# separated by "|": name, convention, alignment, read limit, read bytes,
# zeros, mmx (0 or 1). Fails the configure step on a malformed line.
function(strlen_read_routine_manifest dir out)
  set(manifest ${dir}/routines.txt)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "STRLEN_EXTRA_ROUTINES: '${dir}' is not a folder")
  endif()
  if(NOT EXISTS ${manifest})
    message(FATAL_ERROR "STRLEN_EXTRA_ROUTINES: '${dir}' holds no routines.txt listing its routines")
  endif()
  file(READ ${manifest} text)
  # CMake lists split on ";": none may stand in a line, so every one is an
  # error; mark them before the text becomes a list of lines.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(entries)
  set(names)
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "<semicolon>")
      _strlen_manifest_error("';' has no place in a routine's line")
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields field_count)
    if(field_count LESS 4)
      _strlen_manifest_error("expected 'name convention alignment reads [flags]', got '${line}'")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 convention)
    list(GET fields 2 alignment)
    list(GET fields 3 reads)
    set(flags)
    if(field_count GREATER 4)
      list(SUBLIST fields 4 -1 flags)
    endif()

    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      _strlen_manifest_error("'${name}' is not a routine name: letters, digits and '_', not "
                             "starting with a digit")
    endif()
    if(name MATCHES "_place[0-9]+$")
      _strlen_manifest_error("'${name}' ends as the symbols of placements do (_placeN)")
    endif()
    if(name IN_LIST STRLEN_BUILT_IN_ROUTINE_NAMES)
      _strlen_manifest_error("'${name}' is the name of one of the project's own routines")
    endif()
    if(name IN_LIST names)
      _strlen_manifest_error("'${name}' is listed twice")
    endif()
    list(APPEND names ${name})
    if(NOT convention MATCHES "^(stdcall|fastcall|cdecl)$")
      _strlen_manifest_error("unknown convention '${convention}' (stdcall, fastcall or cdecl)")
    endif()
    if(NOT alignment MATCHES "^(1|16)$")
      _strlen_manifest_error("alignment '${alignment}' is neither 1 (any start) nor 16 "
                             "(16-byte-aligned starts only)")
    endif()

    if(reads STREQUAL "exact")
      set(limit exact)
      set(bytes 0)
    elseif(reads MATCHES "^(past|granule|block):(.*)$")
      set(limit ${CMAKE_MATCH_1})
      set(bytes ${CMAKE_MATCH_2})
      if(limit STREQUAL "past")
        _strlen_manifest_number("${bytes}" 0 ${STRLEN_MOST_BYTES_READ} "${limit}:N")
      else()
        _strlen_manifest_number("${bytes}" 1 ${STRLEN_MOST_BYTES_READ} "${limit}:N")
      endif()
      if(limit STREQUAL "block")
        math(EXPR low_bits "${bytes} & (${bytes} - 1)")
        if(NOT low_bits EQUAL 0)
          _strlen_manifest_error("block:${bytes}: an aligned block's size is a power of two")
        endif()
      endif()
    else()
      _strlen_manifest_error("unknown reads '${reads}' (exact, past:N, granule:N or block:N)")
    endif()

    set(zeros 0)
    set(mmx 0)
    set(seen_flags)
    foreach(flag IN LISTS flags)
      string(REGEX REPLACE ":.*$" "" flag_name "${flag}")
      if(flag_name IN_LIST seen_flags)
        _strlen_manifest_error("flag '${flag_name}' is given twice")
      endif()
      list(APPEND seen_flags ${flag_name})
      if(flag STREQUAL "mmx")
        set(mmx 1)
      elseif(flag MATCHES "^zeros:(.*)$")
        set(zeros ${CMAKE_MATCH_1})
        _strlen_manifest_number("${zeros}" 1 ${STRLEN_MOST_ZEROS_AFTER_TERMINATOR} "zeros:N")
      else()
        _strlen_manifest_error("unknown flag '${flag}' (mmx, zeros:N)")
      endif()
    endforeach()
    list(APPEND entries "${name}|${convention}|${alignment}|${limit}|${bytes}|${zeros}|${mmx}")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# The symbol a routine of `convention` gets from the assembler macros.
function(strlen_routine_symbol name convention windows out)
  if(NOT windows)
    set(symbol ${name})
  elseif(convention STREQUAL "stdcall")
    set(symbol _${name}@4)
  elseif(convention STREQUAL "fastcall")
    set(symbol @${name}@4)
  else()
    set(symbol _${name})
  endif()
  set(${out} ${symbol} PARENT_SCOPE)
endfunction()

# The generated header's text for the manifest `entries`: each routine's
# declaration and its row of kExtraRoutines.
function(strlen_extra_routines_header entries out)
  set(declarations "")
  set(rows "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 convention)
    list(GET fields 2 alignment)
    list(GET fields 3 limit)
    list(GET fields 4 bytes)
    list(GET fields 5 zeros)
    list(GET fields 6 mmx)
    set(attribute "")
    if(convention STREQUAL "stdcall")
      set(attribute "ROUTINE_STDCALL ")
    elseif(convention STREQUAL "fastcall")
      set(attribute "ROUTINE_FASTCALL ")
    endif()
    string(SUBSTRING ${convention} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${convention} 1 -1 rest)
    set(reads_exact "kReadsExact")
    set(reads_past "ReadsPast(${bytes})")
    set(reads_granule "ReadsGranule(${bytes})")
    set(reads_block "ReadsAlignedBlock(${bytes})")
    set(mmx_0 false)
    set(mmx_1 true)
    string(APPEND declarations "${attribute}uint32_t ${name}(const char* text);\n")
    string(APPEND rows "    CatalogueEntry<&${name}>{{\"${name}\", CallConvention::${first}${rest}, "
                       "${alignment}, ${zeros}, ${reads_${limit}}, ${mmx_${mmx}}}},\n")
  endforeach()
  if(entries)
    set(${out} "// Generated from a folder of routines by the configure step; do not edit.
#pragma once

#include <cstdint>
#include <tuple>

#include \"routines/catalogue.h\"

extern \"C\" {
${declarations}}

inline constexpr std::tuple kExtraRoutines{
${rows}};
" PARENT_SCOPE)
  else()
    set(${out} "// Generated by the configure step: no folder of routines was given.
#pragma once

#include <tuple>

inline constexpr std::tuple<> kExtraRoutines{};
" PARENT_SCOPE)
  endif()
endfunction()

# The shift of placement `index`, in bytes past its page's start.
function(strlen_placement_shift index out)
  math(EXPR shift "(${index} * ${STRLEN_PLACEMENT_STEP}) % 4096")
  set(${out} ${shift} PARENT_SCOPE)
endfunction()

# strlen_add_routine_placements(NAME SOURCES...): a library NAME of every
# placement of the routines of SOURCES, each placement the sources
# assembled once more with its suffix and shift (platform/asm_entry.h).
function(strlen_add_routine_placements name)
  add_library(${name} STATIC)
  math(EXPR last "${STRLEN_PLACEMENTS} - 1")
  foreach(index RANGE ${last})
    strlen_placement_shift(${index} shift)
    add_library(${name}_${index} OBJECT ${ARGN})
    target_include_directories(${name}_${index} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name}_${index} PRIVATE STRLEN_PLACEMENT_SUFFIX=_place${index}
                                                        STRLEN_PLACEMENT_SHIFT=${shift})
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${name}_${index}>)
  endforeach()
endfunction()

# The generated header's text declaring the placements of the routines
# `names` (the catalogue's rows after the system's function, in its order)
# and listing them row by row: kCataloguePlacements, the system's function
# with none.
function(strlen_placements_header names out)
  math(EXPR last "${STRLEN_PLACEMENTS} - 1")
  set(shifts)
  foreach(index RANGE ${last})
    strlen_placement_shift(${index} shift)
    list(APPEND shifts ${shift})
  endforeach()
  list(JOIN shifts ", " shifts)
  set(declarations "")
  set(rows "    std::tuple<>{},\n")
  set(row_names "    \"\",\n")
  foreach(name IN LISTS names)
    set(placed)
    set(addresses)
    foreach(index RANGE ${last})
      list(APPEND placed ${name}_place${index})
      list(APPEND addresses &${name}_place${index})
    endforeach()
    list(JOIN placed ", " placed)
    list(JOIN addresses ", " addresses)
    string(APPEND declarations "decltype(${name}) ${placed};\n")
    string(APPEND rows "    std::tuple{${addresses}},\n")
    string(APPEND row_names "    \"${name}\",\n")
  endforeach()
  set(${out} "// Generated by the configure step; do not edit.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include \"routines/all_routines.h\"

// How many placements each routine has, and where each one's routines
// start past a page boundary.
inline constexpr std::size_t kPlacements = ${STRLEN_PLACEMENTS};
inline constexpr std::array<std::size_t, kPlacements> kPlacementShifts{${shifts}};

extern \"C\" {
${declarations}}

// Row by row of kCatalogue, each routine's placements and its name.
inline constexpr std::tuple kCataloguePlacements{
${rows}};
inline constexpr std::string_view kPlacedRoutineNames[] = {
${row_names}};

// How many placements catalogue row `Row` has: kPlacements, or none.
template <std::size_t Row>
inline constexpr std::size_t kPlacementCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(std::get<Row>(kCataloguePlacements))>>;
" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  strlen_read_routine_manifest("${MANIFEST_DIR}" entries)
  strlen_extra_routines_header("${entries}" header)
  message("${header}")
  return()
endif()

# strlen_add_routine_catalogue(NAME DIR): an interface library NAME that
# gives its users the whole catalogue (routines/all_routines.h): the
# project's routines and, when DIR is not empty, the routines of that
# folder, whose .S files it assembles into a library NAME_extra. Checks at
# build time that every routine the manifest lists is defined.
function(strlen_add_routine_catalogue name dir)
  set(generated ${PROJECT_BINARY_DIR}/${name}_include)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE routines routine_placements)
  target_include_directories(${name} INTERFACE ${generated})
  set(entries)
  if(NOT dir STREQUAL "")
    get_filename_component(dir "${dir}" ABSOLUTE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${dir}/routines.txt)
    strlen_read_routine_manifest(${dir} entries)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.S)
    if(NOT sources)
      message(FATAL_ERROR "STRLEN_EXTRA_ROUTINES: '${dir}' holds no .S file")
    endif()
    add_library(${name}_extra STATIC ${sources})
    target_include_directories(${name}_extra PRIVATE ${PROJECT_SOURCE_DIR})

    strlen_add_routine_placements(${name}_extra_placements ${sources})

    # Every routine listed must be defined, under the symbol its convention
    # gives it, and so must each of its placements (a routine opened without
    # the ENTRY_* macros has none): checked on the assembled libraries, so
    # that a missing one is named before any program fails to link.
    set(symbols)
    set(placed_symbols)
    math(EXPR last "${STRLEN_PLACEMENTS} - 1")
    foreach(entry IN LISTS entries)
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 routine)
      list(GET fields 1 convention)
      strlen_routine_symbol(${routine} ${convention} "${WIN32}" symbol)
      list(APPEND symbols "${routine}=${symbol}")
      foreach(index RANGE ${last})
        strlen_routine_symbol(${routine}_place${index} ${convention} "${WIN32}" symbol)
        list(APPEND placed_symbols "${routine}_place${index}=${symbol}")
      endforeach()
    endforeach()
    list(JOIN symbols "," symbols)
    list(JOIN placed_symbols "," placed_symbols)
    set(stamp ${PROJECT_BINARY_DIR}/${name}_defined.stamp)
    set(placed_stamp ${PROJECT_BINARY_DIR}/${name}_placements_defined.stamp)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${name}_extra>
              "-DSYMBOLS=${symbols}" -DMANIFEST=${dir}/routines.txt -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_routine_symbols.cmake
      DEPENDS ${name}_extra ${PROJECT_SOURCE_DIR}/cmake/check_routine_symbols.cmake
      COMMENT "Checking that every routine in ${dir}/routines.txt is defined"
      VERBATIM)
    add_custom_command(
      OUTPUT ${placed_stamp}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
              -DLIBRARY=$<TARGET_FILE:${name}_extra_placements> "-DSYMBOLS=${placed_symbols}"
              -DMANIFEST=${dir}/routines.txt -DSTAMP=${placed_stamp}
              "-DPROBLEM=lists routines without their placements (open each with ENTRY_STDCALL, ENTRY_FASTCALL or ENTRY_CDECL)"
              -P ${PROJECT_SOURCE_DIR}/cmake/check_routine_symbols.cmake
      DEPENDS ${name}_extra_placements ${PROJECT_SOURCE_DIR}/cmake/check_routine_symbols.cmake
      COMMENT "Checking that every routine in ${dir}/routines.txt has its placements"
      VERBATIM)
    add_custom_target(${name}_defined DEPENDS ${stamp} ${placed_stamp})
    target_link_libraries(${name} INTERFACE ${name}_extra ${name}_extra_placements)
    add_dependencies(${name} ${name}_defined)
  endif()
  strlen_extra_routines_header("${entries}" header)
  file(GENERATE OUTPUT ${generated}/routines/extra_routines.h CONTENT "${header}")
  set(placed ${STRLEN_BUILT_IN_ROUTINE_NAMES})
  list(REMOVE_ITEM placed strlen lstrlenA)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 routine)
    list(APPEND placed ${routine})
  endforeach()
  strlen_placements_header("${placed}" header)
  file(GENERATE OUTPUT ${generated}/routines/placements.h CONTENT "${header}")
endfunction()
