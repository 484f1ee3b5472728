# cmake -DBUILD_DIR=<build tree> -DTARGET=<program> -DEXPECT=<name>,<name>...
#       -P expect_link_failure.cmake
#
# Builds TARGET, a program of one source that calls into libraries it does
# not link, and passes only when the build fails at the link with an
# undefined reference to each function named in EXPECT: a compile error, a
# link that succeeds, or a name the linker did not miss fails the check.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} linked, though it calls into layers above the libraries it links.")
endif()
string(REPLACE "," ";" names "${EXPECT}")
foreach(name ${names})
  string(REGEX MATCH "undefined reference to .FSMSADF::${name}" found "${output}")
  if(NOT found)
    message(FATAL_ERROR "${TARGET} failed to build, but not with an undefined reference to "
                        "FSMSADF::${name}:\n${output}")
  endif()
endforeach()
message(STATUS "${TARGET} fails to link, as it should: ${EXPECT}")
