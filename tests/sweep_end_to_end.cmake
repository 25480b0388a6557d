# Runs the sweep program SWEEP (under EMULATOR when set) the way a user
# does, in the folder WORK_DIR, and checks what it leaves. MODE picks the
# case:
#   json      a short sweep into a JSON file, compact and with every
#             repetition: exit code 0, nothing on standard output or error
#             but the warning a short sweep may give, and Google Benchmark's
#             layout with exactly the cells the grid allows (PYTHON
#             sweep_json_check.py); then the same sweep as CSV on standard
#             output, alone and against a baseline
#   bad_input flags the sweep cannot run with, found while parsing and after
#             the results file is opened: exit code 2, one line on standard
#             error, nothing on standard output, an existing output file
#             left as it was and no temporary file beside it
#   compare   two sweeps read back by Google Benchmark's comparison tool
#             (PYTHON COMPARE benchmarks old.json new.json), with every
#             repetition (U test included) and compact
#   verdicts  strlen_sweep compare on two fixture sweeps (FIXTURES/compare):
#             cells paired by name, row 1's two names with each other, each
#             with its ratio and verdict; exit code 1 when some cell is
#             slower, 0 when none is, 4 when none could be judged (every
#             cell unsure between machines whose call cost lies apart), 2
#             with one line for a file that is not a sweep's; with three
#             files, how well they repeat
#   user_routines
#             the sweep built over a user's folder of routines (the test
#             fixture) measures them after the eight, each at the offsets
#             its alignment allows, in the manifest's order
#   miscounting
#             the sweep built over a routine that miscounts refuses it by
#             name before measuring: exit code 1, an existing output file
#             left as it was and no temporary file beside it
#   stack_moving
#             the sweep built over a routine that leaves its argument on the
#             stack although it is listed as stdcall refuses it by name, in
#             the grid and in a workload: exit code 1, one line, an existing
#             output file left as it was
#   forks     a sweep of five forks into JSON: each cell with the floors of
#             all (but of a fork whose measurements of it were mostly
#             impossible), the states they gather at, and the context with
#             every fork's processor and clock
#   paired    the sweep built over the twin fixtures, against a baseline: each
#             routine's cells measured beside the baseline's in pairs, the
#             grid's and a workload's, with their ratios, intervals, pairs,
#             forks' ratios and the baseline's twin in the JSON; the byte
#             loop, many times as slow, called slower; exit code 1
#   workloads a short workload run: its cells named by routine, mix,
#             footprint and dependence in Google Benchmark's layout, and
#             the aligned-only routine's cells marked as measured at offset 0
#   texts     workloads of a user's texts (--texts, --texts0), each file's
#             bytes as they are (CR LF endings, a Ctrl-Z, a byte that is no
#             UTF-8, no last ending): the lengths their saved mixes hold,
#             the JSON's cells and sources, the same workload read back by
#             --mix and from standard input; every file it cannot measure
#             refused with exit code 2 and one line, nothing on standard
#             output, no output file or saved mix touched
#   narrow    every default table of a sweep within 100 columns: a grid of
#             the default forks, of one process, against a baseline;
#             workloads alone and against a baseline; a user's texts
#   narrow_compare
#             the same of compare of two sweeps and of three; --details
#             wider, and refused beside CSV or JSON
#   devices   (Windows) the reserved device names, bare, with an extension
#             and in a folder, written in place: exit code 0 and no file made
#   write_failure
#             (Linux) results that cannot be written, to --output /dev/full
#             or to a standard output there, by the sweep and by compare:
#             exit code 3 and one line on standard error
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs the sweep program `program` with the given flags; sets exit_code,
# output and errors.
macro(run_sweep_program program)
  execute_process(COMMAND ${EMULATOR} ${program} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
endmacro()
macro(run_sweep)
  run_sweep_program(${SWEEP} ${ARGN})
endmacro()

# Fails unless kept.json still holds what the test wrote there and no
# temporary file is left beside it.
function(expect_kept_output)
  file(READ ${WORK_DIR}/kept.json kept)
  file(GLOB leftovers ${WORK_DIR}/*.partial)
  if(NOT kept STREQUAL "earlier results\n" OR leftovers)
    message(FATAL_ERROR "the output file was touched: '${kept}' ${leftovers}")
  endif()
endfunction()

# Fails unless the sweep's JSON file `file` is in Google Benchmark's layout
# and holds exactly the cells named after it (PYTHON sweep_json_check.py).
function(expect_json_cells file)
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/sweep_json_check.py
                          ${WORK_DIR}/${file} ${ARGN}
                  RESULT_VARIABLE check_result OUTPUT_VARIABLE check_output)
  if(NOT check_result EQUAL 0)
    message(FATAL_ERROR "${file}:\n${check_output}")
  endif()
endfunction()

# Fails unless standard error is exactly one line matching `pattern`.
function(expect_one_line_error what pattern)
  string(REGEX MATCHALL "\n" newlines "${errors}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL 1 OR NOT errors MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: exit code ${exit_code}, standard error:\n${errors}")
  endif()
endfunction()

# Exit code 0, and nothing on standard error but, from sweeps this short,
# the one line that warns that the figures may not repeat.
function(expect_clean_success what)
  string(REGEX REPLACE "^strlen_sweep: warning: [^\n]*figures may not repeat[^\n]*\n$" ""
         other_errors "${errors}")
  if(NOT exit_code STREQUAL "0" OR NOT other_errors STREQUAL "")
    message(FATAL_ERROR "${what}: exit code ${exit_code}, standard error:\n${errors}")
  endif()
endfunction()

# The small grid whose tables the narrow modes read, and the check they
# make: fails unless every line of the standard output is at most 100
# characters long (`wider` set: unless some line is longer).
set(narrow_grid --lengths 0,5,64,300 --offsets 0,1 --repetitions 3 --time-limit 0.3)
function(expect_narrow what wider)
  string(REPLACE "\n" ";" lines "${output}")
  set(longest 0)
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER longest)
      set(longest ${length})
      set(longest_line "${line}")
    endif()
  endforeach()
  if(NOT exit_code MATCHES "^[014]$" OR longest EQUAL 0
     OR (NOT wider AND longest GREATER 100) OR (wider AND NOT longest GREATER 100))
    message(FATAL_ERROR "${what}: exit code ${exit_code}, longest line ${longest}:\n"
                        "${longest_line}\n${errors}\n${output}")
  endif()
endfunction()

if(MODE STREQUAL "json")
  set(grid --routines QorbStrLen1A,StrSizeA --lengths 0,191 --offsets 0,1 --repetitions 3
           --time-limit 0.2)
  foreach(form IN ITEMS compact all)
    set(all_flag)
    if(form STREQUAL "all")
      set(all_flag --all-repetitions)
    endif()
    run_sweep(${grid} --format json ${all_flag} --output ${form}.json)
    expect_clean_success("the JSON sweep (${form})")
    if(NOT output STREQUAL "")
      message(FATAL_ERROR "standard output is not empty with --output:\n${output}")
    endif()
    file(GLOB leftovers ${WORK_DIR}/*.partial)
    if(leftovers)
      message(FATAL_ERROR "a successful sweep left ${leftovers}")
    endif()

    # QorbStrLen1A at both offsets, StrSizeA (aligned texts only) at offset 0.
    expect_json_cells(${form}.json
                      QorbStrLen1A/len:0/offset:0 QorbStrLen1A/len:191/offset:0
                      QorbStrLen1A/len:0/offset:1 QorbStrLen1A/len:191/offset:1
                      StrSizeA/len:0/offset:0 StrSizeA/len:191/offset:0)
  endforeach()

  run_sweep(${grid} --format csv)
  expect_clean_success("the CSV sweep")
  # The levels column separates its figures with ";", CMake's list separator.
  string(REPLACE ";" "/" output "${output}")
  string(REGEX MATCHALL "[^\r\n]+" rows "${output}")
  list(LENGTH rows row_count)
  list(GET rows 6 last_row)
  if(NOT row_count EQUAL 7 OR NOT last_row MATCHES "^StrSizeA,191,0,")
    message(FATAL_ERROR "CSV on standard output:\n${output}")
  endif()

  # Against a baseline: its own cells say so, the others carry a ratio and
  # a verdict where the baseline measured the same text.
  run_sweep(${grid} --baseline StrSizeA --format csv)
  # The verdicts end the sweep as they end compare: 1 when some cell is
  # slower (QorbStrLen1A is some five times as slow on 191 characters, when
  # a sweep this short confirms it), 0 when none is, 4 with one line when
  # none could be judged.
  set(verdicts_code ${exit_code})
  if(output MATCHES ",slower,")
    set(expected_code 1)
  elseif(NOT output MATCHES ",(faster|same),")
    set(expected_code 4)
    string(REGEX REPLACE "strlen_sweep: no cell could be judged: [^\n]*\n$" "" errors "${errors}")
  else()
    set(expected_code 0)
  endif()
  set(exit_code 0)
  expect_clean_success("the CSV sweep with a baseline")
  if(NOT verdicts_code STREQUAL expected_code)
    message(FATAL_ERROR "a sweep against its baseline: exit code ${verdicts_code}\n${output}")
  endif()
  string(REPLACE ";" "/" output "${output}")
  # Each cell paired with the baseline's of its text: the pairs' ratio, its
  # interval, their count, the verdict, why it is unsure, the threshold and
  # the twin's noise; the baseline's own cell its twin's ratio. Which verdict
  # and reason, and whether a fork kept pairs enough for a ratio, is the
  # machine's draw in so short a sweep: any of them, each reason as the
  # program words it ("the twin's noise above the threshold" too), and no
  # ratio only where the cell is unsure for want of pairs.
  set(paired "[0-9.]+,[0-9.]+,[0-9.]+,[0-9]+")
  set(verdict "(${paired},(faster|slower|same|unsure),[a-z' ]*|,,,,unsure,no pairs)")
  if(NOT output MATCHES "^routine,[^\n]*,ratio,ratio_low,ratio_high,pairs,verdict,reason,threshold,noise,twin_lean,paired_placement_spread\n"
     OR NOT output MATCHES "\nQorbStrLen1A,191,0,[^\n]*,${verdict},[0-9.]+,[0-9.]*,[0-9.]*,[0-9.]*\n"
     OR NOT output MATCHES "\nQorbStrLen1A,191,1,[^\n]*,,,,,,,,,,\n"
     OR NOT output MATCHES "\nStrSizeA,191,0,[^\n]*,(${paired},baseline,,,[0-9.]*|,,,,baseline,,,),,\n")
    message(FATAL_ERROR "CSV with a baseline:\n${output}")
  endif()

elseif(MODE STREQUAL "bad_input")
  file(WRITE ${WORK_DIR}/kept.json "earlier results\n")
  # The last one fails after the results file has been opened: the aligned-
  # only routine has no cell at offset 1.
  foreach(flags IN ITEMS "--lengths;9-3" "--offsets;16" "--routines;nope" "--format;xml"
                         "--repetitions;0" "--bogus" "--lengths;2000000" "--time-limit;0"
                         "--time-limit;nan" "--baseline;_strlen;--threshold;-inf"
                         "--all-repetitions" "--lengths;0-1048576;--offsets;all"
                         "--mix;spec2017,spec2017"
                         "--mix;nosuchmix" "--mix;spec2017;--footprint;100"
                         "--routines;StrSizeA;--offsets;1")
    run_sweep(${flags} --output kept.json)
    string(REGEX MATCHALL "\n" newlines "${errors}")
    list(LENGTH newlines lines)
    if(NOT exit_code STREQUAL "2" OR NOT lines EQUAL 1 OR NOT errors MATCHES "^strlen_sweep: "
       OR NOT output STREQUAL "")
      message(FATAL_ERROR "${flags}: exit code ${exit_code}, standard error:\n${errors}"
                          "standard output:\n${output}")
    endif()
  endforeach()
  run_sweep(--lengths 1 --time-limit 0.1 --output no/such/folder/results.json)
  if(NOT exit_code STREQUAL "2" OR NOT errors MATCHES "no/such/folder/results.json")
    message(FATAL_ERROR "an unwritable output: exit code ${exit_code}, standard error:\n${errors}")
  endif()
  expect_kept_output()

elseif(MODE STREQUAL "compare")
  foreach(run IN ITEMS old new)
    run_sweep(--routines QorbStrLen1A,_strlen --lengths 191 --offsets 0,1 --repetitions 9
              --time-limit 0.5 --format json --all-repetitions --output ${run}.json)
    expect_clean_success("the ${run} sweep")
    run_sweep(--routines QorbStrLen1A,_strlen --lengths 191 --offsets 0,1 --repetitions 9
              --time-limit 0.5 --format json --output ${run}_compact.json)
    expect_clean_success("the ${run} compact sweep")
  endforeach()
  foreach(form IN ITEMS all compact)
    set(suffix)
    if(form STREQUAL "compact")
      set(suffix _compact)
    endif()
    execute_process(COMMAND ${PYTHON} ${COMPARE} benchmarks old${suffix}.json new${suffix}.json
                    WORKING_DIRECTORY ${WORK_DIR}
                    RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT exit_code STREQUAL "0")
      message(FATAL_ERROR "compare.py (${form}): exit code ${exit_code}\n${output}\n${errors}")
    endif()
    foreach(cell IN ITEMS QorbStrLen1A/len:191/offset:0 QorbStrLen1A/len:191/offset:1
                          _strlen/len:191/offset:0 _strlen/len:191/offset:1)
      if(NOT output MATCHES "${cell}_median")
        message(FATAL_ERROR "compare.py (${form}) shows no median for ${cell}:\n${output}")
      endif()
      if(form STREQUAL "all" AND NOT output MATCHES "${cell}_pvalue")
        message(FATAL_ERROR "compare.py shows no U test for ${cell}:\n${output}")
      endif()
    endforeach()
  endforeach()
elseif(MODE STREQUAL "verdicts")
  set(old ${FIXTURES}/compare/old.json)
  set(new ${FIXTURES}/compare/new.json)
  run_sweep(compare ${old} ${new} --format csv --output verdicts.csv)
  file(READ ${WORK_DIR}/verdicts.csv verdicts)
  set(expected "name,routine,old_core_cycles,new_core_cycles,ratio,verdict,reason
lstrlenA/len:16/offset:0,lstrlenA,10.0000,10.2000,1.020000,same,
_strlen/len:16/offset:0,_strlen,8.0000,8.1000,1.012500,same,
_strlen/len:191/offset:0,_strlen,20.0000,24.0000,1.200000,slower,
QorbStrLen1A/len:191/offset:0,QorbStrLen1A,100.0000,118.5000,1.185000,unsure,levels overlap
StrSizeA/len:191/offset:0,StrSizeA,20.0000,30.0000,1.500000,unsure,unconfirmed
StrSizeA/len:1024/offset:0,StrSizeA,90.0000,70.0000,0.777778,faster,
quorv_szlen/len:640/offset:0,quorv_szlen,80.0000,95.0000,1.187500,unsure,unsettled
")
  if(NOT exit_code STREQUAL "1" OR NOT verdicts STREQUAL expected)
    message(FATAL_ERROR "compare: exit code ${exit_code}, ${errors}\n${verdicts}")
  endif()
  # The cell only old holds and the one only new holds are left out, and
  # said to be: CSV has no room for it but standard error.
  expect_one_line_error("the cells left out of the CSV"
                        "^strlen_sweep: 2 cells left out, which only one of the two sweeps holds\n$")
  run_sweep(compare ${old} ${new})
  if(NOT output MATCHES "^strlen_sweep compare: .*\n7 cells in both, 2 left out, "
     OR NOT errors STREQUAL "")
    message(FATAL_ERROR "the cells left out of the table: ${errors}\n${output}")
  endif()
  run_sweep(compare ${old} ${new} --format json)
  string(JSON left_out GET "${output}" context left_out_cells)
  if(NOT left_out EQUAL 2 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "the cells left out of the JSON: ${errors}\n${output}")
  endif()
  # No cell slower: exit code 0; a table with the routines' summary.
  run_sweep(compare ${old} ${old})
  if(NOT exit_code STREQUAL "0" OR NOT output MATCHES "_strlen +2 +1.0000 +0 +0 +2 +0")
    message(FATAL_ERROR "compare with itself: exit code ${exit_code}, ${errors}\n${output}")
  endif()
  # The same floors on machines whose call that only returns cost 4 and 6
  # core cycles: nothing of the code can be told, so no cell is `same`
  # either (that would pass a slower build on a faster machine), whatever
  # its verdict on one machine would have been (one is unconfirmed), and
  # compare says it judged nothing.
  file(READ ${old} old_json)
  foreach(probe_ticks IN ITEMS 2 3)
    string(REPLACE "\"context\": {" "\"context\": {\"call_probe_ticks\": {\"stdcall\": ${probe_ticks}},"
           probed "${old_json}")
    file(WRITE ${WORK_DIR}/old_probe_${probe_ticks}.json "${probed}")
  endforeach()
  run_sweep(compare old_probe_2.json old_probe_3.json --format csv)
  string(REGEX MATCHALL "\n[^\n]*,unsure,a call cost the two sweeps' machines apart" apart
         "${output}")
  list(LENGTH apart apart_cells)
  expect_one_line_error("the same floors on machines apart"
                        "^strlen_sweep: no cell could be judged: all 8 are unsure \\(8 a call cost the two sweeps' machines apart\\)\n$")
  if(NOT exit_code STREQUAL "4" OR NOT apart_cells EQUAL 8)
    message(FATAL_ERROR "the same floors on machines apart: exit code ${exit_code}\n${output}")
  endif()
  # Three files: how well they repeat. old against itself agrees in all
  # its cells; new shares seven of them.
  run_sweep(compare ${old} ${old} ${new})
  if(NOT exit_code STREQUAL "0" OR NOT output MATCHES "how 3 sweeps repeat"
     OR NOT output MATCHES "\nall +7 +" OR NOT output MATCHES "7 cells in all of them, 2 left out")
    message(FATAL_ERROR "compare of three: exit code ${exit_code}, ${errors}\n${output}")
  endif()
  # Sweeps of four forks, the new routine twice as slow in every fork: no
  # rank test of four forks a side can call it, and compare says that it
  # could judge nothing, with an exit code of its own, rather than pass.
  # So does a comparison whose every cell the call-cost rule left unsure:
  # six forks a side, twice as slow, and a call that only returns cost
  # the second sweep 30 % more.
  function(write_forked_sweep file forks cycles probe)
    set(floors ${cycles})
    foreach(fork RANGE 2 ${forks})
      string(APPEND floors ", ${cycles}.0${fork}")
    endforeach()
    file(WRITE ${WORK_DIR}/${file} "
{\"context\": {\"ticks_per_core_cycle\": 1, \"call_probe_ticks\": {\"stdcall\": ${probe}}},
 \"benchmarks\": [
 {\"run_name\": \"_strlen/len:16/offset:0\", \"run_type\": \"aggregate\",
  \"aggregate_name\": \"min\", \"core_cycles\": ${cycles}, \"confirmed\": true,
  \"fork_floors\": [${floors}]}]}
")
  endfunction()
  write_forked_sweep(four_old.json 4 10 4)
  write_forked_sweep(four_new.json 4 20 4)
  write_forked_sweep(six_old.json 6 10 4)
  write_forked_sweep(six_new.json 6 20 4)
  write_forked_sweep(six_new_slow_machine.json 6 20 5.2)
  run_sweep(compare four_old.json four_new.json --format csv)
  expect_one_line_error("four forks a side"
                        "^strlen_sweep: no cell could be judged: all 1 are unsure \\(1 too few forks to decide\\); sweeps of 5 forks or more can be judged\n$")
  if(NOT exit_code STREQUAL "4" OR NOT output MATCHES ",2.000000,unsure,too few forks to decide\n")
    message(FATAL_ERROR "four forks a side: exit code ${exit_code}\n${output}")
  endif()
  run_sweep(compare six_old.json six_new.json)
  if(NOT exit_code STREQUAL "1" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "six forks a side: exit code ${exit_code}\n${errors}${output}")
  endif()
  run_sweep(compare six_old.json six_new_slow_machine.json)
  expect_one_line_error("every cell's machines apart"
                        "^strlen_sweep: no cell could be judged: all 1 are unsure \\(1 a call cost the two sweeps' machines apart\\)\n$")
  if(NOT exit_code STREQUAL "4")
    message(FATAL_ERROR "every cell's machines apart: exit code ${exit_code}\n${output}")
  endif()

  # Three that share no cell, as two that share none: nothing to compare.
  file(WRITE ${WORK_DIR}/other_cell.json [=[
{"context": {"ticks_per_core_cycle": 0.5}, "benchmarks": [
 {"run_name": "strlen/len:17/offset:0", "run_type": "aggregate", "aggregate_name": "min",
  "core_cycles": 10.0, "confirmed": true}]}
]=])
  foreach(files IN ITEMS "${old};other_cell.json" "${old};${new};other_cell.json")
    run_sweep(compare ${files})
    expect_one_line_error("compare ${files}" "^strlen_sweep: .*share no cell")
    if(NOT exit_code STREQUAL "2" OR NOT output STREQUAL "")
      message(FATAL_ERROR "compare ${files}: exit code ${exit_code}\n${output}")
    endif()
  endforeach()
  # Floors of no cost and below: unsure, with no ratio, and left out of the
  # routine's mean, which has then nothing to take a mean of.
  run_sweep(compare ${old} ${FIXTURES}/compare/degenerate.json --format csv)
  set(expected "name,routine,old_core_cycles,new_core_cycles,ratio,verdict,reason
_strlen/len:16/offset:0,_strlen,8.0000,0.0000,,unsure,a floor of no cost or below
_strlen/len:191/offset:0,_strlen,20.0000,-3.0000,,unsure,a floor of no cost or below
StrSizeA/len:1024/offset:0,StrSizeA,90.0000,45.0000,0.500000,faster,
")
  if(NOT exit_code STREQUAL "0" OR NOT output STREQUAL expected)
    message(FATAL_ERROR "compare with floors of no cost: exit code ${exit_code}, ${errors}\n${output}")
  endif()
  run_sweep(compare ${old} ${FIXTURES}/compare/degenerate.json --format json)
  string(JSON first_ratio TYPE "${output}" cells 0 ratio)
  string(JSON strlen_mean TYPE "${output}" summary 0 geometric_mean_ratio)
  string(JSON strsizea_mean GET "${output}" summary 1 geometric_mean_ratio)
  if(NOT first_ratio STREQUAL "NULL" OR NOT strlen_mean STREQUAL "NULL"
     OR NOT strsizea_mean EQUAL 0.5)
    message(FATAL_ERROR "compare with floors of no cost as JSON:\n${output}")
  endif()
  # A threshold that is no number is refused before any file is read.
  run_sweep(compare ${old} ${old} --threshold nan)
  expect_one_line_error("--threshold nan" "^strlen_sweep: --threshold: 'nan' is not a number")
  if(NOT exit_code STREQUAL "2" OR NOT output STREQUAL "")
    message(FATAL_ERROR "--threshold nan: exit code ${exit_code}\n${output}")
  endif()
  file(WRITE ${WORK_DIR}/not_a_sweep.json "{\"benchmarks\": []}\n")
  # Row 1 under both its names: two cells that pair as one.
  file(WRITE ${WORK_DIR}/row_one_twice.json [=[
{"context": {"ticks_per_core_cycle": 0.5}, "benchmarks": [
 {"run_name": "strlen/len:16/offset:0", "run_type": "aggregate", "aggregate_name": "min",
  "core_cycles": 10.0, "confirmed": true},
 {"run_name": "lstrlenA/len:16/offset:0", "run_type": "aggregate", "aggregate_name": "min",
  "core_cycles": 10.0, "confirmed": true}]}
]=])
  # A field of the wrong kind: a file that is not a sweep's, not a slower cell.
  file(WRITE ${WORK_DIR}/settled_yes.json [=[
{"context": {"ticks_per_core_cycle": 0.5}, "benchmarks": [
 {"run_name": "strlen/len:16/offset:0", "run_type": "aggregate", "aggregate_name": "min",
  "core_cycles": 10.0, "confirmed": true, "settled": "yes"}]}
]=])
  foreach(bad IN ITEMS not_a_sweep.json no_such_file.json row_one_twice.json settled_yes.json)
    run_sweep(compare ${old} ${bad})
    expect_one_line_error("compare with ${bad}" "^strlen_sweep: .*${bad}")
    if(NOT exit_code STREQUAL "2" OR NOT output STREQUAL "")
      message(FATAL_ERROR "compare with ${bad}: exit code ${exit_code}\n${output}")
    endif()
  endforeach()

elseif(MODE STREQUAL "user_routines")
  run_sweep_program(${USER_FIXTURE_SWEEP} --help)
  if(NOT output MATCHES "_strlen, ByteLoop, PairScan, SkipScan, MmxBlocks")
    message(FATAL_ERROR "the help does not list the user's routines after the eight:\n${output}")
  endif()
  run_sweep_program(${USER_FIXTURE_SWEEP} --routines MmxBlocks,_strlen,PairScan,ByteLoop,SkipScan
                    --lengths 5 --offsets 0,3 --repetitions 1 --time-limit 0.1 --format csv)
  expect_clean_success("the user's routines")
  string(REPLACE ";" "/" output "${output}")
  string(REGEX MATCHALL "[^\n]+" rows "${output}")
  list(REMOVE_AT rows 0)
  set(cells)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^[A-Za-z_]+,[0-9]+,[0-9]+" cell "${row}")
    list(APPEND cells "${cell}")
  endforeach()
  # PairScan takes 16-byte-aligned texts only.
  set(expected _strlen,5,0 _strlen,5,3 ByteLoop,5,0 ByteLoop,5,3 PairScan,5,0 SkipScan,5,0
               SkipScan,5,3 MmxBlocks,5,0 MmxBlocks,5,3)
  if(NOT cells STREQUAL expected)
    message(FATAL_ERROR "cells:\n  ${cells}\nexpected:\n  ${expected}\n${output}")
  endif()

elseif(MODE STREQUAL "miscounting")
  file(WRITE ${WORK_DIR}/kept.json "earlier results\n")
  run_sweep_program(${MISCOUNTING_SWEEP} --routines _strlen,Miscount --lengths 4-6 --offsets 0
                    --repetitions 1 --time-limit 0.1 --output kept.json)
  if(NOT exit_code STREQUAL "1")
    message(FATAL_ERROR "a miscounting routine: exit code ${exit_code}, standard error:\n${errors}")
  endif()
  expect_one_line_error("a miscounting routine"
                        "^strlen_sweep: fork 1 of [0-9]+: Miscount gave 6 for a text of length 5 at offset 0")
  expect_kept_output()

elseif(MODE STREQUAL "stack_moving")
  file(WRITE ${WORK_DIR}/kept.json "earlier results\n")
  foreach(cells IN ITEMS "--lengths;4" "--mix;uniform:1-9")
    run_sweep_program(${STACK_MOVING_SWEEP} --routines _strlen,StackSlip ${cells} --repetitions 1
                      --time-limit 0.1 --output kept.json)
    if(NOT exit_code STREQUAL "1")
      message(FATAL_ERROR "${cells}: exit code ${exit_code}, standard error:\n${errors}")
    endif()
    expect_one_line_error("a routine that moves the stack pointer (${cells})"
                          "^strlen_sweep: fork 1 of [0-9]+: StackSlip moved the stack pointer by -[0-9]+ bytes")
    expect_kept_output()
  endforeach()

elseif(MODE STREQUAL "forks")
  run_sweep(--forks 5 --routines _strlen,StrSizeA --lengths 0,191 --offsets 0,1 --time-limit 0.8
            --format json --output forks.json)
  expect_clean_success("a sweep of five forks")
  execute_process(COMMAND ${PYTHON} -c "
import json, sys
sweep = json.load(open(sys.argv[1]))
context = sweep['context']
assert context['forks'] == 5, context['forks']
assert len(context['fork_runs']) == 5, context['fork_runs']
assert all(run['passes'] >= 3 and run['ticks_per_core_cycle'] > 0 for run in context['fork_runs'])
minimums = [entry for entry in sweep['benchmarks'] if entry.get('aggregate_name') == 'min']
assert len(minimums) == 6, [entry['run_name'] for entry in minimums]
for entry in minimums:
    floors = sorted(entry['fork_floors'])
    # A fork most of whose measurements of a cell the machine made
    # impossible gives it no floor: every fork's floor where none was.
    assert len(floors) == 5 or entry['impossible_measurements'] > 0, entry
    assert sum(state['forks'] for state in entry['states']) == len(floors), entry
    # The lowest state two forks found, confirmed; the least floor where
    # no two forks agree; none where no fork gave one.
    shared = [state for state in entry['states'] if state['forks'] >= 2]
    assert entry['confirmed'] == bool(shared), entry
    assert entry['ticks'] == (shared[0]['ticks'] if shared else floors[0] if floors else 0), entry
" ${WORK_DIR}/forks.json RESULT_VARIABLE check_result ERROR_VARIABLE check_errors)
  if(NOT check_result EQUAL 0)
    message(FATAL_ERROR "the JSON of five forks:\n${check_errors}")
  endif()

elseif(MODE STREQUAL "paired")
  # Each fork measures every cell in thirty passes at least (270 repetitions
  # over the nine forks of a default sweep), so that each fork's ratio is the
  # centre of a hundred pairs or more, and its floor the lowest of thirty:
  # what the machine does to the processor moves neither unless it disturbs
  # nearly every measurement of one side. With the three passes a loaded
  # machine leaves a sweep this short, two disturbed measurements of one side
  # of the twin in one fork gave the twin a noise beyond the byte loop's
  # change, and a fork whose three measurements of a cell were all disturbed a
  # placement spread beyond it: the byte loop's cells were unsure, not slower,
  # and the sweep's exit code 4.
  foreach(cells IN ITEMS "--lengths;64,1024;--offsets;0" "--mix;uniform:200-400;--footprint;4K")
    run_sweep_program(${TWINS_SWEEP} --routines TwinBlocksA,TwinBlocksB,ByteSteps ${cells}
                      --baseline TwinBlocksA --repetitions 270 --time-limit 1.5 --format json
                      --output paired.json)
    string(REGEX REPLACE "^strlen_sweep: warning: [^\n]*figures may not repeat[^\n]*\n" ""
           other_errors "${errors}")
    if(NOT exit_code STREQUAL "1" OR NOT other_errors STREQUAL "")
      message(FATAL_ERROR "a paired sweep (${cells}): exit code ${exit_code}\n${errors}")
    endif()
    execute_process(COMMAND ${PYTHON} -c "
import json, sys
sweep = json.load(open(sys.argv[1]))
assert sweep['context']['threshold'] == 0.05, sweep['context']
minimums = [entry for entry in sweep['benchmarks'] if entry.get('aggregate_name') == 'min']
assert len(minimums) > 0
noises = set()
for entry in minimums:
    name = entry['run_name']
    if name.startswith('TwinBlocksA/'):
        twin = entry['twin']
        assert entry['verdict'] == 'baseline' and twin['pairs'] > 0, entry
        assert twin['ratio_low'] <= twin['ratio'] <= twin['ratio_high'], twin
        assert 0.5 < twin['ratio'] < 2, twin
        # The twin's noise is the run's, pooled over its cells.
        noises.add(twin['noise'])
        assert twin['noise'] is not None and twin['noise'] >= 0, twin
        continue
    assert entry['pairs'] > 0 and len(entry['fork_ratios']) == sweep['context']['forks'], entry
    assert entry['ratio_low'] <= entry['ratio'] <= entry['ratio_high'], entry
    assert entry['threshold'] >= 0.05, entry
    assert entry['noise'] == entry['threshold'] or entry['threshold'] == 0.05, entry
    if name.startswith('ByteSteps/'):
        assert entry['ratio'] > 2 and entry['verdict'] == 'slower', entry
    else:
        assert 0.7 < entry['ratio'] < 1.4, entry
assert len(noises) == 1, noises
" ${WORK_DIR}/paired.json RESULT_VARIABLE check_result ERROR_VARIABLE check_errors)
    if(NOT check_result EQUAL 0)
      message(FATAL_ERROR "the JSON of a paired sweep (${cells}):\n${check_errors}")
    endif()
  endforeach()

elseif(MODE STREQUAL "narrow")
  set(mix --mix spec2017,uniform:0-20 --repetitions 3 --time-limit 0.3)
  file(WRITE ${WORK_DIR}/my-texts.txt "a text of some length\nshort\n\na rather longer line of text\n")
  foreach(case IN ITEMS "grid of forks|${narrow_grid}" "one process|${narrow_grid};--forks;1"
                        "grid against a baseline|${narrow_grid};--baseline;_strlen"
                        "workloads|${mix}" "workloads against a baseline|${mix};--baseline;_strlen"
                        "a user's texts|--texts;my-texts.txt;--repetitions;3;--time-limit;0.3")
    string(REPLACE "|" ";" case "${case}")
    list(POP_FRONT case what)
    run_sweep(${case})
    expect_narrow("${what}" FALSE)
  endforeach()

elseif(MODE STREQUAL "narrow_compare")
  run_sweep(${narrow_grid} --forks 1 --format json --output a.json)
  run_sweep(${narrow_grid} --forks 1 --format json --output b.json)
  run_sweep(compare a.json b.json)
  expect_narrow("compare of two" FALSE)
  run_sweep(compare a.json b.json a.json)
  expect_narrow("compare of three" FALSE)
  run_sweep(compare a.json b.json --details)
  expect_narrow("compare --details" TRUE)
  run_sweep(${narrow_grid} --baseline _strlen --details)
  expect_narrow("--details" TRUE)
  foreach(format IN ITEMS csv json)
    run_sweep(${narrow_grid} --details --format ${format})
    if(NOT exit_code STREQUAL "2" OR NOT output STREQUAL "")
      message(FATAL_ERROR "--details --format ${format}: exit code ${exit_code}\n${output}")
    endif()
    expect_one_line_error("--details --format ${format}"
                          "^strlen_sweep: --details widens the table: CSV and JSON hold")
  endforeach()

elseif(MODE STREQUAL "workloads")
  set(workload --routines QorbStrLen1A,StrSizeA --mix uniform:0-20 --footprint 4K --repetitions 3
               --time-limit 0.2)
  run_sweep(${workload} --format json --output workloads.json)
  expect_clean_success("the workload run")
  set(cells)
  foreach(routine IN ITEMS QorbStrLen1A StrSizeA)
    foreach(dependence IN ITEMS independent chained)
      list(APPEND cells ${routine}/mix:uniform:0-20/footprint:4096/${dependence})
    endforeach()
  endforeach()
  expect_json_cells(workloads.json ${cells})
  run_sweep(${workload} --format csv)
  expect_clean_success("the workload run as CSV")
  string(REPLACE ";" "/" output "${output}")
  string(REGEX MATCHALL "[^\n]+" rows "${output}")
  list(GET rows 0 header)
  list(GET rows 1 first)
  list(GET rows 4 last)
  if(NOT header MATCHES "^routine,mix,footprint,dependence,aligned_starts,mean_length,"
     OR NOT first MATCHES "^QorbStrLen1A,uniform:0-20,4096,independent,0,"
     OR NOT last MATCHES "^StrSizeA,uniform:0-20,4096,chained,1,")
    message(FATAL_ERROR "the workload run as CSV:\n${output}")
  endif()

  # A mix on standard input, as a shell's `--mix <(...)` gives one: the
  # sweep reads it once and every one of its forks measures what it read.
  # A Windows program has no /dev/stdin (under Wine it reads as empty);
  # there the texts mode reads standard input, with --texts -.
  if(NOT EMULATOR)
    file(WRITE ${WORK_DIR}/piped_mix.txt "12 5 0\n40 2 3\n")
    execute_process(COMMAND ${SWEEP} --routines _strlen --mix /dev/stdin --footprint 4K
                            --dependence independent --forks 6 --repetitions 6 --time-limit 0.3
                            --format csv
                    INPUT_FILE ${WORK_DIR}/piped_mix.txt WORKING_DIRECTORY ${WORK_DIR}
                    RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    expect_clean_success("a mix on standard input")
    if(NOT output MATCHES "\n_strlen,stdin,4096,independent,0,[0-9.]+,[^\n]*,6,[0-9.]+,")
      message(FATAL_ERROR "a mix on standard input:\n${output}")
    endif()
  endif()

elseif(MODE STREQUAL "texts")
  # The files byte for byte, as CMake's strings cannot hold a NUL.
  execute_process(COMMAND ${PYTHON} -c [=[
import os, sys
os.chdir(sys.argv[1])
files = {
    'lines.txt': b'one\r\ntwo\r\n\r\nfour\x1a\xff\n\r\r\nlast',
    'paths.bin': b'a/b\0a/bc\r\n\0\0',
    'empty.txt': b'',
    'nul_line.txt': b'fine\nnot\0fine\n',
    'long.txt': b'x' * 5000 + b'\n',
    'huge.txt': b'y' * 1048577,
}
for name, data in files.items():
    open(name, 'wb').write(data)
os.mkdir('folder')
]=] ${WORK_DIR} RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "the texts could not be written: ${made}")
  endif()
  # lines.txt: one, two, "", four^Z\xff, \r (its CR LF the ending), last.
  set(lines_mix "0 1\n1 1\n3 2\n4 1\n6 1\n")
  # paths.bin: a/b, a/bc\r\n, "" (then no last text after the final NUL).
  set(paths_mix "0 1\n3 1\n6 1\n")
  set(quick --routines _strlen --footprint 4K --dependence independent --time-limit 0.3)

  # Two files of texts beside a mix named, in six forks against a baseline,
  # each derived mix saved.
  run_sweep(--routines _strlen,StrSizeA --texts lines.txt --mix uniform:1-4 --texts0 paths.bin
            --footprint 4K --dependence independent --forks 6 --baseline _strlen --time-limit 0.5
            --format json --output texts.json --save-mix lines.mix --save-mix paths.mix)
  # StrSizeA takes aligned texts only: no cell of another routine measured
  # the baseline's texts, which the sweep says, with its exit code.
  string(REGEX REPLACE "strlen_sweep: no cell to judge: [^\n]*\n$" "" errors "${errors}")
  if(exit_code STREQUAL "4")
    set(exit_code 0)
  endif()
  expect_clean_success("a workload of texts")
  set(cells)
  foreach(routine IN ITEMS StrSizeA _strlen)
    foreach(mix IN ITEMS uniform:1-4 texts:lines.txt texts:paths.bin)
      list(APPEND cells ${routine}/mix:${mix}/footprint:4096/independent)
    endforeach()
  endforeach()
  expect_json_cells(texts.json ${cells})
  execute_process(COMMAND ${PYTHON} -c "
import json, sys
sweep = json.load(open(sys.argv[1]))
texts = sweep['context']['texts']
assert [(t['mix'], t['file'], t['separated_by'], t['texts'], t['longest_length']) for t in texts] == [
    ('texts:lines.txt', 'lines.txt', 'lines', 6, 6),
    ('texts:paths.bin', 'paths.bin', 'NUL bytes', 3, 6)], texts
assert abs(texts[0]['mean_length'] - 17 / 6) < 1e-9 and texts[1]['mean_length'] == 3, texts
verdicts = [entry.get('verdict') for entry in sweep['benchmarks']
            if entry.get('aggregate_name') == 'min' and entry['run_name'].startswith('_strlen/')]
assert verdicts == ['baseline'] * 3, verdicts
" ${WORK_DIR}/texts.json RESULT_VARIABLE check_result ERROR_VARIABLE check_errors)
  if(NOT check_result EQUAL 0)
    message(FATAL_ERROR "the JSON of a workload of texts:\n${check_errors}")
  endif()
  foreach(saved IN ITEMS lines paths)
    file(READ ${WORK_DIR}/${saved}.mix text)
    string(REGEX MATCH "^# texts:[^\n]*, ([0-9]+) texts, [0-9.]+ bytes on average, the longest 6 bytes[^\n]*\n# [^\n]*\n"
           comments "${text}")
    string(REPLACE "${comments}" "" lengths "${text}")
    if(NOT comments OR NOT lengths STREQUAL "${${saved}_mix}")
      message(FATAL_ERROR "${saved}.mix:\n${text}")
    endif()
  endforeach()

  # The same workloads from the saved mixes and from standard input: the
  # same texts drawn, so the same mean length measured.
  function(mean_lengths)
    string(REGEX MATCHALL "\n_strlen,[^,]+,4096,independent,0,[0-9.]+" rows "${output}")
    string(REGEX REPLACE "\n_strlen,[^,]+,4096,independent,0," "" means "${rows}")
    set(means "${means}" PARENT_SCOPE)
  endfunction()
  run_sweep(${quick} --texts lines.txt --texts0 paths.bin --format csv)
  expect_clean_success("the texts as CSV")
  mean_lengths()
  set(from_texts "${means}")
  run_sweep(${quick} --mix lines.mix,paths.mix --format csv)
  expect_clean_success("the saved mixes")
  mean_lengths()
  list(LENGTH from_texts count)
  if(NOT count EQUAL 2 OR NOT means STREQUAL from_texts)
    message(FATAL_ERROR "the saved mixes measured ${means}, the texts ${from_texts}:\n${output}")
  endif()
  foreach(piped IN ITEMS "--texts;lines.txt;0" "--texts0;paths.bin;1")
    list(GET piped 0 flag)
    list(GET piped 1 file)
    list(GET piped 2 index)
    execute_process(COMMAND ${EMULATOR} ${SWEEP} ${quick} ${flag} - --format csv
                    INPUT_FILE ${WORK_DIR}/${file} WORKING_DIRECTORY ${WORK_DIR}
                    RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    expect_clean_success("${flag} - from ${file}")
    mean_lengths()
    list(GET from_texts ${index} expected)
    if(NOT output MATCHES "\n_strlen,texts:stdin," OR NOT means STREQUAL expected)
      message(FATAL_ERROR "${flag} - from ${file}: mean ${means}, not ${expected}:\n${output}")
    endif()
  endforeach()

  # Every file it cannot measure, refused before anything is written.
  file(WRITE ${WORK_DIR}/kept.json "earlier results\n")
  file(WRITE ${WORK_DIR}/kept.mix "earlier mix\n")
  set(keep --output kept.json --save-mix kept.mix)
  foreach(bad IN ITEMS
          "--texts;empty.txt;${keep}|holds no text"
          "--texts0;empty.txt;${keep}|holds no text"
          "--texts;nul_line.txt;${keep}|line 2: a NUL byte.*--texts0"
          "--texts;long.txt;--footprint;4K;${keep}|1 text is longer than footprint 4096 holds.*--footprint 5K or more"
          "--texts;huge.txt;--footprint;4M;${keep}|1 text is longer than the sweep's longest, 1048576 bytes \\(the longest: 1048577 bytes\\)"
          "--texts;folder;${keep}|'folder' is a folder"
          "--texts;no_such_texts.txt;${keep}|'no_such_texts.txt' cannot be read"
          "--texts;lines.txt;--output;kept.json;--save-mix;folder|cannot write the mix to 'folder': it is a folder"
          "--texts;lines.txt;--output;kept.json;--save-mix;lines.txt|would replace the texts of --texts 'lines.txt'")
    string(REPLACE "|" ";" bad "${bad}")
    list(POP_BACK bad pattern)
    run_sweep(${bad} --routines _strlen --time-limit 0.1)
    expect_one_line_error("${bad}" "^strlen_sweep: [^\n]*${pattern}")
    if(NOT exit_code STREQUAL "2" OR NOT output STREQUAL "")
      message(FATAL_ERROR "${bad}: exit code ${exit_code}\n${output}")
    endif()
    expect_kept_output()
    file(READ ${WORK_DIR}/kept.mix kept_mix)
    file(READ ${WORK_DIR}/lines.txt lines_kept HEX)
    if(NOT kept_mix STREQUAL "earlier mix\n" OR NOT lines_kept MATCHES "^6f6e650d0a")
      message(FATAL_ERROR "${bad} touched kept.mix or lines.txt: '${kept_mix}'")
    endif()
  endforeach()
  # Standard input that is a terminal, through script(1) where there is
  # one (Linux: a Windows console under Wine draws its own line).
  find_program(SCRIPT script)
  if(SCRIPT AND NOT EMULATOR)
    execute_process(COMMAND ${SCRIPT} -qec "${SWEEP} --routines _strlen --texts -" /dev/null
                    INPUT_FILE /dev/null WORKING_DIRECTORY ${WORK_DIR}
                    RESULT_VARIABLE exit_code OUTPUT_VARIABLE output)
    if(NOT exit_code STREQUAL "2"
       OR NOT output MATCHES "^strlen_sweep: --texts - \\(standard input\\) is a terminal: pipe the texts in")
      message(FATAL_ERROR "standard input a terminal: exit code ${exit_code}\n${output}")
    endif()
  endif()

elseif(MODE STREQUAL "devices")
  file(MAKE_DIRECTORY ${WORK_DIR}/folder)
  foreach(device IN ITEMS NUL nul.json "folder\\NUL" folder/Nul.txt)
    run_sweep(--routines _strlen --lengths 1 --offsets 0 --repetitions 1 --time-limit 0.1
              --format json --output ${device})
    expect_clean_success("--output ${device}")
    file(GLOB_RECURSE made ${WORK_DIR}/*)
    if(made)
      message(FATAL_ERROR "--output ${device} made ${made}")
    endif()
  endforeach()
elseif(MODE STREQUAL "write_failure")
  set(old ${FIXTURES}/compare/old.json)
  foreach(command IN ITEMS
          "--routines;_strlen;--lengths;1;--offsets;0;--repetitions;1;--time-limit;0.1"
          "compare;${old};${old}")
    foreach(where IN ITEMS option standard_output)
      if(where STREQUAL "option")
        run_sweep(${command} --output /dev/full)
        set(pattern "cannot write the results to '/dev/full': ")
      else()
        execute_process(COMMAND ${EMULATOR} ${SWEEP} ${command} OUTPUT_FILE /dev/full
                        WORKING_DIRECTORY ${WORK_DIR}
                        RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
        set(pattern "cannot write the results to standard output: ")
      endif()
      # A sweep this short may warn first that its figures may not repeat.
      string(REGEX REPLACE "^strlen_sweep: warning: [^\n]*figures may not repeat[^\n]*\n" ""
             errors "${errors}")
      expect_one_line_error("${command} to ${where}" "^strlen_sweep: ${pattern}")
      if(NOT exit_code STREQUAL "3")
        message(FATAL_ERROR "${command} to ${where}: exit code ${exit_code}\n${errors}")
      endif()
    endforeach()
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
