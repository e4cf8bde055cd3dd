# The code page 437 character set of the text cells, converted at build time
# from an 8 x 16 console font (Debian package console-data) into a C++ table.
set(ORVANE_CONSOLE_FONT /usr/share/consolefonts/default8x16.psf.gz
    CACHE FILEPATH "8 x 16 PSF console font with the code page 437 glyphs")
if(NOT EXISTS ${ORVANE_CONSOLE_FONT})
  message(FATAL_ERROR
    "The console font ${ORVANE_CONSOLE_FONT} is missing. It provides the 8 x 16 "
    "code page 437 character set of the text cells. Install the Debian package "
    "console-data (apt-get install console-data) or set ORVANE_CONSOLE_FONT to "
    "another 8 x 16 PSF font.")
endif()

find_package(ZLIB REQUIRED)
add_executable(gen_cp437 ${CMAKE_CURRENT_SOURCE_DIR}/gen_cp437.cpp)
target_link_libraries(gen_cp437 PRIVATE ZLIB::ZLIB)
# A build tool, not part of the installation that build/bin mirrors.
set_target_properties(gen_cp437 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)

set(ORVANE_CP437_HEADER ${CMAKE_BINARY_DIR}/generated/cp437_font.h)
add_custom_command(
  OUTPUT ${ORVANE_CP437_HEADER}
  COMMAND gen_cp437 ${ORVANE_CONSOLE_FONT} ${ORVANE_CP437_HEADER}
  DEPENDS gen_cp437 ${ORVANE_CONSOLE_FONT}
  COMMENT "Converting ${ORVANE_CONSOLE_FONT} into the code page 437 glyph table"
  VERBATIM)
add_custom_target(ov_cp437_font DEPENDS ${ORVANE_CP437_HEADER})
target_sources(ov_platform PRIVATE ${ORVANE_CP437_HEADER})
add_dependencies(ov_platform ov_cp437_font)
