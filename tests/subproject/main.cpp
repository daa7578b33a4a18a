// The core links on its own: a path's text survives the round trip.
#include "vlproj/paths.hpp"

int main() { return vlproj::path_text("a/b.vlproj") == "a/b.vlproj" ? 0 : 1; }
