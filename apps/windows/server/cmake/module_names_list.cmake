# cmake -DNM=nm -DMODULE=libveltrana-server-windows.so -DOUT=names.list -P module_names_list.cmake
# Writes the linker's dynamic list of the engine names (namespaces veltrana
# and tessaline) the windows module takes from the program: the program
# exports those alone. Exporting every name put some 800 KB of symbol
# tables in the engine's address space, most of it resident from the
# start, for the few dozen names the module binds to.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE} OUTPUT_VARIABLE needed COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^ \n]*(8veltrana|9tessaline)[^ \n@]*" needed "${needed}")
list(REMOVE_DUPLICATES needed)
list(SORT needed)
set(text "{\n")
foreach(name ${needed})
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
# Rewritten only when it changes, so that the program is not relinked for
# nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
