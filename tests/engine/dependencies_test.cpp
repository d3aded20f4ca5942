// The cross-built libraries work on the target: spdlog writes its daily file through fmt,
// libcurl was built with Schannel and without a CA path of the build machine.
#include <gtest/gtest.h>

#include <windows.h>

#include <curl/curl.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(Dependencies, SpdlogWritesADailyFileUnderAWideName) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring base = std::wstring(temp) + L"依赖测试.log";
    // The two zeros put the daily rotation at midnight. The sink opens its file as soon as the
    // logger is created, so a wide name it could not handle would fail here.
    auto logger = spdlog::daily_logger_mt("dependencies-test", base, 0, 0);
    logger->info("value {} and {}", 42, "text");
    logger->flush();
    // The registry and the local pointer both own the logger. Both must let go before the file is
    // closed, and Windows would refuse the deletion below while it is open.
    spdlog::drop("dependencies-test");
    logger.reset();

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    // The sink puts the date between stem and extension, in local time, so the expected name is
    // built from GetLocalTime.
    swprintf(name, 64, L"依赖测试_%04u-%02u-%02u.log", now.wYear, now.wMonth, now.wDay);
    std::wstring path = std::wstring(temp) + name;
    std::ifstream f(path.c_str(), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(f), {});
    f.close();
    EXPECT_NE(text.find("value 42 and text"), std::string::npos) << text;
    DeleteFileW(path.c_str());
}

TEST(Dependencies, CurlUsesSchannelWithoutABuiltInCaPath) {
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
    curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(std::string(info->ssl_version).find("Schannel"), std::string::npos) << info->ssl_version;
    // Null means that no default was compiled in.
    EXPECT_EQ(info->cainfo, nullptr);
    EXPECT_EQ(info->capath, nullptr);
    CURL* easy = curl_easy_init();
    EXPECT_NE(easy, nullptr);
    curl_easy_cleanup(easy);
    curl_global_cleanup();
}

}  // namespace
