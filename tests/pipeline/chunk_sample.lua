-- Exercises every part of the chunk layout: string constants of several lengths, numbers,
-- booleans, nil, nested functions, upvalues and locals.
local greeting = "你好, chunk"
local long = string.rep("x", 300)
local function counter(start)
  local n = start
  return function(step)
    n = n + (step or 1)
    return n
  end
end
local c = counter(40)
c()
sample_result = {
  greeting = greeting,
  longLength = #long,
  counted = c(1),
  pi = 3.25,
  flag = true,
  nothing = nil,
}
