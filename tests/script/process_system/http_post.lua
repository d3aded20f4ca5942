-- Lua_HttpPost against the loopback servers (run through tests/stats/loopback_server.py).
local port = assert(os.getenv("H5_HTTP_PORT"), "run through loopback_server.py")
local records = os.getenv("H5_HTTP_RECORDS")
local function url(path) return "http://127.0.0.1:" .. port .. path end
local function received(name)
  local f = assert(io.open(records .. "\\" .. name .. ".txt", "rb"))
  local text = f:read("*a")
  f:close()
  return text
end
local function body_of(name)
  local text = received(name)
  local at = text:find("\r\n\r\n", 1, true)
  assert(at, name .. ": " .. text)
  return text:sub(at + 4)
end

take_debug_lines()
-- No URL: nothing is sent and nothing is reported.
assert(Lua_HttpPost("", "{}") == false)
assert(Lua_HttpPost(nil, "{}") == false)
assert(Lua_HttpPost({}, "{}") == false)
assert(#take_debug_lines() == 0)

-- Raw bytes up to the first NUL, no code-page conversion; other types read as empty.
local cases = {
  {"utf8", '{"\229\144\141":"\229\128\188"}', '{"\229\144\141":"\229\128\188"}'},
  {"zero", 'a\0b', 'a'},
  {"number", 12.5, '12.5'},
  {"table", {}, ''},
  {"missing", nil, ''},
}
for _, case in ipairs(cases) do
  assert(Lua_HttpPost(url("/h5/" .. case[1]), case[2]) == true, case[1])
  assert(body_of(case[1]) == case[3], case[1] .. ": '" .. body_of(case[1]) .. "'")
  local lines = take_debug_lines()
  assert(#lines == 1 and lines[1] == "ky Post Url code: 0", case[1] .. ": " .. tostring(lines[1]))
end
assert(received("utf8"):find("Content-Type: application/json\r\n", 1, true))

-- The HTTP status is not looked at: an error page is a completed post.
assert(Lua_HttpPost(url("/h5/status/500"), "{}") == true)
assert(take_debug_lines()[1] == "ky Post Url code: 0")

-- Transport failures: false with libcurl's code.
assert(Lua_HttpPost("http://127.0.0.1:" .. os.getenv("H5_CLOSED_PORT") .. "/x", "{}") == false)
assert(take_debug_lines()[1] == "ky Post Url code: 7")
assert(Lua_HttpPost("h5-not-a-scheme://x", "{}") == false)
assert(take_debug_lines()[1] == "ky Post Url code: 1")
