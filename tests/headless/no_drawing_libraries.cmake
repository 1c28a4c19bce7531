# cmake -DPROGRAM=path -P no_drawing_libraries.cmake: fails when `ldd PROGRAM` lists Qt Widgets
# or Qt Gui (or no Qt Core at all, which would mean ldd showed nothing useful).
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status})")
endif()
if(NOT libraries MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd ${PROGRAM} lists no Qt Core:\n${libraries}")
endif()
if(libraries MATCHES "libQt6(Widgets|Gui|OpenGL|PrintSupport)")
  message(FATAL_ERROR "${PROGRAM} loads a library that draws:\n${libraries}")
endif()
message(STATUS "${PROGRAM}: no Qt Widgets, no Qt Gui")
