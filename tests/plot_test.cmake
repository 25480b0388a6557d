# scripts/plot (PLOT) on a short sweep by the program SWEEP (under EMULATOR
# when set), in the folder WORK_DIR. MODE picks the case:
#   picture    the sweep's JSON drawn as PNG (the default name beside it)
#              and as SVG, a workload run's and a comparison's
#              (strlen_sweep compare of FIXTURES/compare) as PNG: real image
#              files come out
#   bad_files  an empty file, a sweep's JSON cut short, a file that is not
#              JSON and JSON that is not a sweep's: exit code 2, one line on
#              standard error, and no picture
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${EMULATOR} ${SWEEP} --routines StrSizeA,_strlen,quorv_szlen
                        --lengths 0-3,64,191 --offsets 0,1 --repetitions 3 --time-limit 0.3
                        --format json --output sweep.json
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE exit_code)
if(NOT exit_code STREQUAL "0")
  message(FATAL_ERROR "the sweep failed with exit code ${exit_code}")
endif()

macro(run_plot)
  execute_process(COMMAND ${PLOT} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
endmacro()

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

if(MODE STREQUAL "picture")
  expect_png_of(sweep.json)

  # A workload run's picture.
  execute_process(COMMAND ${EMULATOR} ${SWEEP} --routines StrSizeA,_strlen --mix uniform:0-20
                          --footprint 4K,8K --repetitions 3 --time-limit 0.2 --format json
                          --output workloads.json
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE exit_code)
  expect_png_of(workloads.json)

  # A comparison's picture: the ratios against length.
  execute_process(COMMAND ${EMULATOR} ${SWEEP} compare ${FIXTURES}/compare/old.json
                          ${FIXTURES}/compare/new.json --format json --output comparison.json
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE exit_code)
  expect_png_of(comparison.json)

  run_plot(sweep.json --output picture.svg)
  if(NOT exit_code STREQUAL "0")
    message(FATAL_ERROR "plot to SVG: exit code ${exit_code}\n${errors}")
  endif()
  file(READ ${WORK_DIR}/picture.svg svg)
  if(NOT svg MATCHES "^<\\?xml" OR NOT svg MATCHES "<svg" OR NOT svg MATCHES "</svg>")
    message(FATAL_ERROR "picture.svg is no SVG picture")
  endif()

elseif(MODE STREQUAL "bad_files")
  file(READ ${WORK_DIR}/sweep.json sweep)
  string(LENGTH "${sweep}" length)
  math(EXPR half "${length} / 2")
  string(SUBSTRING "${sweep}" 0 ${half} cut_short)
  file(WRITE ${WORK_DIR}/empty.json "")
  file(WRITE ${WORK_DIR}/cut_short.json "${cut_short}")
  file(WRITE ${WORK_DIR}/not_json.json "routine,length,offset\n")
  file(WRITE ${WORK_DIR}/not_a_sweep.json "{\"context\": {}, \"benchmarks\": [{\"name\": \"x\"}]}\n")
  foreach(bad IN ITEMS empty cut_short not_json not_a_sweep)
    run_plot(${bad}.json --output ${bad}.png)
    string(REGEX MATCHALL "\n" newlines "${errors}")
    list(LENGTH newlines lines)
    if(NOT exit_code STREQUAL "2" OR NOT lines EQUAL 1 OR NOT errors MATCHES "^plot: ")
      message(FATAL_ERROR "${bad}.json: exit code ${exit_code}, standard error:\n${errors}")
    endif()
    file(GLOB pictures ${WORK_DIR}/${bad}.png ${WORK_DIR}/*.partial)
    if(pictures)
      message(FATAL_ERROR "${bad}.json left ${pictures}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
