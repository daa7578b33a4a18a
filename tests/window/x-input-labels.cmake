# Run by CTest after the window tests are discovered: labels "x-input" the
# tests that drive the window by X input (keys, pointer, drags through
# xdotool or x11_tool). A loaded machine can make such a test miss a step, so
# scripts/test gives these, and only these, more runs when they fail. The
# labels set here replace those of the discovery (window).
foreach(test IN LISTS window_tests_TESTS)
  if(test MATCHES "^(DialogTest\\.|ProcessTest\\.(quit|closing|a_missing|the_running)|MenuTest\\.ctrl_o_|DragToPage\\.(a_real_drag|the_menu_bar)|DroppedBatch\\.a_real_drop)")
    set_tests_properties(${test} PROPERTIES LABELS "window;x-input")
  endif()
endforeach()
