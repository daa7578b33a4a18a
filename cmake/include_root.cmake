# rollquill_include_root(<target>): gives <target> an include root that
# holds only its own folder, as "<folder name>/...", so that a library's
# users reach its headers and nothing else under src/ (the core cannot
# include the shell, the shell cannot include its GTK backend's headers
# without linking it). The root is a link in the build folder.
function(rollquill_include_root target)
  get_filename_component(name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include-root)
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
