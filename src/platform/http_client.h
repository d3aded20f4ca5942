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

    // The most response body a post takes in. The installer's peers answer a post with a
    // few bytes of JSON; an answer is held in memory whole, and plain-HTTP answers can come
    // from anyone on the path, so a larger one is refused rather than grown without end.
    static constexpr size_t kMaxResponseBytes = 1 << 20;

    // POSTs body (up to its first NUL) to url, http:// or https:// only (nor does a redirect
    // lead elsewhere), with JSON headers and appends the response body to *response.
    // Returns libcurl's result code: 0 once the transfer completed, whatever the HTTP status;
    // CURLE_UNSUPPORTED_PROTOCOL for any other scheme; CURLE_FILESIZE_EXCEEDED once the body
    // passes kMaxResponseBytes; CURLE_OUT_OF_MEMORY when it cannot be stored;
    // CURLE_FAILED_INIT when no handle could be made.
    int Post(const char* url, const char* body, std::string* response);

    // libcurl write callback: appends to the response (a ResponseSink); 0 (a write error)
    // when there is none, when the body passes the cap or when memory runs out. Nothing is
    // thrown through libcurl's C frames.
    static size_t OnWrite(char* data, size_t size, size_t count, void* sink);
    // libcurl debug callback: one log line per text, header or data trace.
    static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* user);

    // Where OnWrite puts a response, and why it stopped taking one.
    struct ResponseSink {
        std::string* response = nullptr;
        size_t received = 0;
        bool tooLarge = false;
        bool outOfMemory = false;
    };
};

}  // namespace platform
