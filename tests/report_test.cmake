# Runs PROGRAM (under EMULATOR when set) and compares its standard output
# with the file EXPECTED byte for byte, after every "<digits> cycles\r\n"
# has been turned into "# cycles\r\n"; the exit code must be 0.
#
# The comparison works on hex dumps: CMake drops the CR of every CR LF pair
# in the text it captures, and the report's line ends are part of what is
# checked. The output goes to a file, which CMake writes unchanged.
set(output_file ${CMAKE_CURRENT_BINARY_DIR}/report_test_output.bin)
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                OUTPUT_FILE ${output_file}
                RESULT_VARIABLE exit_code)
if(NOT exit_code STREQUAL "0")
  message(FATAL_ERROR "exit code ${exit_code}, expected 0")
endif()

# "3a 3b ... " : one two-digit token per byte, so patterns cannot match
# across a byte boundary.
function(read_bytes file out)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " spaced "${hex}")
  set(${out} "${spaced}" PARENT_SCOPE)
endfunction()

read_bytes(${output_file} report)
read_bytes(${EXPECTED} expected)

# Digits (0x30..0x39) before " cycles\r\n" become "#" (0x23).
set(cycles_line_end "20 63 79 63 6c 65 73 0d 0a ")
string(REGEX REPLACE "(3[0-9] )+${cycles_line_end}" "23 ${cycles_line_end}" report_shape
       "${report}")

if(NOT report_shape STREQUAL expected)
  string(LENGTH "${report_shape}" report_length)
  string(LENGTH "${expected}" expected_length)
  set(offset 0)
  while(offset LESS report_length AND offset LESS expected_length)
    string(SUBSTRING "${report_shape}" ${offset} 3 got)
    string(SUBSTRING "${expected}" ${offset} 3 want)
    if(NOT got STREQUAL want)
      break()
    endif()
    math(EXPR offset "${offset} + 3")
  endwhile()
  math(EXPR byte "${offset} / 3")
  string(SUBSTRING "${report_shape}" ${offset} 48 got)
  string(SUBSTRING "${expected}" ${offset} 48 want)
  file(READ ${output_file} report_text)
  message("---- report (CR LF shown as LF):\n${report_text}")
  message(FATAL_ERROR "the report differs from the expected one at byte ${byte} "
                      "(of the report with figures as #):\n  got      ${got}\n  expected ${want}")
endif()
