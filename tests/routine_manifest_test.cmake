# The reader of a folder's routines.txt (CATALOGUE, run as a script), and
# the build's check that every routine listed is defined (CHECK_SYMBOLS, on
# the fixture's assembled LIBRARY with NM; WINDOWS when its symbols carry
# the Windows decoration). Each bad manifest must fail naming its file, its
# line and what is wrong; a good one gives the catalogue's rows.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Reads the manifest `text` from a folder of its own; sets exit_code,
# output and errors.
function(read_manifest name text)
  file(MAKE_DIRECTORY ${WORK_DIR}/${name})
  file(WRITE ${WORK_DIR}/${name}/routines.txt "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST_DIR=${WORK_DIR}/${name} -P ${CATALOGUE}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  # CMake wraps a long message over several lines: compare it unwrapped.
  string(REGEX REPLACE "[ \t\r\n]+" " " errors "${errors}")
  set(exit_code ${exit_code} PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# Each case: a name, the manifest (lines joined by "/" for brevity here),
# the line that is wrong, and a part of what must be said of it.
set(good_line "Good stdcall 1 exact")
set(cases
    "too_few_fields|Good stdcall 1|1|expected 'name convention alignment reads"
    "bad_name|9lives stdcall 1 exact|1|'9lives' is not a routine name"
    "placement_name|Mine_place2 stdcall 1 exact|1|ends as the symbols of placements do"
    "built_in_name|# a comment//StrSizeA stdcall 16 block:16|3|one of the project's own routines"
    "row_one_name|lstrlenA cdecl 1 exact|1|one of the project's own routines"
    "twice|${good_line}/${good_line}|2|'Good' is listed twice"
    "convention|Good pascal 1 exact|1|unknown convention 'pascal'"
    "alignment|Good stdcall 8 exact|1|alignment '8' is neither 1"
    "reads|Good stdcall 1 sloppy|1|unknown reads 'sloppy'"
    "reads_number|Good stdcall 1 past:x|1|past:N 'x' is not a whole number"
    "reads_too_far|Good stdcall 1 granule:8192|1|granule:N '8192' is not a whole number from 1 to 4096"
    "block_size|Good stdcall 1 block:24|1|an aligned block's size is a power of two"
    "flag|Good stdcall 1 exact fast|1|unknown flag 'fast'"
    "zeros|Good stdcall 1 exact zeros:65|1|zeros:N '65' is not a whole number from 1 to 64"
    "flag_twice|Good stdcall 1 exact mmx mmx|1|flag 'mmx' is given twice"
    "semicolon|Good stdcall 1 exact$<SEMICOLON>|1|has no place in a routine's line")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 text)
  list(GET fields 2 line)
  list(GET fields 3 complaint)
  string(REPLACE "/" "\n" text "${text}")
  string(REPLACE "$<SEMICOLON>" ";" text "${text}")
  read_manifest(${name} "${text}\n")
  string(FIND "${errors}" "${WORK_DIR}/${name}/routines.txt:${line}: " found_line)
  string(FIND "${errors}" "${complaint}" found_complaint)
  if(exit_code EQUAL 0 OR found_line EQUAL -1 OR found_complaint LESS found_line)
    message(FATAL_ERROR "${name}: exit code ${exit_code}, expected a failure at line ${line} "
                        "saying \"${complaint}\":\n${errors}")
  endif()
endforeach()

# A good manifest, with comments and blank lines, becomes one row each.
read_manifest(good "# name convention alignment reads flags\n\n${good_line}\nOther fastcall 16 block:16 mmx zeros:3  # trailing words\n")
foreach(expected IN ITEMS
        "CatalogueEntry<&Good>{{\"Good\", CallConvention::Stdcall, 1, 0, kReadsExact, false}}"
        "CatalogueEntry<&Other>{{\"Other\", CallConvention::Fastcall, 16, 3, ReadsAlignedBlock(16), true}}"
        "ROUTINE_FASTCALL uint32_t Other(const char* text);")
  string(FIND "${errors}" "${expected}" found)
  if(NOT exit_code EQUAL 0 OR found EQUAL -1)
    message(FATAL_ERROR "a good manifest: exit code ${exit_code}, no ${expected} in:\n${errors}")
  endif()
endforeach()

# The build's check: the fixture's routines are all defined; one more that
# no source defines is named.
if(WINDOWS)
  set(symbols "ByteLoop=_ByteLoop@4,PairScan=@PairScan@4,SkipScan=_SkipScan,Absent=_Absent@4")
else()
  set(symbols "ByteLoop=ByteLoop,PairScan=PairScan,SkipScan=SkipScan,Absent=Absent")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DLIBRARY=${LIBRARY} "-DSYMBOLS=${symbols}"
                        -DMANIFEST=routines.txt -DSTAMP=${WORK_DIR}/stamp -P ${CHECK_SYMBOLS}
                RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
string(REGEX REPLACE "[ \t\r\n]+" " " errors "${errors}")
if(exit_code EQUAL 0 OR NOT errors MATCHES "no .S file beside it defines: Absent \\(as"
   OR errors MATCHES "ByteLoop|PairScan|SkipScan" OR EXISTS ${WORK_DIR}/stamp)
  message(FATAL_ERROR "an undefined routine: exit code ${exit_code}:\n${errors}")
endif()
