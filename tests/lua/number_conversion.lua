-- The standard libraries convert numbers to integers with the engine's one rule: nearest,
-- ties to even; the unsigned conversion (bit32) keeps the low 32 bits.
assert(("x"):rep(2.5) == "xx")
assert(("x"):rep(3.5) == "xxxx")
assert(("abcdef"):sub(2.5, 3.5) == "bcd")
assert(bit32.band(-1) == 4294967295)
assert(bit32.band(2.5) == 2 and bit32.band(3.5) == 4)
assert(bit32.band(2^32 + 5) == 5)
assert(bit32.bor(-2.5) == 4294967294)
assert(math.type == nil, "Lua 5.2 has no integer subtype")
assert(("%d"):format(3) == "3")
checkerr("number expected", string.rep, "x", "y")
-- The engine registers its 41 host functions and value types on top of the libraries.
for _, name in ipairs{"Lua_UnCompress7z", "Lua_HttpPost", "Lua_PathFileExists"} do
  assert(type(_G[name]) == "function", name)
end
assert(type(AString) == "table" and package.loaded.AString == AString)
assert(type(GLibTab) == "table")
