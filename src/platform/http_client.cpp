// One synchronous HTTP(S) POST through libcurl's easy interface, with a bounded answer.
#include "platform/http_client.h"

#include <string_view>

#include "platform/kt_base_log.h"
#include "platform/unique_resource.h"

namespace platform {
namespace {

constexpr char kPublicDnsServers[] = "223.5.5.5,119.29.29.29,114.114.114.114,8.8.8.8,4.4.4.4";
constexpr long kConnectTimeoutS = 13;
constexpr long kTransferTimeoutS = 15;

void SetTls(CURL* curl, const CHttpClient& client) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, client.verifyPeer ? 1L : 0L);
    // 2 makes libcurl compare the certificate's name with the host in the URL; 0 skips that
    // comparison.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, client.verifyPeer ? 2L : 0L);
    if (!client.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, client.caFile.c_str());
}

}  // namespace

int CHttpClient::Post(const char* url, const char* body, std::string* response) {
    CURL* curl = curl_easy_init();
    if (!curl) return CURLE_FAILED_INIT;
    curl_slist* headers = nullptr;
    platform::ScopeExit cleanup([&] {
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    });
    if (logTraffic) curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_URL, url);
    for (const char* header : {"Accept: application/json", "Content-Type: application/json", "charsets: utf-8"})
        headers = curl_slist_append(headers, header);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    SetTls(curl, *this);
    if (usePublicDns) curl_easy_setopt(curl, CURLOPT_DNS_SERVERS, kPublicDnsServers);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 30L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 7L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A declared length past the cap is refused before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxResponseBytes));
    ResponseSink sink;
    sink.response = response;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutS);
    CURLcode code = curl_easy_perform(curl);
    if (sink.tooLarge) {
        KT_LOG("response from {} refused: longer than {} bytes", url, kMaxResponseBytes);
        return CURLE_FILESIZE_EXCEEDED;
    }
    if (sink.outOfMemory) {
        KT_LOG("response from {} refused: no memory to hold it", url);
        return CURLE_OUT_OF_MEMORY;
    }
    return code;
}

size_t CHttpClient::OnWrite(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<ResponseSink*>(userData);
    if (!sink || !sink->response) return 0;
    size_t bytes = size * count;
    if (bytes > kMaxResponseBytes - sink->received) {
        sink->tooLarge = true;
        return 0;
    }
    try {
        sink->response->append(data, bytes);
    } catch (...) {  // std::bad_alloc, std::length_error: never into libcurl's C frames
        sink->outOfMemory = true;
        return 0;
    }
    sink->received += bytes;
    return bytes;
}

int CHttpClient::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void*) {
    std::string_view text(data, size);
    try {  // formatting and the log's sinks may throw; libcurl's frames must not see it
        switch (type) {
            case CURLINFO_TEXT: KT_LOG("[TEXT] {}", text); break;
            case CURLINFO_HEADER_IN: KT_LOG("[HEADER_IN] {}", text); break;
            case CURLINFO_HEADER_OUT: KT_LOG("[HEADER_OUT] {}", text); break;
            case CURLINFO_DATA_IN: KT_LOG("[DATA_IN] {}", text); break;
            case CURLINFO_DATA_OUT: KT_LOG("[DATA_OUT] {}", text); break;
            default: break;  // TLS data
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace platform
