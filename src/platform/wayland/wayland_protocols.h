// The generated client code of the shells the backend speaks. Private to src/platform/wayland.
#pragma once

#include "xdg-shell-client-protocol.h"
// The layer shell's generated header names an argument "namespace", a keyword in C++.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
