# The text engine: every folder that must not include Qt, built into one static
# library. A build step fails when an engine source includes a Qt header.
set(LUMARO_ENGINE_DIRS platform model formats layout editing search spelling print)
set(LUMARO_ENGINE_SOURCES)
set(LUMARO_ENGINE_HEADERS)
foreach(dir ${LUMARO_ENGINE_DIRS})
  file(GLOB _src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
  list(APPEND LUMARO_ENGINE_SOURCES ${_src})
  list(APPEND LUMARO_ENGINE_HEADERS ${_hdr})
endforeach()

add_library(lumaro_engine STATIC ${LUMARO_ENGINE_SOURCES} ${LUMARO_ENGINE_HEADERS})
target_include_directories(lumaro_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
# The PDF engine library's C interface (the library itself is loaded at run time).
target_include_directories(lumaro_engine PUBLIC ${PROJECT_SOURCE_DIR}/pdfengine)
target_compile_definitions(lumaro_engine PUBLIC LUMARO_VERSION="${PROJECT_VERSION}")
target_link_libraries(lumaro_engine PUBLIC
  PkgConfig::FONTCONFIG PkgConfig::FREETYPE PkgConfig::LIBPNG PkgConfig::LIBXML2
  PkgConfig::HUNSPELL PkgConfig::ICU JPEG::JPEG GIF::GIF ${MYTHES_LIBRARY} ${CMAKE_DL_LIBS})
target_include_directories(lumaro_engine PUBLIC ${MYTHES_INCLUDE_DIR})

set(_stamp ${CMAKE_BINARY_DIR}/engine_no_qt.stamp)
set(_list ${CMAKE_BINARY_DIR}/engine_sources.txt)
string(REPLACE ";" "\n" _content "${LUMARO_ENGINE_SOURCES};${LUMARO_ENGINE_HEADERS}")
file(WRITE ${_list} "${_content}\n")
add_custom_command(
  OUTPUT ${_stamp}
  COMMAND ${CMAKE_COMMAND} -DSTAMP=${_stamp} -DLIST=${_list}
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoQt.cmake
  DEPENDS ${LUMARO_ENGINE_SOURCES} ${LUMARO_ENGINE_HEADERS} ${PROJECT_SOURCE_DIR}/cmake/CheckNoQt.cmake
  COMMENT "Checking that the engine includes no Qt header")
add_custom_target(lumaro_engine_no_qt DEPENDS ${_stamp})
add_dependencies(lumaro_engine lumaro_engine_no_qt)
