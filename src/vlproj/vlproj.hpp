#pragma once
// The conversion core's public API.

#include "vlproj/convert.hpp"
#include "vlproj/messages.hpp"
#include "vlproj/probe.hpp"
