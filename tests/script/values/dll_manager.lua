-- DllManager (Load, Get, UnLoad) and GLibTab's loading lookup.

local DllMeta = debug.getregistry().DllManagerMetaTable
assert(package.loaded.DllManager == DllManager and DllMeta.__index == DllMeta)
assert(getmetatable(GLibTab) == debug.getregistry().GlobalLibTableMetaTable)
assert(next(GLibTab) == nil, "GLibTab starts empty")

-- GLibTab keeps each loaded module under the key's text; keys compare as Lua keys.
local k = GLibTab.kernel32
assert(getmetatable(k) == DllMeta and rawget(GLibTab, "kernel32") == k)
assert(GLibTab.kernel32 == k, "the second lookup finds the stored object")
local K = GLibTab.Kernel32
assert(K ~= k and rawget(GLibTab, "Kernel32") == K)
local pid = k:Get("GetCurrentProcessId", "int")()
assert(K:Get("GetCurrentProcessId", "int")() == pid)

-- A number key loads the library of that name and is stored as text.
local seven = GLibTab[7]
assert(seven and rawget(GLibTab, "7") == seven and rawget(GLibTab, 7) == nil)
assert(seven:Get("PointerWidth", "int")() == 8)

-- Failed lookups give nil, store nothing and raise nothing.
for _, key in ipairs({"no_such_library_h2.dll", true, 3.5}) do
  assert(GLibTab[key] == nil)
end
assert(GLibTab[GLibTab] == nil and rawget(GLibTab, "no_such_library_h2.dll") == nil)
checkerr("table expected", getmetatable(GLibTab).__index, 5, "kernel32")

-- UnLoad frees the module but leaves the entry; after assigning nil, the next lookup loads afresh.
local exports = GLibTab["values_test_exports.dll"]
local before = exports:Get("Identity", "ptr")
assert(exports:UnLoad() == nil)
assert(rawget(GLibTab, "values_test_exports.dll") == exports)
GLibTab["values_test_exports.dll"] = nil
local again = GLibTab["values_test_exports.dll"]
assert(again and again ~= exports and rawget(GLibTab, "values_test_exports.dll") == again)
assert(again:Get("Identity", "ptr") ~= nil and before ~= nil)
assert(DllManager.UnLoad == nil and again.UnLoad(nil, 5, "x") == nil)  -- no object: nothing freed

-- Load: the name is the last argument; a failure gives nil and the error code.
local loads = {
  {function() return DllManager.Load("no_such_library_h2.dll") end, nil, 126},
  {function() return DllManager.Load("kernel32") end, DllMeta},
  {function() return DllManager:Load("kernel32") end, DllMeta},
  {function() return DllManager.Load({}, "kernel32") end, DllMeta},
  {function() return DllManager.Load("kernel32", {}) end, nil, 126},
  {function() return DllManager.Load() end, nil, 126},
}
for i, c in ipairs(loads) do
  local m, err = c[1]()
  if c[2] then
    assert(getmetatable(m) == c[2] and err == nil, "load " .. i)
  else
    assert(m == nil and err == c[3], "load " .. i .. " gave " .. tostring(err))
  end
end
local loaded = DllManager.Load("values_test_exports.dll")
assert(rawget(GLibTab, "kernel32") == k, "Load leaves GLibTab alone")

-- Get: a missing export, a missing object, and a name that is no text.
take_debug_lines()
local f, err = k:Get("NoSuchExport_h2")
assert(f == nil and err == 127)
f, err = k:Get({})
assert(f == nil and err == 127)
f, err = k.Get(nil, "GetCurrentProcessId")
assert(f == nil and err == "hModule is nil")
f, err = k.Get(WString.New(nil, "x"), "GetCurrentProcessId")
assert(f == nil and err == "hModule is nil")
local lines = take_debug_lines()
assert(#lines == 2 and lines[1] == "ky if (nullptr == phMod)" and lines[2] == lines[1])
f, err = loaded:Get(12)  -- a number is formatted: no export "12"
assert(f == nil and err == 127)

-- Get's argument count decides the result type and the caller-cleans flag.
local bindings = {
  {{"AllBits"}, nil, nil},
  {{"AllBits", "int"}, "int", nil},
  {{"AllBits", "uint", true}, "uint", true},
  {{"AllBits", "x", "bool", false}, "bool", false},
  {{"AllBits", "x", "y", "int", "z"}, "int", "z"},
}
for i, c in ipairs(bindings) do
  local bound, zero = loaded:Get(table.unpack(c[1]))
  assert(type(bound) == "function" and zero == 0, "binding " .. i)
  local _, resultType = debug.getupvalue(bound, 1)
  local _, flag = debug.getupvalue(bound, 2)
  local _, address = debug.getupvalue(bound, 3)
  assert(resultType == c[2] and flag == c[3], "binding " .. i .. " upvalues")
  assert(type(address) == "userdata" and getmetatable(address) == nil)
end
local allBits = loaded:Get("AllBits", "int")
assert(allBits() == -1)
local notAddresses = {n = 4, nil, RawBuffer.New(8), 5, false}
for i = 1, notAddresses.n do  -- the call answers 0 alone
  debug.setupvalue(allBits, 3, notAddresses[i])
  assert(select("#", allBits()) == 1 and allBits() == 0, "address " .. i)
end
