# The Qt side: platform implementations, the editor control, dialogs, the
# application shell, and the lumaro executable (GUI and headless converter).
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Test)

set(LUMARO_GUI_SOURCES)
foreach(dir qt control dialogs print/qt app)
  file(GLOB _src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
  list(APPEND LUMARO_GUI_SOURCES ${_src} ${_hdr})
endforeach()
list(FILTER LUMARO_GUI_SOURCES EXCLUDE REGEX "/src/app/(Gui)?[mM]ain\\.cpp$")

# The headless converter without Qt, so that a conversion does not load the GUI libraries.
set(LUMARO_CONVERT_SOURCES)
foreach(unit Convert LibreOffice EncryptedDocument)
  list(APPEND LUMARO_CONVERT_SOURCES ${PROJECT_SOURCE_DIR}/src/app/${unit}.cpp
                                     ${PROJECT_SOURCE_DIR}/src/app/${unit}.h)
endforeach()
list(REMOVE_ITEM LUMARO_GUI_SOURCES ${LUMARO_CONVERT_SOURCES})
add_library(lumaro_convert STATIC ${LUMARO_CONVERT_SOURCES})
set_target_properties(lumaro_convert PROPERTIES AUTOMOC OFF)
target_include_directories(lumaro_convert PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumaro_convert PUBLIC lumaro_engine PkgConfig::NETTLE)  # encrypted documents

add_library(lumaro_gui STATIC ${LUMARO_GUI_SOURCES})
target_include_directories(lumaro_gui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumaro_gui PUBLIC lumaro_convert lumaro_engine Qt6::Core Qt6::Gui Qt6::Widgets
                      Qt6::PrintSupport)

# lumaro runs the converter itself and starts lumaro-gui, beside it, for everything else.
add_executable(lumaro ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(lumaro PRIVATE lumaro_convert)
add_executable(lumaro-gui ${PROJECT_SOURCE_DIR}/src/app/GuiMain.cpp)
target_link_libraries(lumaro-gui PRIVATE lumaro_gui)
add_dependencies(lumaro lumaro-gui)
# The PDF engine library is loaded from beside the programs.
add_dependencies(lumaro pdfexport)
add_dependencies(lumaro-gui pdfexport)

# A small window for trying the editor control by hand.
add_executable(lumaro_editor_demo ${PROJECT_SOURCE_DIR}/src/control/demo/EditorDemo.cpp)
target_link_libraries(lumaro_editor_demo PRIVATE lumaro_gui)
