// Appends journal lines to "rnstat.journal" in the folder of this DLL.
#include "journal.h"

#include <windows.h>

#include <mutex>

#include "module_folder.h"
#include "platform/unique_resource.h"

namespace rnstat {

namespace {

// Calls come from several threads (the installer's statistics worker and its script);
// one lock keeps each line whole and the lines in call order.
std::mutex& JournalLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

JournalLine& JournalLine::Int(long long value) {
    text_ += '\t';
    text_ += std::to_string(value);
    return *this;
}

JournalLine& JournalLine::Text(const char* value) {
    text_ += '\t';
    text_ += value ? value : "(null)";
    return *this;
}

JournalLine& JournalLine::Bytes(const char* value, int length) {
    text_ += '\t';
    if (!value) {
        text_ += "(null)";
    } else if (length > 0) {
        text_.append(value, static_cast<size_t>(length));
    }
    return *this;
}

JournalLine& JournalLine::IntList(const int* values, int count) {
    text_ += '\t';
    if (!values) {
        text_ += "(null)";
        return *this;
    }
    for (int i = 0; i < count; ++i) {
        if (i) text_ += ',';
        text_ += std::to_string(values[i]);
    }
    return *this;
}

bool JournalLine::Write() const {
    const std::wstring path = ModuleFolder() + L"\\rnstat.journal";
    const std::string line = text_ + '\n';
    std::lock_guard<std::mutex> guard(JournalLock());
    // Opened per call so a test may read, rename or delete the journal between calls.
    platform::UniqueHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

}  // namespace rnstat
