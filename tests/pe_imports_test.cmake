# Reads the import table and the entry point of the PE program PROGRAM with
# OBJDUMP and NM and checks them. With DLLS_ONLY (the sweep), the program
# imports from kernel32 and msvcrt alone, which every Windows has. Otherwise
# (the report) the entry point is RunBenchmark, and the imports are exactly
# the system functions the run uses.
set(expected_imports
    KERNEL32.DLL:ExitProcess KERNEL32.DLL:GetCurrentProcess KERNEL32.DLL:GetStdHandle
    KERNEL32.DLL:SetPriorityClass KERNEL32.DLL:Sleep KERNEL32.DLL:WriteFile
    KERNEL32.DLL:lstrlenA MSVCRT.DLL:_ultoa)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE private_headers
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed")
endif()

if(DLLS_ONLY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${private_headers}")
  set(dlls)
  foreach(line IN LISTS dll_lines)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(TOUPPER "${dll}" dll)
    list(APPEND dlls ${dll})
  endforeach()
  list(SORT dlls)
  if(NOT dlls STREQUAL "KERNEL32.DLL;MSVCRT.DLL")
    message(FATAL_ERROR "${PROGRAM} imports from: ${dlls}; expected KERNEL32.DLL and MSVCRT.DLL")
  endif()
  return()
endif()

# Import entries follow a "DLL Name: X" line as "<tab><hint vma><tab> <hint>  <name>".
set(imports)
set(dll "")
string(REPLACE "\n" ";" lines "${private_headers}")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    string(TOUPPER "${CMAKE_MATCH_1}" dll)
  elseif(line MATCHES "^$")
    set(dll "")
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([A-Za-z_0-9@]+)$")
    list(APPEND imports "${dll}:${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT imports)
list(SORT expected_imports)
if(NOT imports STREQUAL expected_imports)
  message(FATAL_ERROR "imports:\n  ${imports}\nexpected:\n  ${expected_imports}")
endif()

# The entry point is RunBenchmark's address.
execute_process(COMMAND ${OBJDUMP} -f ${PROGRAM} OUTPUT_VARIABLE file_headers)
string(REGEX MATCH "start address 0x0*([0-9a-f]+)" _ "${file_headers}")
set(entry "${CMAKE_MATCH_1}")
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols)
string(REGEX MATCH "0*([0-9a-f]+) T _RunBenchmark\n" _ "${symbols}")
set(run_benchmark "${CMAKE_MATCH_1}")
if(NOT entry OR NOT entry STREQUAL run_benchmark)
  message(FATAL_ERROR "entry point 0x${entry}, RunBenchmark at 0x${run_benchmark}")
endif()
