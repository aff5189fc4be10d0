# dayarc.exe on Windows; included by app/CMakeLists.txt after the dayarc
# target is declared. A GUI-subsystem program, so that starting it opens no
# console window; the manifest makes it DPI-aware and the version resource
# names it in Explorer and Task Manager.
enable_language(RC)

set(DAYARC_MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/dayarc.manifest")
if(DAYARC_MANIFEST_FILE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "The build path may not hold a double quote or backslash: ${DAYARC_MANIFEST_FILE}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/dayarc.manifest.in" "${DAYARC_MANIFEST_FILE}" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/dayarc.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/dayarc.rc" @ONLY)
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/dayarc.rc" PROPERTIES OBJECT_DEPENDS "${DAYARC_MANIFEST_FILE}")
target_sources(dayarc PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/dayarc.rc")

set_target_properties(dayarc PROPERTIES WIN32_EXECUTABLE ON)
if(MSVC)
  # main() stays the entry point, and the linker's own manifest would clash
  # with the one in the resources.
  target_link_options(dayarc PRIVATE /ENTRY:mainCRTStartup /MANIFEST:NO)
endif()
