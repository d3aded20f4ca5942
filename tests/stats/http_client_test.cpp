// CHttpClient against the loopback servers of loopback_server.py: headers, the body up to
// its NUL, chunked and error answers, connection and write failures, certificate checks,
// and the traffic trace in the log.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <string>

#include "platform/http_client.h"
#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "test_files.h"

namespace {

// Posts go through a real CHttpClient to local servers whose ports, record folder and CA file come
// from environment variables. Each exchange can be judged from both ends: the return code and
// response string on the client side, and the request text the server saved, fetched by Received.
// The record is found by the last path segment, so a test picks its URL path to match the name it
// later reads. The trace test looks at a third place, the dated log file.
std::string Env(const char* name) {
    char value[1024] = {};
    GetEnvironmentVariableA(name, value, sizeof value);
    return value;
}

std::string Url(const char* scheme, const char* portVariable, const std::string& path,
                const char* host = "127.0.0.1") {
    return std::string(scheme) + "://" + host + ":" + Env(portVariable) + path;
}

using testsupport::ReadWholeFile;

// What the server received for the request whose last path segment was name.
std::string Received(const std::string& name) {
    return ReadWholeFile(platform::AnsiToWide(Env("H5_HTTP_RECORDS") + "\\" + name + ".txt"));
}

// GoogleTest builds a new fixture object for each test, so options set on client and text left in
// response do not carry over to the next one.
class HttpClient : public testing::Test {
protected:
    // Runs once, before the first test of the suite. An unset port variable reads as an empty
    // string and fails here, before libcurl is initialised.
    static void SetUpTestSuite() {
        ASSERT_FALSE(Env("H5_HTTP_PORT").empty()) << "run through loopback_server.py";
        curl_global_init(CURL_GLOBAL_ALL);  // start-up does this in the installer
    }
    platform::CHttpClient client;
    std::string response;
};

TEST_F(HttpClient, PostsJsonHeadersAndTheBodyUpToItsFirstNul) {
    // The array holds a NUL in the middle, and the text after it must not be sent. Up to there the
    // body is 11 bytes: six before the character, three for its UTF-8 form and two after it, which
    // is the Content-Length expected below.
    const char body[] = "{\"a\":\"\xe5\xae\x89\"}\0after the NUL";
    response = "kept:";
    EXPECT_EQ(client.Post(Url("http", "H5_HTTP_PORT", "/h5/headers").c_str(), body, &response), 0);
    EXPECT_EQ(response, "kept:ok") << "appended, not replaced";
    std::string got = Received("headers");
    EXPECT_EQ(got.rfind("POST /h5/headers HTTP/1.1\r\n", 0), 0u) << got;
    for (const char* header : {"Accept: application/json\r\n", "Content-Type: application/json\r\n",
                               "charsets: utf-8\r\n", "Content-Length: 11\r\n"})
        EXPECT_NE(got.find(header), std::string::npos) << header << " in " << got;
    // Adding 4 steps over the blank line that ends the headers, leaving the body alone to compare.
    EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), "{\"a\":\"\xe5\xae\x89\"}");
}

TEST_F(HttpClient, AnswersOfEveryKindCompleteTheTransfer) {
    struct Case {
        const char* path;
        const char* response;
    } cases[] = {
        {"/h5/chunked", "alpha-beta-gamma"},  // three chunks, one string
        {"/h5/status/500", "server error"},    // the status is not a transfer failure
        {"/h5/plain", "ok"},
    };
    for (const Case& c : cases) {
        // Post appends to the string, so the previous answer has to be cleared or it would stay in
        // front of the next.
        response.clear();
        EXPECT_EQ(client.Post(Url("http", "H5_HTTP_PORT", c.path).c_str(), "{}", &response), CURLE_OK) << c.path;
        EXPECT_EQ(response, c.response);
    }
}

TEST_F(HttpClient, ReportsTransportFailuresAsLibcurlCodes) {
    EXPECT_EQ(client.Post(Url("http", "H5_CLOSED_PORT", "/x").c_str(), "{}", &response), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(client.Post(Url("http", "H5_HTTP_PORT", "/h5/noresponse").c_str(), "{}", nullptr), CURLE_WRITE_ERROR)
        << "without a response string the first data ends the transfer";
    EXPECT_EQ(Received("noresponse").rfind("POST /h5/noresponse", 0), 0u) << "the request itself was sent";
    // libcurl rejects the unknown scheme itself, so no server is needed for this case.
    EXPECT_EQ(client.Post("h5-not-a-scheme://x", "{}", &response), CURLE_UNSUPPORTED_PROTOCOL);
}

// The server sends a chunked body without end: the post ends with the cap's own code once
// the body passes it, keeps no more than the cap, and hangs up (the server stops sending).
TEST_F(HttpClient, AnEndlessBodyEndsAtTheCapWithBoundedMemory) {
    PROCESS_MEMORY_COUNTERS_EX before{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&before), sizeof before);
    ULONGLONG started = GetTickCount64();
    response = "kept:";
    EXPECT_EQ(client.Post(Url("http", "H5_HTTP_PORT", "/h5/endless").c_str(), "{}", &response),
              CURLE_FILESIZE_EXCEEDED);
    EXPECT_LT(GetTickCount64() - started, 10000u) << "ended by the cap, not by the transfer's time limit";
    EXPECT_LE(response.size(), 5 + platform::CHttpClient::kMaxResponseBytes);
    EXPECT_EQ(response.rfind("kept:xxxx", 0), 0u);

    PROCESS_MEMORY_COUNTERS_EX after{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&after), sizeof after);
    EXPECT_LT(after.PeakPagefileUsage - before.PeakPagefileUsage, 32u << 20) << "the body was not held whole";

    // The server writes down what it sent once the client has hung up.
    std::string sent;
    for (int i = 0; i < 100 && (sent = Received("endless-sent")).empty(); ++i) Sleep(100);
    ASSERT_FALSE(sent.empty()) << "the client never hung up";
    EXPECT_LT(std::stoll(sent), 64ll << 20) << "the client hung up soon after the cap";
}

// Only http and https: a local file, FTP or any other scheme libcurl knows is refused before
// anything is read or sent.
TEST_F(HttpClient, RefusesEverySchemeButHttpAndHttps) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::string winIni = "file:///" + platform::WideToAnsi(windows) + "\\win.ini";
    for (std::string url : {winIni, std::string("file:///C:/windows/win.ini"),
                            Url("ftp", "H5_HTTP_PORT", "/h5/ftp"), Url("gopher", "H5_HTTP_PORT", "/h5/gopher"),
                            Url("dict", "H5_HTTP_PORT", "/h5/dict"), Url("telnet", "H5_HTTP_PORT", "/h5/telnet")}) {
        response.clear();
        EXPECT_EQ(client.Post(url.c_str(), "{}", &response), CURLE_UNSUPPORTED_PROTOCOL) << url;
        EXPECT_EQ(response, "") << url;
    }
    for (const char* name : {"ftp", "gopher", "dict", "telnet"})
        EXPECT_EQ(Received(name), "") << name << " reached the server";
}

TEST_F(HttpClient, ChecksTheServerCertificateAndHostName) {
    // The CA file stays set for all rows; only the port and verifyPeer change. Turning verifyPeer
    // off must lift both checks, the one on the issuer and the one on the host name, since both
    // bad servers then complete.
    client.caFile = Env("H5_HTTP_CA");
    struct Case {
        const char* port;
        bool verify;
        int code;
    } cases[] = {
        {"H5_HTTPS_PORT", true, CURLE_OK},
        {"H5_HTTPS_UNTRUSTED_PORT", true, CURLE_PEER_FAILED_VERIFICATION},
        {"H5_HTTPS_WRONGHOST_PORT", true, CURLE_PEER_FAILED_VERIFICATION},
        {"H5_HTTPS_UNTRUSTED_PORT", false, CURLE_OK},  // only for a caller that asks for it
        {"H5_HTTPS_WRONGHOST_PORT", false, CURLE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + (c.verify ? " verified" : " unverified"));
        client.verifyPeer = c.verify;
        response.clear();
        // Each row gets its own record name, such as tls_H5_HTTPS_UNTRUSTED_PORT_v and the same
        // ending in _n. Otherwise the request accepted without verification would share a record
        // with the refused one.
        std::string name = std::string("tls_") + c.port + (c.verify ? "_v" : "_n");
        // By name: libcurl's own check matches the host against DNS names only.
        std::string url = Url("https", c.port, "/h5/" + name, "localhost");
        EXPECT_EQ(client.Post(url.c_str(), "{\"s\":1}", &response), c.code);
        EXPECT_EQ(response, c.code == CURLE_OK ? "ok" : "");
        // A refused peer never sees the body.
        EXPECT_EQ(Received(name).empty(), c.code != CURLE_OK);
    }
}

TEST_F(HttpClient, VerifiesByDefault) {
    // A separate object, untouched by any test, shows the constructor's own defaults.
    platform::CHttpClient fresh;
    EXPECT_TRUE(fresh.verifyPeer);
    EXPECT_FALSE(fresh.logTraffic);
    EXPECT_FALSE(fresh.usePublicDns);
    EXPECT_TRUE(fresh.caFile.empty());
}

TEST_F(HttpClient, TracesTheExchangeIntoTheLogOnlyWhenAsked) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"h5_http_log";
    CreateDirectoryW(folder.c_str(), nullptr);
    platform::CKTBaseLog::Instance().InitLogger(platform::WideToAnsi(folder + L"\\Install.log").c_str());

    // The same client posts first with tracing off and then with it on, both after the logger is
    // set up, so logTraffic is the only setting that differs.
    EXPECT_EQ(client.Post(Url("http", "H5_HTTP_PORT", "/h5/quiet").c_str(), "{\"q\":1}", &response), 0);
    client.logTraffic = true;
    EXPECT_EQ(client.Post(Url("http", "H5_HTTP_PORT", "/h5/traced").c_str(), "{\"t\":2}", &response), 0);
    platform::CKTBaseLog::Instance().GetLogger()->flush();

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    // The log file name has the local date added to the base name given to InitLogger.
    swprintf(name, 64, L"\\Install_%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    std::string log = ReadWholeFile(folder + name);
    for (const char* line : {" OnDebug: ", "] [TEXT] ", "] [HEADER_OUT] POST /h5/traced HTTP/1.1\r\n",
                             "] [DATA_OUT] {\"t\":2}", "] [HEADER_IN] HTTP/1.1 200 OK", "] [DATA_IN] ok"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    // The word is part of the first request's path, so a traced request line from that exchange
    // would contain it.
    EXPECT_EQ(log.find("quiet"), std::string::npos) << "verbose mode alone writes nothing to the log";
}

}  // namespace
