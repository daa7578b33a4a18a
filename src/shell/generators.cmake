# Included by folders that compile generated tables in: the generator
# targets are defined in src/shell/tools and resolved when the build is generated.
# embed_assets(<target> <folder> <function> [DEPENDS ...]): compiles the
# folder's files into <target> as a constant asset table returned by <function>.
function(embed_assets target folder function)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  string(MAKE_C_IDENTIFIER ${function} stem)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}.cpp)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*)
  add_custom_command(OUTPUT ${out}
    COMMAND embed_assets ${folder} ${out} ${function}
    DEPENDS embed_assets ${files} ${ARG_DEPENDS}
    COMMENT "Embedding ${folder}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# resolve_access(<target> <grant.json> <function>): compiles into <target> the
# access data that the grant resolves to in the shell's permission catalogue,
# returned by <function>.
function(resolve_access target grant function)
  string(MAKE_C_IDENTIFIER ${function} stem)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}.cpp)
  set(catalogue ${PROJECT_SOURCE_DIR}/src/shell/permissions/catalogue.json)
  add_custom_command(OUTPUT ${out}
    COMMAND resolve_access ${catalogue} ${grant} ${out} ${function}
    DEPENDS resolve_access ${catalogue} ${grant}
    COMMENT "Resolving the page access rules of ${grant}")
  target_sources(${target} PRIVATE ${out})
endfunction()
