# The help page of one system:
#   cmake -DIN=resources/help/index.html -DOUT=…/index.html -DSYSTEM=windows|linux -P HelpPage.cmake
#
# One page serves every system. What is true on one system only sits between the markers
# <!-- windows --> … <!-- /windows --> or <!-- linux --> … <!-- /linux --> (blocks do not nest):
# the other system's blocks are left out, this system's markers are taken away, and a marker on
# a line of its own takes its line with it.
cmake_minimum_required(VERSION 3.25)
set(_systems windows linux)
if(NOT SYSTEM IN_LIST _systems)
  message(FATAL_ERROR "SYSTEM must be one of ${_systems}, not '${SYSTEM}'")
endif()
file(READ "${IN}" _html)

# Cuts [begin, end) out of _html, with the line break after it when the cut spans whole lines.
function(_cut begin end)
  string(LENGTH "${_html}" _length)
  set(_before "")
  if(begin GREATER 0)
    math(EXPR _prev "${begin} - 1")
    string(SUBSTRING "${_html}" ${_prev} 1 _before)
  endif()
  set(_after "")
  if(end LESS _length)
    string(SUBSTRING "${_html}" ${end} 1 _after)
  endif()
  if((begin EQUAL 0 OR _before STREQUAL "\n") AND _after STREQUAL "\n")
    math(EXPR end "${end} + 1")
  endif()
  string(SUBSTRING "${_html}" 0 ${begin} _head)
  string(SUBSTRING "${_html}" ${end} -1 _tail)
  set(_html "${_head}${_tail}" PARENT_SCOPE)
endfunction()

foreach(_system IN LISTS _systems)
  set(_open "<!-- ${_system} -->")
  set(_close "<!-- /${_system} -->")
  string(LENGTH "${_open}" _open_length)
  string(LENGTH "${_close}" _close_length)
  while(TRUE)
    string(FIND "${_html}" "${_open}" _begin)
    string(FIND "${_html}" "${_close}" _end)
    if(_begin EQUAL -1 AND _end EQUAL -1)
      break()
    endif()
    if(_begin EQUAL -1 OR _end LESS _begin)
      message(FATAL_ERROR "${IN}: ${_open} and ${_close} do not pair")
    endif()
    if(_system STREQUAL SYSTEM)
      # The closing marker first, so that the opening one keeps its place.
      math(EXPR _stop "${_end} + ${_close_length}")
      _cut(${_end} ${_stop})
      math(EXPR _stop "${_begin} + ${_open_length}")
      _cut(${_begin} ${_stop})
    else()
      math(EXPR _stop "${_end} + ${_close_length}")
      _cut(${_begin} ${_stop})
    endif()
  endwhile()
endforeach()

file(WRITE "${OUT}" "${_html}")
