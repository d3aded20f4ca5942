// WinHTTP transport for the install report: one synchronous request per call.
#include "http_post.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/unique_resource.h"

namespace rnstat {

namespace {

using UniqueInternet =
    platform::UniqueResource<HINTERNET, platform::traits::Simple<HINTERNET, nullptr, WinHttpCloseHandle>>;

constexpr int kTimeoutMs = 5000;

// URLs come from the scripts as UTF-8.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

struct UrlParts {
    std::wstring host;
    std::wstring pathAndQuery;
    INTERNET_PORT port = 0;
    bool secure = false;
};

bool SplitUrl(const std::wstring& url, UrlParts& parts) {
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof(c);
    c.dwHostNameLength = static_cast<DWORD>(-1);
    c.dwUrlPathLength = static_cast<DWORD>(-1);
    c.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
    parts.host.assign(c.lpszHostName, c.dwHostNameLength);
    parts.pathAndQuery.assign(c.lpszUrlPath, c.dwUrlPathLength);
    parts.pathAndQuery.append(c.lpszExtraInfo, c.dwExtraInfoLength);
    if (parts.pathAndQuery.empty()) parts.pathAndQuery = L"/";
    parts.port = c.nPort;
    parts.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    return !parts.host.empty();
}

DWORD StatusCode(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return status;
}

}  // namespace

bool PostJson(const std::string& url, const std::string& body) {
    UrlParts parts;
    if (!SplitUrl(Widen(url), parts)) return false;
    UniqueInternet session(WinHttpOpen(L"rnstat/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return false;
    WinHttpSetTimeouts(session.get(), kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    UniqueInternet connection(WinHttpConnect(session.get(), parts.host.c_str(), parts.port, 0));
    if (!connection) return false;
    // Certificates are checked as WinHTTP does by default: a report is not worth trusting
    // an unknown server with.
    UniqueInternet request(WinHttpOpenRequest(connection.get(), L"POST", parts.pathAndQuery.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              parts.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return false;
    // The session's time-outs leave the wait for the answer's headers unbounded in Wine's
    // WinHTTP: a server that takes the report and never answers would hold the install.
    DWORD responseTimeout = kTimeoutMs;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
    static const wchar_t kHeaders[] = L"Content-Type: application/json\r\n";
    if (!WinHttpSendRequest(request.get(), kHeaders, static_cast<DWORD>(-1),
                            const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                            static_cast<DWORD>(body.size()), 0))
        return false;
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return false;
    DWORD status = StatusCode(request.get());
    // Drain the answer so the connection closes cleanly; its content is not used.
    char sink[512];
    DWORD read = 0;
    while (WinHttpReadData(request.get(), sink, sizeof(sink), &read) && read > 0) {
    }
    return status >= 200 && status < 300;
}

}  // namespace rnstat
