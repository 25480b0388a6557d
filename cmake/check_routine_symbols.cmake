# Checks that the library LIBRARY defines every routine of SYMBOLS, a
# comma-separated list of NAME=SYMBOL (the routine and the symbol its
# convention gives it), with
# NM; on success touches STAMP. Fails naming each routine that MANIFEST
# lists but no source defines, saying PROBLEM of them if given.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} --defined-only ${LIBRARY} OUTPUT_VARIABLE defined
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${defined}")
set(text_symbols)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ T (.+)$")
    list(APPEND text_symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()
string(REPLACE "," ";" pairs "${SYMBOLS}")
set(missing)
foreach(pair IN LISTS pairs)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 routine)
  list(GET pair 1 symbol)
  if(NOT symbol IN_LIST text_symbols)
    list(APPEND missing "${routine} (as ${symbol})")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  if(NOT DEFINED PROBLEM)
    set(PROBLEM "lists routines that no .S file beside it defines")
  endif()
  message(FATAL_ERROR "${MANIFEST} ${PROBLEM}: ${missing}")
endif()
file(TOUCH ${STAMP})
