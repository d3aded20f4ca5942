// The installer's HTTP client: one synchronous POST of a JSON body through libcurl.
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

class CHttpClient {
public:
    // Trace every exchange into the log through OnDebug.
    bool logTraffic = false;
    // Resolve names through fixed public DNS servers instead of the system resolver (needs
    // a resolver build that supports it; otherwise the system resolver is used).
    bool usePublicDns = false;
    // Check the HTTPS peer's certificate chain and host name. On unless a caller that
    // knows what it gives up turns it off.
    bool verifyPeer = true;
    // A PEM file of the certificate authorities to trust instead of the system's store;
    // libcurl then checks the chain and the host name itself.
    std::string caFile;

    // POSTs body (up to its first NUL) to url with JSON headers and appends the response
    // body to *response. Returns libcurl's result code: 0 once the transfer completed,
    // whatever the HTTP status; CURLE_FAILED_INIT when no handle could be made.
    int Post(const char* url, const char* body, std::string* response);

    // libcurl write callback: appends to the response string; without one, 0 ends the
    // transfer with a write error.
    static size_t OnWrite(char* data, size_t size, size_t count, void* response);
    // libcurl debug callback: one log line per text, header or data trace.
    static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* user);
};

}  // namespace platform
