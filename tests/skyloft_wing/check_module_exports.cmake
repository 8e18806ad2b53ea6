# Fails unless the module's dynamic symbol table defines exactly its entry
# point: anything more costs every host at load time and can clash with the
# host's own symbols.  Run as: cmake -DNM=nm -DMODULE=libskyloft_wing.so -P this
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" names "${listing}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "skyloft_module_load")
  message(FATAL_ERROR "${MODULE} exports more than its entry point:\n${listing}")
endif()
