# A catalog naming a file that is not there must stop the configuration with
# a message that says which file of which locale.
include(${MODULE})
tessaline_i18n_catalog_source(source FUNCTION ns::ui_catalog BASE_DIR ${DATA}
  LOCALES zh-Hans zh-Hans.toml en no-such-locale.toml)
message(STATUS "generated a catalog without its en file")
