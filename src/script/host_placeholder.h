// Stands in for a host function that is registered but not built yet: returns no value.
#pragma once

extern "C" {
#include <lua.h>
}

#define SCRIPT_HOST_FUNCTION_NOT_BUILT(name) \
    int name(lua_State*) { return 0; }
