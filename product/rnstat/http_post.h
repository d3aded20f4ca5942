// HTTP(S) POST of a JSON body.
#pragma once

#include <string>

namespace rnstat {

// Posts body to url ("http://" or "https://") with "Content-Type: application/json";
// true when the server answered with a 2xx status. Each phase times out after 5 s.
bool PostJson(const std::string& url, const std::string& body);

}  // namespace rnstat
