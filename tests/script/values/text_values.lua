-- AString and WString: constructors and capacities, the six metamethods, code-page
-- conversions (the suite runs in code page 936) and reads that stop at the block's end.

local peek = RawBuffer.New(1)  -- its accessors read any host object's block
local WMeta = getmetatable(WString.New(1))
local AMeta = getmetatable(AString.New(1))
assert(WMeta == debug.getregistry().WStringMetaTable)
assert(AMeta == debug.getregistry().AStringMetaTable)
assert(package.loaded.AString == AString and package.loaded.WString == WString)

-- Capacity in units: the last valid position answers, the next one is outside.
local function capacity(s)
  local n = 0
  while pcall(function() return s[n] end) do n = n + 1 end
  return n
end

local function bytes(obj, count)
  local t = {}
  for i = 0, count - 1 do t[#t + 1] = string.format("%02X", peek.OffsetGetAsUInt8(obj, i)) end
  return table.concat(t, " ")
end

-- Constructors: {make, capacity or nil, length, text}
local constructors = {
  {function() return WString.New(nil, "abc") end, 4, 3, "abc"},
  {function() return WString.New(10, "abc") end, 10, 3, "abc"},
  {function() return WString.New(2, "abcdef") end, 7, 6, "abcdef"},
  {function() return WString.New(0) end, nil},
  {function() return WString.New(-3) end, nil},
  {function() return WString.New("abc") end, nil},
  {function() return WString.New(2 ^ 31) end, nil},  -- out of range reads as -2147483648
  {function() return WString.New("10") end, 10, 0, ""},
  {function() return WString.New(3.5) end, 4, 0, ""},
  {function() return WString.New(260) end, 260, 0, ""},
  {function() return WString.New(nil, nil) end, 1, 0, ""},
  {function() return WString.New(nil, {}) end, 1, 0, ""},
  {function() return WString.New(nil, 12.5) end, 5, 4, "12.5"},
  {function() return WString.New(nil, "中文é") end, 4, 3, "中文é"},
  {function() return WString.New(nil, "ab\0cd") end, 3, 2, "ab"},
  {function() return AString.New(-5) end, nil},
  {function() return AString.New() end, nil},
  {function() return AString.New(nil, "abc") end, 4, 3, "abc"},
  {function() return AString.New(8, "abc") end, 8, 3, "abc"},
  {function() return AString.New(nil, "你好") end, 5, 4, "你好"},
  {function() return AString.New(nil, WString.New(nil, "你好")) end, 5, 4, "你好"},
  {function() return WString.New(nil, AString.New(nil, "你好")) end, 3, 2, "你好"},
  {function() return AString.New(nil, true) end, 1, 0, ""},
}
for i, c in ipairs(constructors) do
  local s = c[1]()
  if c[2] == nil then
    assert(s == nil, "constructor " .. i .. " should give nil")
  else
    assert(capacity(s) == c[2], "constructor " .. i .. ": capacity " .. capacity(s))
    assert(#s == c[3], "constructor " .. i .. ": length " .. #s)
    assert(tostring(s) == c[4], "constructor " .. i .. ": text " .. tostring(s))
  end
end

-- The block holds the ANSI bytes of the thread's code page, and nothing after the text.
assert(bytes(AString.New(nil, "你好"), 5) == "C4 E3 BA C3 00")
assert(bytes(WString.New(nil, "a中"), 6) == "61 00 2D 4E 00 00")
assert(bytes(AString.New(6, "ab"), 6) == "61 62 00 00 00 00")
-- A character the code page lacks becomes its default character.
assert(bytes(AString.New(nil, "ก"), 2) == "3F 00")

-- Blocks too big for a 32-bit process are refused, never allocated.
checkerr("block too big", WString.New, 0x40000000)

-- __index
local w = WString.New(nil, "abc")
assert(w[0] == "a" and w[2] == "c" and w[3] == "" and w[-1] == nil)
assert(w.len == "a" and w[2.5] == "c" and w["1"] == "b")
checkerr("WString position 4 is outside its capacity of 4", function() return w[4] end)
checkerr("outside its capacity", function() return w[2 ^ 30] end)
local a = AString.New(nil, "x")
peek.OffsetSetAsUInt8(a, 0, 0xC4)
assert(a[0] == "\xEF\xBF\x84")  -- U+FFC4: the byte widened with its sign
assert(AString.New(nil, "A")[0] == "A" and AString.New(nil, "A")[1] == "")
assert(WString.New(nil, "中")[0] == "中")

-- __newindex: only inside the current text, never position 0, never lengthening.
local assignments = {
  {1, "xyz", "axc"}, {0, "q", "abc"}, {3, "q", "abc"}, {9, "q", "abc"}, {-1, "q", "abc"},
  {2, "", "abc"}, {2, true, "abc"}, {2, 7, "ab7"}, {1.5, "k", "abk"}, {1, "中", "a中c"},
}
for _, c in ipairs(assignments) do
  local s = WString.New(nil, "abc")
  s[c[1]] = c[2]
  assert(tostring(s) == c[3], "WString[" .. tostring(c[1]) .. "] gave " .. tostring(s))
end
local an = AString.New(nil, "abc")
an[1] = "你"
assert(bytes(an, 4) == "61 C4 63 00")
an[2] = "z"
assert(bytes(an, 4) == "61 C4 7A 00")

-- __len stops at the first zero, and at the block's end when a write removed every zero.
local cut = WString.New(nil, "abcd")
cut[2] = "\0"
assert(#cut == 4 and tostring(cut) == "abcd")  -- "\0" is empty text: nothing changes
peek.OffsetSetAsUInt16(cut, 4, 0)
assert(#cut == 2 and tostring(cut) == "ab")
local full = WString.New(nil, "ab")
peek.OffsetSetAsUInt16(full, 4, 0x63)
assert(#full == 3 and tostring(full) == "abc")
local fullA = AString.New(nil, "ab")
peek.OffsetSetAsUInt8(fullA, 2, 0x63)
assert(#fullA == 3 and tostring(fullA) == "abc")

-- __concat: Lua picks the left operand's metamethod when it has one.
local concats = {
  {function() return WString.New(nil, "ab") .. "cd" end, WMeta, "abcd"},
  {function() return "cd" .. WString.New(nil, "ab") end, WMeta, "cdab"},
  {function() return WString.New(nil, "中") .. AString.New(nil, "文") end, WMeta, "中文"},
  {function() return AString.New(nil, "中") .. WString.New(nil, "文") end, AMeta, "中文"},
  {function() return AString.New(nil, "a") .. 5 end, AMeta, "a5"},
  {function() return 1.5 .. WString.New(nil, "x") end, WMeta, "1.5x"},
  {function() return WString.New(nil, "x") .. true end, WMeta, "x"},
  {function() return WString.New(5) .. WString.New(5) end, WMeta, ""},
}
for i, c in ipairs(concats) do
  local s = c[1]()
  assert(getmetatable(s) == c[2], "concat " .. i .. " gave the wrong type")
  assert(tostring(s) == c[3], "concat " .. i .. " gave " .. tostring(s))
  assert(capacity(s) == #s + 1, "concat " .. i .. " capacity")
end
local many = WString.New(nil, "a") .. "b" .. "c"
assert(tostring(many) == "abc")

-- __eq: same type and same text, compared case-sensitively.
local equalities = {
  {WString.New(nil, "a"), WString.New(nil, "a"), true},
  {WString.New(nil, "a"), WString.New(10, "a"), true},
  {WString.New(nil, "a"), WString.New(nil, "A"), false},
  {WString.New(nil, "a"), "a", false},
  {WString.New(nil, "a"), AString.New(nil, "a"), false},
  {AString.New(nil, "你"), AString.New(nil, "你"), true},
  {AString.New(nil, "a"), AString.New(nil, "b"), false},
  {WString.New(1), WString.New(nil, nil), true},
}
for i, c in ipairs(equalities) do
  assert((c[1] == c[2]) == c[3], "equality " .. i)
end

-- The metamethods refuse objects of another type when called directly.
checkerr("AStringMetaTable expected", AMeta.__index, WString.New(nil, "a"), 0)
checkerr("WStringMetaTable expected", WMeta.__len, {})
checkerr("WStringMetaTable expected", WMeta.__eq, WString.New(1), 5)

-- No methods of their own: New is on the module table only.
assert(WString.New(nil, "abc").New == "a")
