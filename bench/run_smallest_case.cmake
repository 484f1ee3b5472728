# Runs one benchmark program once on its smallest case (a test, see
# CMakeLists.txt). Fails unless the program ends with exit code 0 and its
# report lists at least one benchmark, none of them with an error.
#   cmake -DPROGRAM=<program> -DFILTER=<regex> -DREPORT=<json file> -P run_smallest_case.cmake
# With -DMIN_TIME=<seconds> each benchmark runs for that long instead of
# one iteration, and must then have run at least two iterations.
get_filename_component(name ${PROGRAM} NAME)
if(FILTER STREQUAL "")
  message(FATAL_ERROR "${name} has no smallest case: add a line '// Smallest case: <regex>' to its source "
                      "(bench/README.md).")
endif()
file(REMOVE ${REPORT})
if(NOT DEFINED MIN_TIME)
  set(MIN_TIME 0)
endif()
execute_process(COMMAND ${PROGRAM} --benchmark_filter=${FILTER} --benchmark_min_time=${MIN_TIME}
                        --benchmark_out=${REPORT} --benchmark_out_format=json
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name} ended with '${status}'.")
endif()
# A filter that matches nothing leaves the report empty.
if(EXISTS ${REPORT})
  file(READ ${REPORT} report)
endif()
if(report STREQUAL "")
  set(count 0)
else()
  string(JSON count LENGTH "${report}" benchmarks)
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "The smallest case of ${name} ('${FILTER}') matches no benchmark.")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON run GET "${report}" benchmarks ${i} name)
  string(JSON failed ERROR_VARIABLE none GET "${report}" benchmarks ${i} error_occurred)
  if(failed)
    string(JSON why ERROR_VARIABLE none GET "${report}" benchmarks ${i} error_message)
    message(FATAL_ERROR "${run} failed: ${why}")
  endif()
  string(JSON iterations GET "${report}" benchmarks ${i} iterations)
  if(NOT MIN_TIME STREQUAL "0" AND iterations LESS 2)
    message(FATAL_ERROR "${run} ran ${iterations} iteration in ${MIN_TIME} s; it needs two or more.")
  endif()
endforeach()
