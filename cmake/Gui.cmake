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
list(FILTER LUMARO_GUI_SOURCES EXCLUDE REGEX "/src/app/main\\.cpp$")

add_library(lumaro_gui STATIC ${LUMARO_GUI_SOURCES})
target_include_directories(lumaro_gui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumaro_gui PUBLIC lumaro_engine Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
target_link_libraries(lumaro_gui PUBLIC PkgConfig::NETTLE)  # encrypted documents

add_executable(lumaro ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(lumaro PRIVATE lumaro_gui)

# A small window for trying the editor control by hand.
add_executable(lumaro_editor_demo ${PROJECT_SOURCE_DIR}/src/control/demo/EditorDemo.cpp)
target_link_libraries(lumaro_editor_demo PRIVATE lumaro_gui)
