# Fails when a file under src/ includes a Qt header: the engine and the
# platform layer stay plain C++ so they build and test without a display.
# Run as: cmake -DSOURCE_DIR=<top> -P NoQtInEngine.cmake
file(GLOB_RECURSE _engine_files "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
foreach(_f IN LISTS _engine_files)
  file(STRINGS "${_f}" _qt_lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Z][A-Za-z]*|Qt[A-Za-z]*/)")
  if(_qt_lines)
    message(FATAL_ERROR "Qt header included in engine file ${_f}: ${_qt_lines}")
  endif()
endforeach()
