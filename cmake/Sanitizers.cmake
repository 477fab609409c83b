# TARVELO_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer over every
# target, each finding fatal. scripts/run-tests.sh builds it in build-san and
# runs the engine and gui tests and one start of the program there.
option(TARVELO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(TARVELO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Executable targets of dir and the folders below it.
function(_tarvelo_programs_below dir out)
  set(_found)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      list(APPEND _found ${_t})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _tarvelo_programs_below(${_sub} _more)
    list(APPEND _found ${_more})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# sanitizer_checks: only what the sanitizer run starts. Tests against peer
# programs stay out: their time goes to the peers, not to our code. Called
# after every folder has been added.
function(tarvelo_sanitizer_checks)
  if(NOT TARVELO_SANITIZE)
    return()
  endif()
  set(_peer_tests ${CMAKE_SOURCE_DIR}/tests/interop)
  if(EXISTS ${_peer_tests}/CMakeLists.txt)
    set_property(DIRECTORY ${_peer_tests} APPEND PROPERTY LABELS peers)
  endif()
  _tarvelo_programs_below(${CMAKE_SOURCE_DIR}/tests _tests)
  set(_wanted)
  foreach(_t ${_tests})
    get_target_property(_dir ${_t} SOURCE_DIR)
    # Test programs are named *_test or *_tests; the rest (demo viewers) run by hand.
    if(_t MATCHES "_tests?$" AND NOT _dir MATCHES "^${_peer_tests}(/|$)")
      list(APPEND _wanted ${_t})
    endif()
  endforeach()
  foreach(_t tquz demo_packets)
    if(TARGET ${_t})
      list(APPEND _wanted ${_t})
    endif()
  endforeach()
  add_custom_target(sanitizer_checks)
  add_dependencies(sanitizer_checks ${_wanted})

  # Qt keeps allocations alive until exit by design: leak reports from the
  # Qt programs are noise, so they carry their own leak setting.
  add_library(tarvelo_qt_leaks_off OBJECT ${CMAKE_SOURCE_DIR}/cmake/qt_leaks_off.cpp)
  set_target_properties(tarvelo_qt_leaks_off PROPERTIES AUTOMOC OFF)
  _tarvelo_programs_below(${CMAKE_SOURCE_DIR}/gui _gui_programs)
  _tarvelo_programs_below(${CMAKE_SOURCE_DIR}/tests/gui _gui_tests)
  foreach(_t ${_gui_programs} ${_gui_tests})
    target_link_libraries(${_t} PRIVATE tarvelo_qt_leaks_off)
  endforeach()
endfunction()
