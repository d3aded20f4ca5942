-- Calls of the test DLL's exports: every argument count up to the maximum, the marshalling
-- of each Lua type, each result type, the last error, and the calls that are refused.

local dll = assert(DllManager.Load("values_test_exports.dll"))
local MAX = 16
local count = dll:Get("RecordedCount", "int")
local low = dll:Get("RecordedLow", "uint")
local high = dll:Get("RecordedHigh", "uint")
local byte = dll:Get("RecordedByte", "uint")
local identity = dll:Get("Identity", "ptr")

-- The two 32-bit halves of each word the export received.
local function received(i)
  return (low(i)), (high(i))
end

-- 0 to MAX arguments, each landing in its own place.
for n = 0, MAX do
  local args = {}
  for i = 1, n do args[i] = (i % 2 == 0) and -i * 1000 or i * 1000 end
  local result, lastError = dll:Get("Args" .. n, "int")(table.unpack(args, 1, n))
  assert(result == n and type(lastError) == "number", "Args" .. n)
  assert(count() == n)
  for i = 1, n do
    local lo, hi = received(i - 1)
    local expected = args[i] % 4294967296
    assert(lo == expected and hi == (args[i] < 0 and 4294967295 or 0), "Args" .. n .. " word " .. i)
  end
end

-- One word per Lua value: {value, low half, high half}
local words = {
  {nil, 0, 0}, {true, 1, 0}, {false, 0, 0}, {2.5, 2, 0}, {3.5, 4, 0}, {-0.5, 0, 0},
  {-1, 4294967295, 4294967295}, {2147483647, 2147483647, 0},
  {2 ^ 31, 2147483648, 4294967295}, {4294967295, 2147483648, 4294967295}, {-2 ^ 40, 2147483648, 4294967295},
}
local one = dll:Get("Args1", "int")
for i, c in ipairs(words) do
  one(c[1])
  local lo, hi = received(0)
  assert(lo == c[2] and hi == c[3], "word " .. i .. ": " .. lo .. " " .. hi)
end

-- A Lua string arrives as a pointer to its UTF-8 bytes and a zero; a numeric string too.
for _, s in ipairs({"é中", "12", ""}) do
  one(s)
  for k = 1, #s do assert(byte(0, k - 1) == s:byte(k)) end
  assert(byte(0, #s) == 0)
end

-- Host objects arrive as their block's address, light userdata as the pointer they hold.
local buf = RawBuffer.New(8)
local objects = {buf, WString.New(nil, "w"), AString.New(nil, "a"), dll}
for i, obj in ipairs(objects) do
  assert(identity(obj) == buf.OffsetGetAsPointer(obj, 0), "object " .. i)
end
assert(identity(buf:OffsetGetAsPointer(4)) == buf:OffsetGetAsPointer(4))
assert(identity(nil) == identity(0) and identity(nil) ~= buf:OffsetGetAsPointer(0))
assert(dll:Get("WriteDword", "int")(buf, 0x5EADBEEF) == 1 and buf:OffsetGetAsUInt32(0) == 0x5EADBEEF)
-- Numbers pass as int32: a value above the signed range arrives as -2147483648.
assert(dll:Get("WriteDword", "int")(buf, 0xDEADBEEF) == 1 and buf:OffsetGetAsUInt32(0) == 0x80000000)
assert(dll:Get("WriteDword", "int")(buf:OffsetGetAsPointer(4), -2) == 1 and buf:OffsetGetAsInt32(4) == -2)

-- Result types: {export, type, expected result}; "INT" and numbers name no type.
local ANY_PTR = {}
local results = {
  {"AllBits", "int", -1}, {"AllBits", "uint", 4294967295}, {"AllBits", "bool", true},
  {"AllBits", "void", nil}, {"AllBits", nil, nil}, {"AllBits", "INT", nil}, {"AllBits", 5, nil},
  {"AllBits", "ptr", ANY_PTR},
  {"HighBitsOnly", "int", 0}, {"HighBitsOnly", "uint", 0}, {"HighBitsOnly", "bool", false},
  {"HighBitsOnly", "ptr", ANY_PTR},
  {"AnsiText", "astr", "你好A"}, {"WideText", "wstr", "wide 中文"},
  {"NullPointer", "astr", ""}, {"NullPointer", "wstr", ""}, {"NullPointer", "bool", false},
  {"PointerWidth", "int", 8},
}
for i, c in ipairs(results) do
  local bound = c[2] == nil and dll:Get(c[1]) or dll:Get(c[1], c[2])
  local got, lastError = bound()
  if c[3] == ANY_PTR then
    assert(type(got) == "userdata" and got ~= identity(0), "result " .. i)
  else
    assert(got == c[3], "result " .. i .. " gave " .. tostring(got))
  end
  assert(type(lastError) == "number", "result " .. i .. " last error")
end
assert(dll:Get("NullPointer", "ptr")() == identity(nil))
assert(dll:Get("HighBitsOnly", "ptr")() ~= dll:Get("AllBits", "ptr")())

-- The last error is read straight after the export returns, as an unsigned number.
local fail = dll:Get("FailWith", "int")
for _, code in ipairs({0, 5, 1234, -2147024891, -1}) do  -- -2147024891 is 0x80070005
  local r, lastError = fail(code)
  assert(r == 0 and lastError == code % 4294967296, "last error " .. code)
end

-- The caller-cleans flag selects cdecl on win32 and changes nothing on win64.
assert(dll:Get("CdeclSum3", "int", true)(1, 2, -10) == -7)
assert(dll:Get("CdeclSum3", "int", false)(4, 5, 6) == 15)

-- Refused calls raise their error before the export runs.
dll:Get("Args3", "int")(1, 2, 3)
local args17 = {}
for i = 1, MAX + 1 do args17[i] = i end
checkerr("too many arguments for an export: 17, at most 16", dll:Get("Args16", "int"), table.unpack(args17))
checkerr("too many arguments", dll:Get("Args0", "int"), table.unpack(args17))
for _, bad in ipairs({{}, print, coroutine.create(print)}) do
  for position = 1, 3 do
    local args = {1, 2, 3}
    args[position] = bad
    local ok, err = pcall(dll:Get("Args3", "int"), table.unpack(args, 1, 3))
    assert(not ok and err == "unknow argument type", tostring(err))
  end
end
assert(count() == 3 and low(0) == 1, "no refused call reached the export")
