// The script state both programs' pages read and write: the one script engine's globals.
#pragma once

#include "script/orv_script_engine.h"

namespace session {

inline script::ORVScriptEngine& Engine() { return script::ORVScriptEngine::Instance(); }

}  // namespace session
