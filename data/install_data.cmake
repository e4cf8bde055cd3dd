# The default configuration and the banner, generated into ${ORVANE_DATA_OUT}.
#   config/orvane.ini, config/graphics.ini  LF sources -> CR LF; "@ICON(name)@"
#                                           becomes the pixel icon config/icons/name.icon
#   banner/orvane.art                       cell picture -> drawing text "orvane.drw"
set(ORVANE_CONFIG_SRC ${CMAKE_CURRENT_SOURCE_DIR}/config)
file(GLOB ORVANE_ICON_SOURCES CONFIGURE_DEPENDS ${ORVANE_CONFIG_SRC}/icons/*.icon)

set(ORVANE_GENERATED_DATA)
foreach(name orvane.ini graphics.ini)
  add_custom_command(
    OUTPUT ${ORVANE_DATA_OUT}/${name}
    COMMAND ovdatagen text ${ORVANE_CONFIG_SRC}/${name} ${ORVANE_DATA_OUT}/${name}
            ${ORVANE_CONFIG_SRC}/icons
    DEPENDS ovdatagen ${ORVANE_CONFIG_SRC}/${name} ${ORVANE_ICON_SOURCES}
    COMMENT "Generating ${name}"
    VERBATIM)
  list(APPEND ORVANE_GENERATED_DATA ${ORVANE_DATA_OUT}/${name})
endforeach()

add_custom_command(
  OUTPUT ${ORVANE_DATA_OUT}/orvane.drw
  COMMAND ovdatagen banner ${CMAKE_CURRENT_SOURCE_DIR}/banner/orvane.art ${ORVANE_DATA_OUT}/orvane.drw
  DEPENDS ovdatagen ${CMAKE_CURRENT_SOURCE_DIR}/banner/orvane.art
  COMMENT "Generating orvane.drw"
  VERBATIM)
list(APPEND ORVANE_GENERATED_DATA ${ORVANE_DATA_OUT}/orvane.drw)

add_custom_target(ov_install_data ALL DEPENDS ${ORVANE_GENERATED_DATA})
