# scripts/plot (PLOT) on short sweeps by the program SWEEP (under EMULATOR
# when set), in the folder WORK_DIR: a grid, the same grid against a
# baseline, a workload run, and the comparison of the two grids
# (strlen_sweep compare). PYTHON runs plot_svg_check.py beside this file.
# MODE picks the case:
#   picture    the grid, the workload run and the comparison as PNG (the
#              default names beside the JSON, each file named on standard
#              output: a grid's and a comparison's short texts and long ones
#              apart); all four as SVG, the parts named after --output, with
#              every routine's line (a workload run's: every bar) drawn,
#              found by the id the plot gives it, and every panel's ticks
#              labelled in plain numbers; every line through its confirmed
#              floors alone, each unconfirmed one ringed small and light, and
#              a workload run's unconfirmed bar (the run's fastest, made so)
#              grey, hatched and labelled, no other; where a cell has
#              several states (one cell of the grid and one of the workload
#              run made to have three, one of them one fork's alone, another
#              cell one), a mark for each in its line's or bar's group, those
#              one fork alone found apart, and none elsewhere, but that the
#              short texts' picture marks none above its fast band (one
#              state made far above it) and not the floor's own; that
#              picture's fast band linear, at least half a panel high and
#              each floor in it in its place, beneath a routine made far
#              slower than the others at 64 bytes; the routines
#              that take aligned texts only labelled so; the grid also as a
#              sweep from before forks wrote it; in each ratio picture one
#              cell's ratio is null, which is no point to draw; where cells
#              give the interval of their ratio, a bar across each point
#   bad_files  an empty file, a sweep's JSON cut short, a file that is not
#              JSON, JSON nested too deep, JSON that is not a sweep's, and a
#              table of the four files with one member of the wrong type or
#              out of range (a ratio's interval: half of one, one that does
#              not hold its ratio, one of a cell without a ratio); and a
#              picture of two parts sent to one device: exit code 2, one
#              line on standard error, and no file made
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Writes the sweep program's JSON for the given flags to `output` (compare,
# and a sweep against a baseline, end with exit code 1 when some cell is
# slower and 4 when none could be judged).
function(sweep_json output)
  execute_process(COMMAND ${EMULATOR} ${SWEEP} ${ARGN} --format json --output ${output}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
  if(NOT exit_code MATCHES "^[014]$" OR NOT EXISTS ${WORK_DIR}/${output})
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

# Plots with the arguments given and fails unless the plot exits with code
# 2 and one line on standard error, having made no file.
function(expect_refused)
  file(GLOB before RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
  run_plot(${ARGN})
  string(REGEX MATCHALL "\n" newlines "${errors}")
  list(LENGTH newlines lines)
  if(NOT exit_code STREQUAL "2" OR NOT lines EQUAL 1 OR NOT errors MATCHES "^plot: ")
    message(SEND_ERROR "plot ${ARGN}: exit code ${exit_code}, standard error:\n${errors}")
  endif()
  file(GLOB after RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
  if(NOT after STREQUAL before)
    list(REMOVE_ITEM after ${before})
    message(SEND_ERROR "plot ${ARGN} left ${after}")
  endif()
endfunction()

# Writes to `output` the JSON file `input` with the ratio of the cell at
# `path` (a list of names and indices) set to 1 and given the interval 0.9
# to 1.2 around it.
function(with_interval output input path)
  json_with_member(${output} ${input} "${path};ratio" 1)
  json_with_member(${output} ${output} "${path};ratio_low" 0.9)
  json_with_member(${output} ${output} "${path};ratio_high" 1.2)
endfunction()

# Plots `json` with the further arguments (--output FILE, or none for PNG
# pictures beside it) and fails unless it exits with 0 having written the
# files `files` (a list), each named on a line of standard output.
function(plot_to json files)
  run_plot(${json} ${ARGN})
  string(REGEX REPLACE "\n$" "" written "${output}")
  string(REPLACE "\n" ";" written "${written}")
  if(NOT exit_code STREQUAL "0" OR NOT written STREQUAL "${files}")
    message(FATAL_ERROR "plot of ${json} ${ARGN}: exit code ${exit_code}, wrote '${written}', "
                        "expected '${files}'\n${errors}")
  endif()
  foreach(file IN LISTS files)
    if(NOT EXISTS ${WORK_DIR}/${file})
      message(FATAL_ERROR "plot of ${json} named ${file} but made no such file")
    endif()
  endforeach()
endfunction()

# Plots `json` to PNG pictures beside it and fails unless they are the files
# after it, each a PNG picture of at least 20 kB.
function(expect_pngs json)
  plot_to(${json} "${ARGN}")
  foreach(png IN LISTS ARGN)
    file(READ ${WORK_DIR}/${png} signature LIMIT 8 HEX)
    file(SIZE ${WORK_DIR}/${png} size)
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR size LESS 20000)
      message(FATAL_ERROR "${png} is no PNG picture: signature ${signature}, ${size} bytes")
    endif()
  endforeach()
endfunction()

# Fails unless the SVG picture `svg` holds, for each id after it, a line or
# bar drawn through at least two points under that id: the plot names each
# by what it shows and where ("cost/_strlen/offset:1", a panel's line; a bar
# by its view and its cell), so a picture whose lines or bars are missing
# fails here whatever else it holds.
function(expect_drawn svg)
  file(READ ${WORK_DIR}/${svg} picture)
  if(NOT picture MATCHES "^<\\?xml" OR NOT picture MATCHES "</svg>\n*$")
    message(FATAL_ERROR "${svg} is no SVG picture")
  endif()
  foreach(id IN LISTS ARGN)
    if(NOT picture MATCHES "<g id=\"${id}\">[ \n]*<path d=\"M [^\"]*\nL ")
      message(FATAL_ERROR "${svg} has no line or bar ${id}")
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

# Fails unless the SVG picture `svg` of `json`, of the lengths LOWEST-LONGEST
# after it where given, draws every line through the confirmed floors or the
# ratios it has there and no others, rings the unconfirmed and the unsure
# ones, marks each state of every cell that has several in its line's or
# bar's group, those one fork alone found apart, draws each interval, and
# labels as such the routines that take aligned texts only, and no others
# (plot_svg_check.py marks).
function(expect_marks json svg)
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/plot_svg_check.py marks
                          ${WORK_DIR}/${json} ${WORK_DIR}/${svg} ${ARGN}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE faults ERROR_VARIABLE faults)
  if(NOT exit_code STREQUAL "0")
    message(FATAL_ERROR "${svg}, of ${json}: marks\n${faults}")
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
  # Whether a floor is confirmed is the machine's draw in so short a sweep:
  # every floor of the grid is made confirmed, and below one not.
  file(READ ${WORK_DIR}/sweep.json json)
  string(REPLACE "\"confirmed\": false" "\"confirmed\": true" json "${json}")
  file(WRITE ${WORK_DIR}/sweep.json "${json}")
  # One routine far slower than the others at 64 bytes, as a byte loop is:
  # the short texts' fast band stays readable beneath it.
  index_of(cell "${json}" run_name quorv_szlen/len:64/offset:0)
  json_with_member(sweep.json sweep.json "benchmarks;${cell};ticks" 40)
  json_with_member(sweep.json sweep.json "benchmarks;${cell};states"
                   "[{\"ticks\": 40, \"core_cycles\": 70, \"forks\": 6}]")
  file(READ ${WORK_DIR}/sweep.json json)

  # PNG pictures beside the JSON, named after it: a grid's and a comparison's
  # texts of up to 64 bytes apart from the longer ones.
  expect_pngs(sweep.json sweep-short.png sweep-long.png)
  expect_pngs(workloads.json workloads.png)
  expect_pngs(comparison.json comparison-short.png comparison-long.png)

  # A grid: each routine's cost per call on short texts, its bytes per core
  # cycle on long ones.
  list(TRANSFORM grid_lines PREPEND cost/ OUTPUT_VARIABLE cost_lines)
  list(TRANSFORM grid_lines PREPEND bytes-per-cycle/ OUTPUT_VARIABLE bytes_lines)
  set(parts short long)
  set(ranges 0-64 64-191)

  # The grid as a sweep from before forks wrote it, without the forks' floors
  # and states, their placements or the context's forks: drawn as ever.
  string(REGEX REPLACE
         ",[ \n]*\"(fork_floors|states|fork_runs|fork_placements|placements)\" ?: [ \n]*(\\[[^]]*\\]|null)"
         "" json "${json}")
  string(REGEX REPLACE ",[ \n]*\"(fork_median|forks|placement_spread)\" ?: [^,\n]*" "" json
         "${json}")
  if(json MATCHES "\"(fork|states)")
    message(FATAL_ERROR "sweep.json keeps fields of forks: ${CMAKE_MATCH_0}")
  endif()
  file(WRITE ${WORK_DIR}/before_forks.json "${json}")
  plot_to(before_forks.json "before_forks-short.svg;before_forks-long.svg"
          --output before_forks.svg)
  expect_drawn(before_forks-short.svg ${cost_lines})
  expect_drawn(before_forks-long.svg ${bytes_lines})

  # The grid as it is, one cell of each picture (short texts and long ones)
  # made to have three states (one of them one fork's alone), another one
  # state, and one an unconfirmed floor, the lowest of its states and below
  # every other floor, as a lone fork's low floor is, with a fourth state
  # that one fork met far above the others: the machine's own states are
  # its draw in so short a sweep.
  string(REGEX REPLACE "]$" ", {\"ticks\": 120, \"core_cycles\": 209, \"forks\": 1}]"
         four_states "${three_states}")
  set_states(sweep.json _strlen/len:2/offset:1 "${four_states}" _strlen/len:3/offset:1)
  set_states(sweep.json _strlen/len:191/offset:1 "${three_states}" _strlen/len:64/offset:1)
  file(READ ${WORK_DIR}/sweep.json json)
  index_of(cell "${json}" run_name _strlen/len:2/offset:1)
  json_with_member(sweep.json sweep.json "benchmarks;${cell};confirmed" false)
  json_with_member(sweep.json sweep.json "benchmarks;${cell};ticks" 2.2)
  plot_to(sweep.json "sweep-short.svg;sweep-long.svg" --output sweep.svg)
  expect_drawn(sweep-short.svg ${cost_lines})
  expect_drawn(sweep-long.svg ${bytes_lines})
  foreach(part range IN ZIP_LISTS parts ranges)
    expect_plain_ticks(sweep-${part}.svg xy)
    expect_marks(sweep.json sweep-${part}.svg ${range})
  endforeach()

  # A workload run: each routine's bars in each row, cost per call and bytes
  # per core cycle, independent and chained, one cell made to have three
  # states and another one.
  set(bars)
  foreach(view IN ITEMS cost bytes-per-cycle)
    foreach(routine IN ITEMS StrSizeA _strlen)
      foreach(footprint IN ITEMS 4096 8192)
        foreach(dependence IN ITEMS independent chained)
          list(APPEND bars ${view}/${routine}/mix:uniform:0-20/footprint:${footprint}/${dependence})
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  set_states(workloads.json _strlen/mix:uniform:0-20/footprint:4096/chained "${three_states}"
             _strlen/mix:uniform:0-20/footprint:8192/chained)
  # Every floor of the run confirmed but one, made the fastest of all, as a
  # lone fork's low floor is: no longer the machine's draw.
  file(READ ${WORK_DIR}/workloads.json json)
  string(REPLACE "\"confirmed\": false" "\"confirmed\": true" json "${json}")
  file(WRITE ${WORK_DIR}/workloads.json "${json}")
  index_of(cell "${json}" run_name _strlen/mix:uniform:0-20/footprint:8192/independent)
  json_with_member(workloads.json workloads.json "benchmarks;${cell};confirmed" false)
  json_with_member(workloads.json workloads.json "benchmarks;${cell};ticks" 1)
  plot_to(workloads.json workloads.svg --output workloads.svg)
  expect_drawn(workloads.svg ${bars})
  expect_plain_ticks(workloads.svg x)
  expect_marks(workloads.json workloads.svg)

  # Ratios, one cell's null (a floor of no cost has none): that cell is
  # drawn as no point, and every line still is. The comparison of the two
  # grids, and the grid against the baseline, whose own cells have no
  # ratio.
  json_with_member(comparison.json comparison.json "cells;0;ratio" null)
  json_with_member(comparison.json comparison.json "cells;0;verdict" "\"unsure\"")
  list(TRANSFORM grid_lines PREPEND ratio/ OUTPUT_VARIABLE ratio_lines)
  plot_to(comparison.json "comparison-short.svg;comparison-long.svg" --output comparison.svg)
  foreach(part range IN ZIP_LISTS parts ranges)
    expect_drawn(comparison-${part}.svg ${ratio_lines})
    expect_plain_ticks(comparison-${part}.svg xy)
    expect_marks(comparison.json comparison-${part}.svg ${range})
  endforeach()
  # Intervals of two cells' ratios, as a paired sweep gives them, and of one
  # cell's in the sweep against a baseline: a bar across each point.
  with_interval(intervals.json comparison.json "cells;1")
  with_interval(intervals.json intervals.json "cells;2")
  file(READ ${WORK_DIR}/baseline.json baseline)
  index_of(cell "${baseline}" run_name StrSizeA/len:2/offset:0)
  json_with_member(baseline.json baseline.json "benchmarks;${cell};ratio" null)
  json_with_member(baseline.json baseline.json "benchmarks;${cell};ratio_low" null)
  json_with_member(baseline.json baseline.json "benchmarks;${cell};ratio_high" null)
  json_with_member(baseline.json baseline.json "benchmarks;${cell};verdict" "\"unsure\"")
  index_of(cell "${baseline}" run_name _strlen/len:2/offset:1)
  with_interval(baseline.json baseline.json "benchmarks;${cell}")
  foreach(json IN ITEMS intervals baseline)
    plot_to(${json}.json "${json}-short.svg;${json}-long.svg" --output ${json}.svg)
    foreach(part range IN ZIP_LISTS parts ranges)
      expect_marks(${json}.json ${json}-${part}.svg ${range})
    endforeach()
  endforeach()
  file(READ ${WORK_DIR}/intervals-short.svg picture)
  if(NOT picture MATCHES "<g id=\"interval/")
    message(FATAL_ERROR "intervals-short.svg draws no interval")
  endif()
  expect_drawn(baseline-short.svg interval/_strlen/offset:1
               ratio/StrSizeA/offset:0 ratio/_strlen/offset:0 ratio/_strlen/offset:1)
  expect_plain_ticks(baseline-short.svg xy)

elseif(MODE STREQUAL "bad_files")
  # The first cell's forks' floors and states, which members below spoil,
  # made here: a fork most of whose measurements of a cell the machine made
  # impossible gives it no floor, and a cell no fork gave one has no state.
  json_with_member(sweep.json sweep.json "benchmarks;0;fork_floors" "[2.2, 2.2, 2.2, 2.7, 2.7, 3.4]")
  json_with_member(sweep.json sweep.json "benchmarks;0;states" "${three_states}")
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
    expect_refused(${bad}.json --output ${bad}.png)
  endforeach()
  # A picture of two parts (short texts and long) cannot go to one device.
  expect_refused(sweep.json --output /dev/null)
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
