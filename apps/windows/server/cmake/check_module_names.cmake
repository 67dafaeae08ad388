# cmake -DNM=nm -DPROGRAM=veltrana-server -DMODULE=libveltrana-server-windows.so -P check_module_names.cmake
# Fails when the windows module needs an engine name (one of the namespaces
# veltrana or tessaline) that the program does not export: the module would
# link, and fail to load only on a machine with a display.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE} OUTPUT_VARIABLE needed COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM} OUTPUT_VARIABLE offered COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^ \n]*(8veltrana|9tessaline)[^ \n@]*" needed "${needed}")
string(REGEX MATCHALL "[^ \n]*(8veltrana|9tessaline)[^ \n@]*" offered "${offered}")
list(REMOVE_DUPLICATES needed)
list(REMOVE_ITEM needed ${offered})
if(needed)
  list(JOIN needed "\n  " missing)
  message(FATAL_ERROR "${MODULE} needs names ${PROGRAM} does not export:\n  ${missing}")
endif()
