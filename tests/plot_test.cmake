# scripts/plot (PLOT) on short sweeps by the program SWEEP (under EMULATOR
# when set), in the folder WORK_DIR: a grid, the same grid against a
# baseline, a workload run, and the comparison of the two grids
# (strlen_sweep compare). PYTHON runs plot_svg_check.py beside this file.
# MODE picks the case:
#   picture    the grid, the workload run and the comparison as PNG (the
#              default name beside the JSON); all four as SVG, with every
#              routine's line (a workload run's: every bar) drawn, found by
#              the id the plot gives it, and every panel's ticks labelled
#              in plain numbers; in the grid and the workload run, where a
#              cell has several states (one cell of each made to have three,
#              another one), a marker for each in its line's or bar's group,
#              and none elsewhere; the grid also as a sweep from before forks
#              wrote it; in each ratio picture one cell's ratio is null,
#              which is no point to draw; where cells give the interval of
#              their ratio, a bar across each point
#   bad_files  an empty file, a sweep's JSON cut short, a file that is not
#              JSON, JSON nested too deep, JSON that is not a sweep's, and a
#              table of the four files with one member of the wrong type or
#              out of range (a ratio's interval: half of one, one that does
#              not hold its ratio, one of a cell without a ratio):
#              exit code 2, one line on standard error, and no file made
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Writes the sweep program's JSON for the given flags to `output` (compare
# ends with exit code 1 when some cell is slower).
function(sweep_json output)
  execute_process(COMMAND ${EMULATOR} ${SWEEP} ${ARGN} --format json --output ${output}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
  if(NOT exit_code MATCHES "^[01]$" OR NOT EXISTS ${WORK_DIR}/${output})
    message(FATAL_ERROR "strlen_sweep ${ARGN}: exit code ${exit_code}\n${errors}")
  endif()
endfunction()

set(grid_flags --routines StrSizeA,_strlen,quorv_szlen --lengths 0-3,64,191 --offsets 0,1
               --repetitions 3 --time-limit 0.3)
sweep_json(sweep.json ${grid_flags})
sweep_json(baseline.json ${grid_flags} --baseline quorv_szlen)
sweep_json(workloads.json --routines StrSizeA,_strlen --mix uniform:0-20 --footprint 4K,8K
                          --repetitions 3 --time-limit 0.2)
sweep_json(comparison.json compare sweep.json baseline.json)
# The lines of the grid: each routine at each offset it runs at.
set(grid_lines StrSizeA/offset:0 _strlen/offset:0 _strlen/offset:1 quorv_szlen/offset:0
               quorv_szlen/offset:1)

macro(run_plot)
  execute_process(COMMAND ${PLOT} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
endmacro()

# Sets `out` to the index of the first of the benchmarks in the JSON text
# `json` whose `member` is `value`; fails when none is.
function(index_of out json member value)
  string(JSON count LENGTH "${json}" benchmarks)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON found ERROR_VARIABLE absent GET "${json}" benchmarks ${index} ${member})
    if(NOT absent AND found STREQUAL "${value}")
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no benchmark has ${member} ${value}")
endfunction()

# Writes to `output` the JSON file `input` with the member at `path` (a
# list of names and indices) set to `value`, JSON text taken as it is
# (NaN too, which is not JSON but which Python's reader takes).
function(json_with_member output input path value)
  file(READ ${WORK_DIR}/${input} json)
  string(JSON json SET "${json}" ${path} "\"@value@\"")
  string(REPLACE "\"@value@\"" "${value}" json "${json}")
  file(WRITE ${WORK_DIR}/${output} "${json}")
endfunction()

# Writes to `output` the JSON file `input` with the ratio of the cell at
# `path` (a list of names and indices) set to 1 and given the interval 0.9
# to 1.2 around it.
function(with_interval output input path)
  json_with_member(${output} ${input} "${path};ratio" 1)
  json_with_member(${output} ${output} "${path};ratio_low" 0.9)
  json_with_member(${output} ${output} "${path};ratio_high" 1.2)
endfunction()

# Plots `json` to its PNG beside it and fails unless that is a PNG picture
# of at least 20 kB.
function(expect_png_of json)
  run_plot(${json})
  if(NOT exit_code STREQUAL "0")
    message(FATAL_ERROR "plot of ${json}: exit code ${exit_code}\n${errors}")
  endif()
  string(REGEX REPLACE "\\.json$" ".png" png ${json})
  file(READ ${WORK_DIR}/${png} signature LIMIT 8 HEX)
  file(SIZE ${WORK_DIR}/${png} size)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR size LESS 20000)
    message(FATAL_ERROR "${png} is no PNG picture: signature ${signature}, ${size} bytes")
  endif()
endfunction()

# Plots `json` to the SVG picture `svg` and fails unless it holds, for each
# id after it, a line or bar drawn through at least two points under that
# id: the plot names each by what it shows and where ("cost/_strlen/
# offset:1", a panel's line; a bar by its cell), so a picture whose lines
# or bars are missing fails here whatever else it holds.
function(expect_drawn json svg)
  run_plot(${json} --output ${svg})
  if(NOT exit_code STREQUAL "0")
    message(FATAL_ERROR "plot of ${json} to SVG: exit code ${exit_code}\n${errors}")
  endif()
  file(READ ${WORK_DIR}/${svg} picture)
  if(NOT picture MATCHES "^<\\?xml" OR NOT picture MATCHES "</svg>\n*$")
    message(FATAL_ERROR "${svg} is no SVG picture")
  endif()
  foreach(id IN LISTS ARGN)
    if(NOT picture MATCHES "<g id=\"${id}\">[ \n]*<path d=\"M [^\"]*\nL ")
      message(FATAL_ERROR "${svg}, of ${json}, has no line or bar ${id}")
    endif()
  endforeach()
endfunction()

# Fails unless every panel of the SVG picture `svg` labels two or more
# ticks of each of `axes` (x, y or xy), all in plain numbers: 0.8, 1.25,
# 4096, never 2 x 10^0.
function(expect_plain_ticks svg axes)
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/plot_svg_check.py ticks
                          ${WORK_DIR}/${svg} ${axes}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE faults ERROR_VARIABLE faults)
  if(NOT exit_code STREQUAL "0")
    message(FATAL_ERROR "${svg}: tick labels\n${faults}")
  endif()
endfunction()

# Fails unless the SVG picture `svg` of `json` marks each state of every cell
# that has several in the group of the cell's line or bar, and no other.
function(expect_states json svg)
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/plot_svg_check.py states
                          ${WORK_DIR}/${json} ${WORK_DIR}/${svg}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE faults ERROR_VARIABLE faults)
  if(NOT exit_code STREQUAL "0")
    message(FATAL_ERROR "${svg}, of ${json}: states\n${faults}")
  endif()
endfunction()

# Gives, in the JSON file `json`, the min of the cell `name` the states
# `several` (a JSON list) and that of the cell `single` one state.
function(set_states json name several single)
  file(READ ${WORK_DIR}/${json} text)
  index_of(entry "${text}" run_name ${name})
  json_with_member(${json} ${json} "benchmarks;${entry};states" "${several}")
  index_of(entry "${text}" run_name ${single})
  json_with_member(${json} ${json} "benchmarks;${entry};states"
                   "[{\"ticks\": 3.1, \"core_cycles\": 5.4, \"forks\": 6}]")
endfunction()

set(three_states "[{\"ticks\": 2.2, \"core_cycles\": 3.8, \"forks\": 3},
                   {\"ticks\": 2.7, \"core_cycles\": 4.7, \"forks\": 2},
                   {\"ticks\": 3.4, \"core_cycles\": 5.9, \"forks\": 1}]")

if(MODE STREQUAL "picture")
  foreach(json IN ITEMS sweep.json workloads.json comparison.json)
    expect_png_of(${json})
  endforeach()

  # A grid: each routine's floors in both views.
  list(TRANSFORM grid_lines PREPEND cost/ OUTPUT_VARIABLE cost_lines)
  list(TRANSFORM grid_lines PREPEND bytes-per-cycle/ OUTPUT_VARIABLE bytes_lines)

  # The grid as a sweep from before forks wrote it, without the forks' floors
  # and states or the context's forks: drawn as ever.
  file(READ ${WORK_DIR}/sweep.json json)
  string(REGEX REPLACE ",[ \n]*\"(fork_floors|states|fork_runs)\" ?: [ \n]*\\[[^]]*\\]" "" json
         "${json}")
  string(REGEX REPLACE ",[ \n]*\"(fork_median|forks)\" ?: [^,\n]*" "" json "${json}")
  if(json MATCHES "\"(fork|states)")
    message(FATAL_ERROR "sweep.json keeps fields of forks: ${CMAKE_MATCH_0}")
  endif()
  file(WRITE ${WORK_DIR}/before_forks.json "${json}")
  expect_drawn(before_forks.json before_forks.svg ${cost_lines} ${bytes_lines})

  # The grid as it is, one cell made to have three states and another one.
  set_states(sweep.json _strlen/len:2/offset:1 "${three_states}" _strlen/len:3/offset:1)
  expect_drawn(sweep.json sweep.svg ${cost_lines} ${bytes_lines})
  expect_plain_ticks(sweep.svg xy)
  expect_states(sweep.json sweep.svg)

  # A workload run: each routine's bar in each panel, independent and chained,
  # one cell made to have three states and another one.
  set(bars)
  foreach(routine IN ITEMS StrSizeA _strlen)
    foreach(footprint IN ITEMS 4096 8192)
      foreach(dependence IN ITEMS independent chained)
        list(APPEND bars
             bytes-per-cycle/${routine}/mix:uniform:0-20/footprint:${footprint}/${dependence})
      endforeach()
    endforeach()
  endforeach()
  set_states(workloads.json _strlen/mix:uniform:0-20/footprint:4096/chained "${three_states}"
             _strlen/mix:uniform:0-20/footprint:8192/chained)
  expect_drawn(workloads.json workloads.svg ${bars})
  expect_plain_ticks(workloads.svg y)
  expect_states(workloads.json workloads.svg)

  # Ratios, one cell's null (a floor of no cost has none): that cell is
  # drawn as no point, and every line still is. The comparison of the two
  # grids, and the grid against the baseline, whose own cells have no
  # ratio.
  json_with_member(comparison.json comparison.json "cells;0;ratio" null)
  json_with_member(comparison.json comparison.json "cells;0;verdict" "\"unsure\"")
  list(TRANSFORM grid_lines PREPEND ratio/ OUTPUT_VARIABLE ratio_lines)
  expect_drawn(comparison.json comparison.svg ${ratio_lines})
  expect_plain_ticks(comparison.svg xy)
  # Intervals of two cells' ratios, as a paired sweep gives them: a bar across
  # each point, in its line's panel.
  set(with_intervals comparison.json)
  foreach(index IN ITEMS 1 2)
    with_interval(intervals.json ${with_intervals} "cells;${index}")
    set(with_intervals intervals.json)
  endforeach()
  file(READ ${WORK_DIR}/comparison.json comparison)
  string(JSON name GET "${comparison}" cells 1 name)
  string(REGEX REPLACE "/len:[0-9]+" "" line ${name})
  expect_drawn(intervals.json intervals.svg interval/${line} ${ratio_lines})
  file(READ ${WORK_DIR}/baseline.json baseline)
  index_of(cell "${baseline}" run_name StrSizeA/len:2/offset:0)
  json_with_member(baseline.json baseline.json "benchmarks;${cell};ratio" null)
  json_with_member(baseline.json baseline.json "benchmarks;${cell};verdict" "\"unsure\"")
  index_of(cell "${baseline}" run_name _strlen/len:2/offset:1)
  with_interval(baseline.json baseline.json "benchmarks;${cell}")
  expect_drawn(baseline.json baseline.svg interval/_strlen/offset:1
               ratio/StrSizeA/offset:0 ratio/_strlen/offset:0 ratio/_strlen/offset:1)
  expect_plain_ticks(baseline.svg xy)

elseif(MODE STREQUAL "bad_files")
  file(READ ${WORK_DIR}/sweep.json sweep)
  string(LENGTH "${sweep}" length)
  math(EXPR half "${length} / 2")
  string(SUBSTRING "${sweep}" 0 ${half} cut_short)
  file(WRITE ${WORK_DIR}/empty.json "")
  file(WRITE ${WORK_DIR}/cut_short.json "${cut_short}")
  file(WRITE ${WORK_DIR}/not_json.json "routine,length,offset\n")
  file(WRITE ${WORK_DIR}/not_a_sweep.json "{\"context\": {}, \"benchmarks\": [{\"name\": \"x\"}]}\n")
  # JSON nested deeper than Python's reader goes.
  string(REPEAT "[" 100000 open)
  string(REPEAT "]" 100000 close)
  file(WRITE ${WORK_DIR}/too_deep.json "${open}${close}\n")
  set(bad_files empty cut_short not_json not_a_sweep too_deep)

  # Real files with one member set to what the plot must refuse:
  # "name|file|path to the member|its value". In the grid, entry 0 is the
  # first cell's min, entry 1 its q1 and entry 5 the second cell's min; in
  # the baseline sweep, `baseline_entry` is the baseline routine's first
  # min and `cell` another routine's; `first_cell` names the comparison's
  # first cell.
  file(READ ${WORK_DIR}/baseline.json baseline)
  index_of(baseline_entry "${baseline}" verdict baseline)
  index_of(cell "${baseline}" run_name StrSizeA/len:2/offset:0)
  file(READ ${WORK_DIR}/comparison.json comparison)
  string(JSON first_cell GET "${comparison}" cells 0 name)
  # The comparison's first cell and the baseline sweep's `cell` with the
  # interval 0.9 to 1.2 around a ratio of 1.
  with_interval(comparison_intervals.json comparison.json "cells;0")
  with_interval(baseline_intervals.json baseline.json "benchmarks;${cell}")
  set(bad_members
      "grid_run_name_not_text|sweep.json|benchmarks 0 run_name|7"
      "grid_run_name_of_no_cell|sweep.json|benchmarks 0 run_name|\"quorv_szlen/length:0\""
      "grid_context_a_list|sweep.json|context|[]"
      "grid_ticks_per_cycle_zero|sweep.json|context ticks_per_core_cycle|0"
      "grid_host_name_not_text|sweep.json|context host_name|5"
      "grid_repetitions_not_whole|sweep.json|context repetitions|\"3\""
      "grid_benchmarks_not_a_list|sweep.json|benchmarks|{}"
      "grid_entry_not_an_object|sweep.json|benchmarks 0|3"
      "grid_run_type_unknown|sweep.json|benchmarks 0 run_type|\"sample\""
      "grid_aggregate_name_not_text|sweep.json|benchmarks 0 aggregate_name|[]"
      "grid_ticks_text|sweep.json|benchmarks 0 ticks|\"2.9\""
      "grid_ticks_true|sweep.json|benchmarks 0 ticks|true"
      "grid_ticks_not_finite|sweep.json|benchmarks 0 ticks|NaN"
      "grid_confirmed_not_true_or_false|sweep.json|benchmarks 0 confirmed|\"no\""
      "grid_cell_without_q1|sweep.json|benchmarks 1 aggregate_name|\"median\""
      "grid_cell_with_two_minima|sweep.json|benchmarks 1 aggregate_name|\"min\""
      "grid_with_a_workload_cell|sweep.json|benchmarks 5 run_name|\"x/mix:m/footprint:1/chained\""
      "grid_forks_zero|sweep.json|context forks|0"
      "grid_fork_floors_a_number|sweep.json|benchmarks 0 fork_floors|3.2"
      "grid_fork_floor_text|sweep.json|benchmarks 0 fork_floors 0|\"3.2\""
      "grid_fork_floor_not_finite|sweep.json|benchmarks 0 fork_floors 1|Infinity"
      "grid_fork_median_null|sweep.json|benchmarks 0 fork_median|null"
      "grid_states_an_object|sweep.json|benchmarks 0 states|{}"
      "grid_state_a_number|sweep.json|benchmarks 0 states 0|3.2"
      "grid_state_ticks_text|sweep.json|benchmarks 0 states 0 ticks|\"3.2\""
      "grid_state_ticks_not_finite|sweep.json|benchmarks 0 states 0 ticks|NaN"
      "grid_state_without_core_cycles|sweep.json|benchmarks 0 states 0|{\"ticks\": 3.2, \"forks\": 1}"
      "grid_state_core_cycles_true|sweep.json|benchmarks 0 states 0 core_cycles|true"
      "grid_state_of_no_fork|sweep.json|benchmarks 0 states 0 forks|0"
      "grid_state_forks_not_whole|sweep.json|benchmarks 0 states 0 forks|1.5"
      "workload_mean_length_text|workloads.json|benchmarks 0 mean_length|\"12\""
      "workload_state_ticks_text|workloads.json|benchmarks 0 states 0 ticks|\"12\""
      "baseline_run_name_not_text|baseline.json|benchmarks ${baseline_entry} run_name|7"
      "baseline_ratio_text|baseline.json|benchmarks ${cell} ratio|\"0.9\""
      "baseline_verdict_unknown|baseline.json|benchmarks ${cell} verdict|\"better\""
      "baseline_verdict_without_ratio|baseline.json|benchmarks ${baseline_entry} verdict|\"same\""
      "baseline_of_two_routines|baseline.json|benchmarks ${cell} verdict|\"baseline\""
      "comparison_context_a_list|comparison.json|context|[\"old\"]"
      "comparison_old_not_text|comparison.json|context old|5"
      "comparison_cells_not_a_list|comparison.json|cells|{}"
      "comparison_without_cells|comparison.json|cells|[]"
      "comparison_cell_not_an_object|comparison.json|cells 0|\"x\""
      "comparison_name_not_text|comparison.json|cells 0 name|7"
      "comparison_name_of_no_cell|comparison.json|cells 0 name|\"_strlen/16\""
      "comparison_cell_twice|comparison.json|cells 1 name|\"${first_cell}\""
      "comparison_ratio_text|comparison.json|cells 0 ratio|\"1.02\""
      "comparison_ratio_not_finite|comparison.json|cells 0 ratio|Infinity"
      "comparison_verdict_not_text|comparison.json|cells 0 verdict|1"
      "comparison_ratio_low_alone|comparison.json|cells 0 ratio_low|0.5"
      "comparison_ratio_high_alone|comparison.json|cells 0 ratio_high|2"
      "comparison_ratio_low_text|comparison_intervals.json|cells 0 ratio_low|\"0.9\""
      "comparison_ratio_high_not_finite|comparison_intervals.json|cells 0 ratio_high|Infinity"
      "comparison_ratio_low_above_ratio|comparison_intervals.json|cells 0 ratio_low|1.1"
      "comparison_ratio_high_below_ratio|comparison_intervals.json|cells 0 ratio_high|0.95"
      "comparison_ratio_low_null|comparison_intervals.json|cells 0 ratio_low|null"
      "comparison_interval_without_ratio|comparison_intervals.json|cells 0 ratio|null"
      "baseline_ratio_low_above_ratio|baseline_intervals.json|benchmarks ${cell} ratio_low|1.5")
  foreach(bad IN LISTS bad_members)
    string(REPLACE "|" ";" fields "${bad}")
    list(GET fields 0 name)
    list(GET fields 1 input)
    list(GET fields 2 path)
    list(GET fields 3 value)
    string(REPLACE " " ";" path "${path}")
    json_with_member(${name}.json ${input} "${path}" "${value}")
    list(APPEND bad_files ${name})
  endforeach()

  foreach(bad IN LISTS bad_files)
    file(GLOB before RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
    run_plot(${bad}.json --output ${bad}.png)
    string(REGEX MATCHALL "\n" newlines "${errors}")
    list(LENGTH newlines lines)
    if(NOT exit_code STREQUAL "2" OR NOT lines EQUAL 1 OR NOT errors MATCHES "^plot: ")
      message(SEND_ERROR "${bad}.json: exit code ${exit_code}, standard error:\n${errors}")
    endif()
    file(GLOB after RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
    if(NOT after STREQUAL before)
      list(REMOVE_ITEM after ${before})
      message(SEND_ERROR "${bad}.json left ${after}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
