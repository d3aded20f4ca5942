// The statistics module: binds "rnstat.dll" from the installer's own folder, feeds it the
// product, channel, version and dispatch address once, and sends actions on the worker.
#include "stats/kt_stat_module.h"

#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/kt_base_log.h"
#include "platform/long_paths.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "stats/library_folder.h"
#include "stats/stat_endpoints.h"

namespace stats {
namespace {

constexpr int kDefaultChannelId = 4003;
constexpr int kLowestChannelId = 100;
constexpr int kCloseValue = 200;

struct ProductVersion {
    int major = 1, minor = 0, build = 0, revision = 1;  // what an exe without one reports
};

std::wstring OwnExePath() { return platform::ModuleFileName(nullptr); }

// The channel the product was downloaded from. Anything but a REG_DWORD that fits the
// library's signed argument and is at least 100 counts as the default channel.
int ReadChannelId(const std::wstring& productKey) {
    platform::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, productKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return kDefaultChannelId;
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExW(key.get(), L"UnionId", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return kDefaultChannelId;
    int channel = static_cast<int>(value);
    return channel < kLowestChannelId ? kDefaultChannelId : channel;
}

ProductVersion ReadProductVersion(const std::wstring& exePath) {
    ProductVersion version;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(exePath.c_str(), &ignored);
    if (size == 0) return version;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(exePath.c_str(), 0, size, block.data())) return version;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE)
        return version;
    version.major = HIWORD(fixed->dwProductVersionMS);
    version.minor = LOWORD(fixed->dwProductVersionMS);
    version.build = HIWORD(fixed->dwProductVersionLS);
    version.revision = LOWORD(fixed->dwProductVersionLS);
    return version;
}

// <local application data>\ZIRovarir\data\, falling back to the roaming folder and then
// the temporary folder; created when missing.
std::wstring DataFolder() {
    wchar_t base[MAX_PATH] = L"";
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK &&
        SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK &&
        GetTempPathW(MAX_PATH, base) == 0)
        return L"";
    std::wstring folder = base;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    folder += L"ZIRovarir\\data\\";
    if (!platform::CreateFolderTree(folder))
        KT_LOG("cannot create the statistics data folder {}: {}", platform::WideToAnsi(folder), GetLastError());
    return folder;
}

// The data file must stay inside the data folder: a bare file name only.
bool IsPlainFileName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

void AppendAction(const std::wstring& file, int actionId) {
    DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    std::unique_ptr<FILE, int (*)(FILE*)> out(_wfopen(file.c_str(), L"ab"), fclose);
    if (!out) {
        KT_LOG("cannot append to the statistics data file {}", platform::WideToAnsi(file));
        return;
    }
    std::fprintf(out.get(), "%d,\n", actionId);
    std::fflush(out.get());
}

}  // namespace

KTStatModule::~KTStatModule() {
    // The worker reads the export table: it ends before the members go.
    Stop();
}

bool KTStatModule::Init(int productId, const std::wstring& productKey, const std::wstring& dispatchHost,
                        const std::wstring& dataFileName) {
    productId_ = productId;
    productKey_ = productKey;
    dispatchHost_ = dispatchHost;
    // Set before the library is loaded: actions are logged to the file even without it.
    SetDataFile(dataFileName);
    // The worker starts once the export table is final, on every path: actions posted
    // before Init then see the bound library, and never a table being written.
    platform::ScopeExit startWorker([this] { Start(); });

    std::wstring exePath = OwnExePath();
    std::wstring folder = platform::FolderOf(exePath);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    std::wstring libraryPath = folder + L"rnstat.dll";
    if (platform::IsNoNetwork()) {
        KT_LOG("no-network run: statistics library not loaded");
        exports_ = StatExports();
        return false;
    }
    std::string untrusted;
    platform::UniqueHandle held;  // open until loaded: the file checked is the file loaded
    if (!exePath.empty() && GetFileAttributesW(libraryPath.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !IsTrustedLibrary(exePath, folder, libraryPath, held, untrusted)) {
        KT_LOG("statistics library not loaded from {}: {}", platform::WideToAnsi(folder), untrusted);
        exports_ = StatExports();
        return false;
    }
    library_.reset(exePath.empty() ? nullptr : LoadLibraryW(libraryPath.c_str()));
    if (!library_) {
        DWORD error = GetLastError();
        KT_LOG("statistics library not loaded: {} (error {})", platform::WideToAnsi(libraryPath), error);
        exports_ = StatExports();
        return false;
    }
    exports_ = BindStatExports(library_.get());

    int channel = ReadChannelId(productKey_);
    if (exports_.stat_appid) exports_.stat_appid(static_cast<unsigned char>(productId_ & 0xFF));
    if (exports_.stat_unionid) exports_.stat_unionid(channel);
    ProductVersion v = ReadProductVersion(exePath);
    if (exports_.stat_version_ex) exports_.stat_version_ex(v.major, v.minor, v.build, v.revision);
    std::string host = platform::WideToAnsi(dispatchHost_);
    if (exports_.stat_dispatch_addr) exports_.stat_dispatch_addr(host.c_str(), kStatDispatchPort);
    bool ready = exports_.stat_init && exports_.stat_init();
    KT_LOG("statistics: appid {} unionid {} version {}.{}.{}.{} dispatch {}:{} stat_init {}", productId_ & 0xFF,
           channel, v.major, v.minor, v.build, v.revision, host, kStatDispatchPort, ready);
    return ready;
}

void KTStatModule::SetDataFile(const std::wstring& fileName) {
    dataFile_.clear();
    if (fileName.empty()) return;
    if (!IsPlainFileName(fileName)) {
        KT_LOG("statistics data file name refused: {}", platform::WideToAnsi(fileName));
        return;
    }
    std::wstring folder = DataFolder();
    if (!folder.empty()) dataFile_ = folder + fileName;
}

bool KTStatModule::ReportAction(int actionId) {
    PostTask(std::make_shared<EasyTask0>(this, [this, actionId] { SendAction(actionId); }));
    return true;
}

void KTStatModule::SendAction(int actionId) {
    if (!dataFile_.empty()) AppendAction(dataFile_, actionId);
    const int ids[1] = {actionId};
    if (exports_.stat_mutilaction) exports_.stat_mutilaction(ids, 1, 0);
}

void KTStatModule::Uninit() {
    Stop();
    if (exports_.stat_offline) exports_.stat_offline();
    if (exports_.stat_close) exports_.stat_close(kCloseValue);
    library_.reset();
    exports_ = StatExports();
    KT_LOG("statistics module stopped");
}

}  // namespace stats
