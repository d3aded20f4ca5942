-- Child process of the Abort test (not a test on its own): holds a file open and asks
-- Lua_DeleteFile to delete it; the test answers the question with Abort, which must end this
-- process before the next line runs.
local path = os.getenv("TEMP") .. "\\h3_abort\\locked.txt"
local holder = assert(io.open(path, "rb"))
Lua_DeleteFile(path)
holder:close()
error("Lua_DeleteFile returned after Abort")
