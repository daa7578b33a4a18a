# Included by folders that embed a page: the embed_assets target is defined
# in src/shell/tools and resolved when the build is generated.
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
