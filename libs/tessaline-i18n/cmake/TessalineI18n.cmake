# Compiling UI text catalogs into a program.
#
# tessaline_i18n_embed_catalog(<target> FUNCTION <namespace>::<name>
#                              LOCALES <code> <file> [<code> <file> ...])
#
# Adds to <target> a source that defines
#   const tessaline::i18n::catalog::Catalog& <namespace>::<name>();
# over the given TOML files, one per locale, in the order given (the first is
# the last resort of every lookup). The files are embedded byte for byte, CR LF
# included, and a change to one of them reconfigures the build. A missing file
# stops the configuration. The component declares the function in its own
# header.

# Writes the C++ source of one catalog into <out_var>; usable in script mode.
function(tessaline_i18n_catalog_source out_var)
  cmake_parse_arguments(ARG "" "FUNCTION;BASE_DIR" "LOCALES" ${ARGN})
  if(NOT ARG_FUNCTION MATCHES "^(([A-Za-z_][A-Za-z0-9_]*::)*)([A-Za-z_][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "UI text catalog: FUNCTION must be a C++ name such as ns::ui_catalog, got '${ARG_FUNCTION}'")
  endif()
  set(name "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "::$" "" namespace "${CMAKE_MATCH_1}")
  list(LENGTH ARG_LOCALES count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "UI text catalog ${ARG_FUNCTION}: LOCALES takes pairs of a locale code and a file")
  endif()
  if(NOT ARG_BASE_DIR)
    set(ARG_BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()

  set(texts "")
  set(table "")
  set(files "")
  set(index 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_LOCALES ${i} code)
    list(GET ARG_LOCALES ${j} file)
    if(NOT code MATCHES "^[A-Za-z0-9-]+$")
      message(FATAL_ERROR "UI text catalog ${ARG_FUNCTION}: '${code}' is not a locale code")
    endif()
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${ARG_BASE_DIR}" NORMALIZE)
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
      message(FATAL_ERROR "UI text catalog ${ARG_FUNCTION}: the ${code} file ${file} is missing")
    endif()
    list(APPEND files "${file}")
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    # 32 bytes a line keeps the source readable by the compiler's diagnostics.
    string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 32 line)
    string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
    string(APPEND texts "constexpr char text_${index}[] =\n    \"${escaped}\";\n")
    string(APPEND table "    {\"${code}\", {text_${index}, sizeof(text_${index}) - 1}},\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(source "// Generated from the UI text catalog files; edit those instead.\n")
  string(APPEND source "#include \"tessaline-i18n/catalog.hpp\"\n\nnamespace {\n\n${texts}\n")
  string(APPEND source "constexpr ::tessaline::i18n::catalog::LocaleText locales[] = {\n${table}};\n\n")
  string(APPEND source "}  // namespace\n\n")
  if(namespace)
    string(APPEND source "namespace ${namespace} {\n\n")
  endif()
  string(APPEND source "const ::tessaline::i18n::catalog::Catalog& ${name}() {\n")
  string(APPEND source "    static constinit const ::tessaline::i18n::catalog::Catalog catalog{locales};\n")
  string(APPEND source "    return catalog;\n}\n")
  if(namespace)
    string(APPEND source "\n}  // namespace ${namespace}\n")
  endif()
  set(${out_var} "${source}" PARENT_SCOPE)
  set(${out_var}_FILES "${files}" PARENT_SCOPE)
endfunction()

function(tessaline_i18n_embed_catalog target)
  cmake_parse_arguments(ARG "" "FUNCTION" "LOCALES" ${ARGN})
  if(NOT TARGET ${target})
    message(FATAL_ERROR "UI text catalog ${ARG_FUNCTION}: no target ${target}")
  endif()
  tessaline_i18n_catalog_source(source FUNCTION "${ARG_FUNCTION}" LOCALES ${ARG_LOCALES})
  string(REPLACE "::" "-" stem "${ARG_FUNCTION}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/catalogs/${target}/${stem}.cpp")
  # Written only when it changed, so an untouched catalog costs no rebuild.
  file(CONFIGURE OUTPUT "${out}" CONTENT "${source}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_FILES})
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PUBLIC tessaline-i18n)
endfunction()
