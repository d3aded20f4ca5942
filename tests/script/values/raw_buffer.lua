-- RawBuffer: construction, the twenty accessors (widths, signs, conversions, byte order,
-- alignment), pointer arithmetic, block copies, and bounds errors instead of stray writes.

local exports = assert(DllManager.Load("values_test_exports.dll"))
local PTR = exports:Get("PointerWidth", "int")()
assert(PTR == 8, "these tests run in the 64-bit build")

assert(getmetatable(RawBuffer.New(1)) == debug.getregistry().RawBufferMetaTable)
assert(RawBuffer.New(0) == nil and RawBuffer.New() == nil and RawBuffer.New(2 ^ 32) == nil)
checkerr("memory allocation error: block too big", RawBuffer.New, -1)
checkerr("memory allocation error: block too big", RawBuffer.New, 0x80000000)

local function size(buf)
  local n = 0
  while pcall(buf.OffsetGetAsUInt8, buf, n) do n = n + 1 end
  return n
end
assert(size(RawBuffer.New(4)) == 4 and size(RawBuffer.New(2.5)) == 2 and size(RawBuffer.New("8")) == 8)

local function hex(buf, first, count)
  local t = {}
  for i = first, first + count - 1 do t[#t + 1] = string.format("%02X", buf:OffsetGetAsUInt8(i)) end
  return table.concat(t, " ")
end

local zero = RawBuffer.New(64)
assert(zero:OffsetGetAsUInt32(0) == 0 and hex(zero, 0, 64) == string.rep("00 ", 63) .. "00")

-- Setters: {method, offset, value, bytes written at that offset}
local stores = {
  {"OffsetSetAsInt32", 0, -1, "FF FF FF FF"},
  {"OffsetSetAsInt32", 0, 4294967295, "00 00 00 80"},
  {"OffsetSetAsInt32", 0, -2147483649, "00 00 00 80"},
  {"OffsetSetAsInt32", 0, 2.5, "02 00 00 00"},
  {"OffsetSetAsInt32", 0, 3.5, "04 00 00 00"},
  {"OffsetSetAsInt32", 0, -0.5, "00 00 00 00"},
  {"OffsetSetAsInt32", 0, "258", "02 01 00 00"},
  {"OffsetSetAsInt32", 0, {}, "00 00 00 00"},
  {"OffsetSetAsUInt32", 0, 4294967295, "FF FF FF FF"},
  {"OffsetSetAsUInt32", 0, -1, "FF FF FF FF"},
  {"OffsetSetAsUInt32", 0, 2 ^ 32 + 5, "05 00 00 00"},
  {"OffsetSetAsUInt32", 1, 0x04030201, "01 02 03 04"},
  {"OffsetSetAsInt16", 3, 0x12345, "45 23"},
  {"OffsetSetAsInt16", 0, -2, "FE FF"},
  {"OffsetSetAsUInt16", 0, 70000, "70 11"},
  {"OffsetSetAsUInt16", 5, -1, "FF FF"},
  {"OffsetSetAsInt8", 0, 200, "C8"},
  {"OffsetSetAsInt8", 7, -1, "FF"},
  {"OffsetSetAsUInt8", 0, 0x1FF, "FF"},
  {"OffsetSetAsBoolean", 0, "x", "01 00 00 00"},
  {"OffsetSetAsBoolean", 0, 0, "01 00 00 00"},
  {"OffsetSetAsBoolean", 0, false, "00 00 00 00"},
  {"OffsetSetAsBoolean", 0, nil, "00 00 00 00"},
  {"OffsetSetAsPointer", 0, 12345, "00 00 00 00 00 00 00 00"},
}
for i, c in ipairs(stores) do
  local buf = RawBuffer.New(12)
  for k = 0, 11 do buf:OffsetSetAsUInt8(k, 0xAA) end
  buf[c[1]](buf, c[2], c[3])
  local width = select(2, c[4]:gsub("%x%x", ""))
  assert(hex(buf, c[2], width) == c[4], "store " .. i .. " wrote " .. hex(buf, c[2], width))
  -- Nothing around the field changed.
  for k = 0, 11 do
    if k < c[2] or k >= c[2] + width then assert(buf:OffsetGetAsUInt8(k) == 0xAA, "store " .. i .. " spilled") end
  end
end

-- Getters over fixed bytes: {method, offset, value}
local bytes = RawBuffer.New(8)
for k, b in ipairs({0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x01, 0x7F, 0x00}) do bytes:OffsetSetAsUInt8(k - 1, b) end
local loads = {
  {"OffsetGetAsInt32", 0, -1}, {"OffsetGetAsUInt32", 0, 4294967295}, {"OffsetGetAsInt16", 2, -1},
  {"OffsetGetAsUInt16", 2, 65535}, {"OffsetGetAsInt8", 4, -128}, {"OffsetGetAsUInt8", 4, 128},
  {"OffsetGetAsInt32", 4, 0x007F0180}, {"OffsetGetAsUInt32", 3, 0x7F0180FF}, {"OffsetGetAsInt16", 5, 0x7F01},
  {"OffsetGetAsUInt16", 3, 0x80FF}, {"OffsetGetAsInt16", 3, -32513}, {"OffsetGetAsBoolean", 0, true},
  {"OffsetGetAsBoolean", 4, true}, {"OffsetGetAsInt8", 7, 0}, {"OffsetGetAsInt32", 2.5, 0x0180FFFF},
}
for i, c in ipairs(loads) do
  local got = bytes[c[1]](bytes, c[2])
  assert(got == c[3], "load " .. i .. " gave " .. tostring(got))
end
assert(RawBuffer.New(4):OffsetGetAsBoolean(0) == false)

-- Texts: copies of whole blocks, read back up to their zero (and never past the block).
local t = RawBuffer.New(32)
t:OffsetSetAsWString(1, WString.New(nil, "hé中"))
assert(t:OffsetGetAsWString(1) == "hé中" and t:OffsetGetAsWString(3) == "é中")
t:OffsetSetAsAString(16, AString.New(nil, "你好"))
assert(t:OffsetGetAsAString(16) == "你好" and hex(t, 16, 5) == "C4 E3 BA C3 00")
t:OffsetSetAsAString(20, WString.New(nil, "ab"))  -- same raw copy: lands as UTF-16
assert(hex(t, 20, 6) == "61 00 62 00 00 00" and t:OffsetGetAsWString(20) == "ab")
for k = 24, 31 do t:OffsetSetAsUInt8(k, 0x55) end
t:OffsetSetAsAString(24, AString.New(8, "xy"))  -- the whole capacity, terminator and all after it
assert(hex(t, 24, 8) == "78 79 00 00 00 00 00 00")
for _, v in ipairs({"abc", 42, true, {1, 2}, zero:OffsetGetAsPointer(0)}) do
  local before = hex(t, 0, 32)
  t:OffsetSetAsWString(0, v)
  t:OffsetSetAsAString(0, v)
  assert(hex(t, 0, 32) == before, "a " .. type(v) .. " value copied something")
end
local open = RawBuffer.New(4)
open:OffsetSetAsUInt16(0, 0x61)
open:OffsetSetAsUInt16(2, 0x62)
assert(open:OffsetGetAsWString(0) == "ab" and open:OffsetGetAsAString(2) == "b")

-- Pointers: an address in the block, usable as a base; fields as wide as pointers.
local buf = RawBuffer.New(16)
buf:OffsetSetAsInt32(8, 0x11223344)
local p = buf:OffsetGetAsPointer(8)
assert(type(p) == "userdata" and getmetatable(p) == nil)
assert(buf.OffsetGetAsInt32(p, 0) == 0x11223344)
assert(buf.OffsetGetAsPointer(p, 4) == buf:OffsetGetAsPointer(12))
assert(buf.OffsetGetAsPointer(p, -8) == buf:OffsetGetAsPointer(0))
buf.OffsetSetAsInt16(p, 2, -1)
assert(buf:OffsetGetAsUInt32(8) == 0xFFFF3344)
assert(exports:Get("Identity", "ptr")(buf) == buf:OffsetGetAsPointer(0))
buf:OffsetSetAsPointer(0, p)
buf:OffsetSetAsPointer(8, buf:OffsetGetAsPointer(8))
assert(hex(buf, 0, PTR) == hex(buf, 8, PTR) and buf:OffsetGetAsUInt32(0) ~= 0)
local w = WString.New(nil, "ab")
buf:OffsetSetAsPointer(0, w)
buf:OffsetSetAsPointer(8, (exports:Get("Identity", "ptr")(w)))
assert(hex(buf, 0, PTR) == hex(buf, 8, PTR) and exports:Get("Identity", "ptr")(w) == buf.OffsetGetAsPointer(w, 0))
assert(buf.OffsetGetAsUInt16(w, 2) == 0x62)  -- any host object is a base

-- Bounds: the whole access must lie in the block of a host object.
local eight = RawBuffer.New(8)
local widths = {
  OffsetGetAsInt32 = 4, OffsetGetAsUInt32 = 4, OffsetGetAsInt16 = 2, OffsetGetAsUInt16 = 2,
  OffsetGetAsInt8 = 1, OffsetGetAsUInt8 = 1, OffsetGetAsBoolean = 4, OffsetGetAsWString = 2,
  OffsetGetAsAString = 1, OffsetSetAsInt32 = 4, OffsetSetAsUInt32 = 4, OffsetSetAsInt16 = 2,
  OffsetSetAsUInt16 = 2, OffsetSetAsInt8 = 1, OffsetSetAsUInt8 = 1, OffsetSetAsBoolean = 4,
  OffsetSetAsPointer = PTR,
}
for method, width in pairs(widths) do
  local set = method:find("Set") ~= nil
  local function call(offset) if set then return eight[method](eight, offset, 1) end return eight[method](eight, offset) end
  assert(pcall(call, 8 - width), method .. " at the last offset")
  checkerr(method .. ": offset " .. (9 - width) .. " and " .. width .. " bytes lie outside the block of 8 bytes",
           call, 9 - width)
  checkerr("outside the block", call, -1)
  checkerr("outside the block", call, 2 ^ 31)      -- reads as -2147483648
  checkerr("outside the block", call, 0x7FFFFFFF)
  checkerr(method .. ": the base is no host object or pointer", eight[method], nil, 0, 1)
  checkerr(method .. ": the base is no host object or pointer", eight[method], 5, 0, 1)
  checkerr(method .. " needs " .. (set and 3 or 2) .. " arguments", eight[method], set and 0 or nil)
end
assert(eight:OffsetGetAsPointer(8) ~= nil)
checkerr("OffsetGetAsPointer: offset 9", eight.OffsetGetAsPointer, eight, 9)
checkerr("outside the block", eight.OffsetGetAsPointer, eight, -1)
checkerr("OffsetSetAsWString: offset 4 and 6 bytes", eight.OffsetSetAsWString, eight, 4, WString.New(nil, "ab"))
checkerr("OffsetSetAsAString: offset 0 and 9 bytes", eight.OffsetSetAsAString, eight, 0, AString.New(9))
checkerr("outside the block", function() return eight:OffsetGetAsWString(7) end)
checkerr("OffsetGetAsInt32 needs 2 arguments", eight.OffsetGetAsInt32, eight)
for k = 0, 7 do assert(eight:OffsetGetAsUInt8(k) <= 1) end  -- only the in-bounds stores landed

-- A light-userdata base has no size and is not checked.
local inner = eight:OffsetGetAsPointer(4)
assert(eight.OffsetGetAsInt32(inner, -4) == eight:OffsetGetAsInt32(0))
