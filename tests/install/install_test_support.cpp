// Winsock 2 before windows.h, which the header brings in.
#include <winsock2.h>

#include "install_test_support.h"

#include <objbase.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>

#include "platform/com_support.h"
#include "platform/process_list.h"
#include "platform/unique_resource.h"
#include "error_box.h"
#include "test_files.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace installtest {

const wchar_t kProductName[] = L"岚樾C盘清理大师";
const wchar_t kBoxCaption[] = L"岚樾C盘清理大师 - 安装";

ScopedEnvironment::~ScopedEnvironment() {
    // Undoing in reverse matters when a name was set twice: after A, then B, then C, the saved
    // values are A and B, and restoring B before A ends at A. A variable that did not exist is
    // removed by passing null.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
}

void ScopedEnvironment::Set(const std::wstring& name, const std::wstring& value) {
    std::optional<std::wstring> old;
    // The size includes the terminator, so a variable that exists but is empty gives 1 and only an
    // unset one gives 0. The second call returns the length without the terminator, which trims
    // the text.
    DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring text(size, L'\0');
        text.resize(GetEnvironmentVariableW(name.c_str(), text.data(), size));
        old = text;
    }
    saved_.emplace_back(name, old);
    SetEnvironmentVariableW(name.c_str(), value.c_str());
}

TestFolders::TestFolders(const std::wstring& name, const std::wstring& base) {
    // Process id and tick count keep parallel and repeated runs apart. The install folder is only
    // named, not created, so a test can tell whether the installer made it.
    root = base + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64());
    install = root + L"\\install";
    temp = root + L"\\tmp";
    windir = root + L"\\windir";
    fs::create_directories(temp);
    fs::create_directories(windir + L"\\system32");
}

// Programs the install started (regsvr32, the service) may still hold files for a moment.
TestFolders::~TestFolders() {
    // The error_code overloads keep a locked file from throwing out of the destructor; the removal
    // is simply tried again. A root that is already gone counts as success.
    testsupport::WaitUntil([&] {
        std::error_code error;
        fs::remove_all(root, error);
        return !error && !fs::exists(root, error);
    }, 4000, 100);
}

namespace {

std::wstring SystemNetsh() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\netsh.exe";
}

}  // namespace

InstallRun::InstallRun(const std::wstring& name, const std::wstring& base) : folders(name, base) {
    std::wstring recorder = testsupport::BesideTestProgram(L"netsh_recorder.exe");
    fs::copy_file(recorder, folders.windir + L"\\system32\\netsh.exe");
    // The prefix's own netsh.exe gives way to the recorder (Wine still runs its builtin one
    // for every program started without the override). It records into the stand-in
    // Windows folder (H5_SYSTEM_NETSH_CALLS), which snapshots of the prefix leave out.
    fs::copy_file(recorder, SystemNetsh(), fs::copy_options::overwrite_existing);
    // Wine takes the override from the environment the test program started with (the
    // tests' definitions set it), not from one a program changes.
    EXPECT_NE(Env(L"WINEDLLOVERRIDES").find(L"netsh.exe=n"), std::wstring::npos)
        << "the system folder's netsh.exe runs native-first: " << Narrow(Env(L"WINEDLLOVERRIDES"));
}

// The body runs before the members are destroyed, so the product's processes are ended before the
// folders they may hold open are deleted.
InstallRun::~InstallRun() { RemoveProductTraces(); }

std::wstring InstallRun::Command(const std::wstring& exe, const std::wstring& extra) const {
    return L"\"" + exe + L"\" -path=" + folders.install + L" " + extra + L" /InstallSlience true " + listener.Argument();
}

void InstallRun::SetEnvironment(ScopedEnvironment& env, const std::wstring& temp) const {
    env.Set(L"TEMP", temp);
    env.Set(L"TMP", temp);
    env.Set(L"windir", folders.windir);
    env.Set(L"H5_SYSTEM_NETSH_CALLS", folders.windir + L"\\system-netsh.calls");
    env.Set(L"INSTALL_TEST_UDP_PORT", std::to_wstring(udp.port()));
}

debugrun::ProcessResult InstallRun::Install(const std::wstring& exe, const std::wstring& extra) const {
    return Install(exe, extra, folders.temp);
}

debugrun::ProcessResult InstallRun::Install(const std::wstring& exe, const std::wstring& extra,
                                            const std::wstring& temp) const {
    // The child inherits this environment when it starts. The guard restores the test's own values
    // on return, after the run has ended.
    ScopedEnvironment env;
    SetEnvironment(env, temp);
    return debugrun::RunAndCapture(Command(exe, extra), 180000);
}

std::vector<std::string> InstallRun::NetshCalls() const {
    return Lines(testsupport::ReadWholeFile(folders.windir + L"\\system-netsh.calls"));
}

std::vector<std::string> InstallRun::WindirNetshCalls() const {
    return Lines(testsupport::ReadWholeFile(folders.windir + L"\\system32\\netsh.calls"));
}

std::vector<std::string> InstallRun::Journal() const {
    return Lines(testsupport::ReadWholeFile(folders.install + L"\\rnstat.journal"));
}

std::vector<std::string> InstallRun::Datagrams(size_t wanted) const { return udp.WaitFor(wanted, 2000); }

namespace {

void EndProcessesNamed(const wchar_t* imageName) {
    platform::ProcessToolHelp().ForEachProcess([&](const PROCESSENTRY32W& entry) {
        // Each path returns true, so the walk goes on to further processes of the same name even
        // when one cannot be opened.
        if (_wcsicmp(entry.szExeFile, imageName) != 0) return true;
        platform::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) return true;
        TerminateProcess(process.get(), 1);
        // TerminateProcess returns before the process is gone, and its files stay locked until
        // then.
        WaitForSingleObject(process.get(), 5000);
        return true;
    });
}

void RemoveService() {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return;
    platform::UniqueServiceHandle service(
        OpenServiceW(manager.get(), kServiceName, SERVICE_STOP | DELETE | SERVICE_QUERY_STATUS));
    if (service) {
        SERVICE_STATUS status;
        // Stopping comes first because a deleted service is only marked until it has stopped and
        // its handles are closed. The result is ignored: a service that is already stopped makes
        // this call fail and can still be deleted.
        ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        DeleteService(service.get());
    }
}

}  // namespace

void RemoveProductTraces() {
    for (const wchar_t* name : {kMainExe, L"ZUZeved.exe", L"revoredid.exe"})
        EndProcessesNamed(name);
    RemoveService();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProductKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kProductKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"ZUZeved");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kMainShellExtensionClass);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kMainShellExtensionClass);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kShellFolderExtensionClass);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kShellFolderExtensionClass);
    RegDeleteTreeW(HKEY_CURRENT_USER, kCertificateKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kCertificateKey);
    // An install journal a failed test left: it would be rolled back by the next installer.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SetupEngine");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SetupEngine");
    std::error_code ignored;
    fs::remove_all(SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + kProductName, ignored);
    fs::remove(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + kProductName + L".lnk", ignored);
}

namespace {

// Reads the bytes of a value in two calls, first for the size and then for the data. RRF_NOEXPAND
// hands over REG_EXPAND_SZ as stored, so it fails the comparison with REG_SZ instead of passing as
// a plain string. A missing value and one of another type both give nullopt.
std::optional<std::string> RegRaw(HKEY root, const wchar_t* key, const wchar_t* value, DWORD wantedType) {
    DWORD type = 0, bytes = 0;
    if (RegGetValueW(root, key, value, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(bytes, '\0');
    if (RegGetValueW(root, key, value, RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &bytes) != ERROR_SUCCESS ||
        type != wantedType)
        return std::nullopt;
    // The size from the first call can be larger than the data, so the second call's count
    // decides.
    data.resize(bytes);
    return data;
}

}  // namespace

std::optional<std::wstring> RegString(HKEY root, const wchar_t* key, const wchar_t* value) {
    auto raw = RegRaw(root, key, value, REG_SZ);
    if (!raw) return std::nullopt;
    // The stored terminator is counted in the bytes: "ab" takes 6, which makes 3 characters, and
    // the loop below cuts them to 2.
    std::wstring text(raw->size() / sizeof(wchar_t), L'\0');
    memcpy(text.data(), raw->data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::optional<DWORD> RegDword(HKEY root, const wchar_t* key, const wchar_t* value) {
    auto raw = RegRaw(root, key, value, REG_DWORD);
    if (!raw || raw->size() != sizeof(DWORD)) return std::nullopt;
    DWORD number;
    memcpy(&number, raw->data(), sizeof number);
    return number;
}

std::optional<std::string> RegBinary(HKEY root, const wchar_t* key, const wchar_t* value) {
    // An empty value gives an empty string, and only a missing or differently typed one gives
    // nullopt.
    return RegRaw(root, key, value, REG_BINARY);
}

LinkTarget ReadShortcut(const std::wstring& link) {
    LinkTarget target;
    // Declared before the two interface references so that it is destroyed after them: they must
    // be released while COM is still initialized.
    platform::ScopedCoInitialize com;
    platform::ComRef<IShellLinkW> shellLink;
    platform::ComRef<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.put())) ||
        FAILED(shellLink->QueryInterface(IID_IPersistFile, file.put())) || FAILED(file->Load(link.c_str(), STGM_READ)))
        return target;
    wchar_t path[MAX_PATH] = {}, arguments[1024] = {};
    // SLGP_RAWPATH returns the path as stored, with environment variables left unexpanded.
    target.loaded = SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                    SUCCEEDED(shellLink->GetArguments(arguments, 1024));
    target.path = path;
    target.arguments = arguments;
    return target;
}

std::wstring SpecialFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Keys are relative to the folder, so trees at different places can be compared directly. Folders
// get no entry, so an empty one leaves no trace, and a missing root gives an empty map.
std::map<std::wstring, std::string> ReadTree(const std::wstring& folder) {
    std::map<std::wstring, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        files[fs::relative(it->path(), folder).wstring()] = testsupport::ReadWholeFile(it->path().wstring());
    }
    return files;
}

std::string TodaysLog(const std::wstring& tempFolder) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    // The date is local and zero-padded, and must match the installer's daily log name exactly.
    swprintf(name, 64, L"\\Install_%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    return testsupport::ReadWholeFile(tempFolder + name);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line, but blank lines in between are kept: "a\r\n\r\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool ProcessRuns(const wchar_t* imageName) {
    return platform::ProcessToolHelp().FindProcessByName(imageName) != platform::kNoProcess;
}

std::string Narrow(const std::wstring& text) {
    // Passing the length instead of -1 leaves the terminator out of the count, so the result has
    // exactly the UTF-8 bytes.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring Env(const wchar_t* name) {
    DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return L"";
    std::wstring value(needed, L'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    // For "8080" needed is 5 and length is 4. A length not below needed means the value grew
    // between the calls and was not copied, so the result is empty, as for an unset variable.
    value.resize(length < needed ? length : 0);
    return value;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace installtest
