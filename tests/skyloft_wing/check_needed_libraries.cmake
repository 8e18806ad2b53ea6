# Fails when the binary needs a shared library matching FORBIDDEN at start:
# each costs every call of `skyloft` at load time, so the libraries few
# calls use are opened on demand or live in another program.  Run as:
# cmake -DREADELF=readelf -DBINARY=file -DFORBIDDEN=regex -P this
execute_process(COMMAND "${READELF}" -d "${BINARY}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${BINARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${listing}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "${FORBIDDEN}")
    message(FATAL_ERROR "${BINARY} needs a library it should not load at start: ${entry}\n${listing}")
  endif()
endforeach()
