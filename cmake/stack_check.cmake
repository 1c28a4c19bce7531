# The protocol stack links Qt Core and Qt SerialPort (and the broker and bus libraries where
# used), never anything that draws. orvex_check_stack() walks what every target of the stack
# folders links, directly and through the libraries it links, and stops the configuration when
# one of them reaches Qt Widgets, Qt Gui, QCustomPlot, Qt UiTools or the widgets backend.
# Exempt: the window (app/), the widgets backend, the shift report (report/), the tests, the
# benchmarks, the fuzzers and the targets of the top folder (the window's program).
# orvex_check_no_views() does the same for the programs that draw nothing at all (the service,
# the sub-commands): they link none of the window's views either, nor the storage those keep
# (the strip chart's hour of history).

set(ORVEX_DRAWING_LIBRARIES Qt6::Widgets Qt6::Gui Qt6::UiTools Qt6::PrintSupport Qt6::OpenGL
    Qt6::OpenGLWidgets QCustomPlotQt6::QCustomPlotQt6 orvex_platform_widgets)
set(ORVEX_STACK_EXEMPT_FOLDERS app platform/widgets report tests bench fuzz)

# The target a link item names (aliases resolved, LINK_ONLY and other generator expressions
# peeled), or nothing when the item is no target (a plain library file, a flag).
function(_orvex_link_target item out)
  set(name "${item}")
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${name}")
  if(name MATCHES "^\\$<.*:([^:>]+)>$")  # $<$<CONFIG:X>:lib> and the like: the library
    set(name "${CMAKE_MATCH_1}")
  endif()
  if(name AND TARGET "${name}")
    get_target_property(aliased "${name}" ALIASED_TARGET)
    if(aliased)
      set(name "${aliased}")
    endif()
    set(${out} "${name}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Every target `target` links, directly or through others; `out` gets "target -> via -> lib"
# paths for the ones of the list named `banned` (ORVEX_DRAWING_LIBRARIES unless given).
function(_orvex_drawing_links target out)
  set(banned ORVEX_DRAWING_LIBRARIES)
  if(ARGC GREATER 2)
    set(banned "${ARGV2}")
  endif()
  set(pending "${target}")
  set(seen "${target}")
  set(path_${target} "${target}")
  set(found "")
  while(pending)
    list(POP_FRONT pending current)
    set(items "")
    get_target_property(type "${current}" TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct "${current}" LINK_LIBRARIES)
      if(direct)
        list(APPEND items ${direct})
      endif()
    endif()
    get_target_property(interface "${current}" INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND items ${interface})
    endif()
    foreach(item IN LISTS items)
      _orvex_link_target("${item}" dep)
      if(NOT dep OR dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${dep}")
      set(path_${dep} "${path_${current}} -> ${dep}")
      if(dep IN_LIST ${banned})
        list(APPEND found "${path_${dep}}")
      else()
        list(APPEND pending "${dep}")
      endif()
    endforeach()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The targets of `dir` and its subfolders, leaving out the exempt folders.
function(_orvex_stack_targets dir out)
  set(targets "")
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${dir}")
  if(NOT rel IN_LIST ORVEX_STACK_EXEMPT_FOLDERS)
    if(NOT dir STREQUAL CMAKE_SOURCE_DIR)
      get_property(own DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
      list(APPEND targets ${own})
    endif()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      _orvex_stack_targets("${sub}" more)
      list(APPEND targets ${more})
    endforeach()
  endif()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

function(orvex_check_stack)
  _orvex_stack_targets("${CMAKE_SOURCE_DIR}" targets)
  set(faults "")
  foreach(t IN LISTS targets)
    get_target_property(type "${t}" TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      _orvex_drawing_links("${t}" found)
      foreach(f IN LISTS found)
        string(APPEND faults "\n  ${f}")
      endforeach()
    endif()
  endforeach()
  if(faults)
    message(FATAL_ERROR "The protocol stack must not link Qt Widgets, Qt Gui or QCustomPlot "
                        "(only the window, app/, and platform/widgets/ may):${faults}")
  endif()
  list(LENGTH targets count)
  message(STATUS "Stack check: ${count} targets link nothing that draws")
endfunction()

# The window's views and their storage, which the programs that draw nothing must not link.
set(ORVEX_VIEW_LIBRARIES orvex_monitor_views orvex_tracking orvex_app
    ${ORVEX_DRAWING_LIBRARIES})

# Stops the configuration when one of the given targets links the window's views.
function(orvex_check_no_views)
  set(faults "")
  foreach(t IN LISTS ARGN)
    if(NOT TARGET "${t}")
      continue()
    endif()
    _orvex_drawing_links("${t}" found ORVEX_VIEW_LIBRARIES)
    foreach(f IN LISTS found)
      string(APPEND faults "\n  ${f}")
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "The service and the sub-commands draw nothing and must not link the "
                        "window's views (the strip chart, the bar graph):${faults}")
  endif()
  message(STATUS "View check: ${ARGN} link none of the window's views")
endfunction()
