# cmake -DPROGRAM=path -P no_view_storage.cmake: fails when PROGRAM carries the window's views or
# their storage: a symbol of the strip chart or the bar graph, or static storage (.bss) the size
# of the strip chart's hour of history. The program must keep its symbols (not stripped), or
# the check could not tell.
execute_process(COMMAND nm -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT symbols MATCHES "PushRUN")
  message(FATAL_ERROR "nm ${PROGRAM} shows no symbols of the run loop (${status})")
endif()
# The strip chart's history and its functions, the bar graph's, the hook that feeds them.
set(view_symbols "strip::History" "strip::Columns" "StripHistory\\(" "PushRAWSample"
                 "DrawRAWStrip" "TakeBarValues" "DrawVIDEOBarGraph" "StartRunViews")
foreach(s IN LISTS view_symbols)
  if(symbols MATCHES "[^\n]*${s}[^\n]*")
    message(FATAL_ERROR "${PROGRAM} carries the window's views: ${CMAKE_MATCH_0}")
  endif()
endforeach()
# An hour of history is about 6 MB; what the program keeps otherwise is well under 1 MB.
execute_process(COMMAND size -A "${PROGRAM}" OUTPUT_VARIABLE sections RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT sections MATCHES "\n\\.bss[ \t]+([0-9]+)")
  message(FATAL_ERROR "size -A ${PROGRAM} shows no .bss (${status})")
endif()
set(bss ${CMAKE_MATCH_1})
if(bss GREATER 1048576)
  message(FATAL_ERROR "${PROGRAM} keeps ${bss} bytes of static storage (.bss), more than 1 MB")
endif()
message(STATUS "${PROGRAM}: no strip chart, no bar graph, ${bss} bytes of .bss")
