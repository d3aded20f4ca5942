// Host functions that unpack the payload and write resources to files.
#include <windows.h>
#include <shlwapi.h>

#include <optional>

#include "payload/extract_7z.h"
#include "payload/file_in_stream.h"
#include "payload/image_file_in_stream.h"
#include "payload/memory_in_stream.h"
#include "payload/own_resource.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/unique_resource.h"
#include "script/host_conventions.h"
#include "script/host_functions.h"
#include "script/install_journal.h"

namespace script {

namespace {

constexpr wchar_t kUnCompress7z[] = L"Lua_UnCompress7z";
constexpr wchar_t kExtractResource[] = L"Lua_ExtractResource";
// Result of an extraction that never started because its failure is already reported.
constexpr int kNotStarted = -1;

struct Callbacks {
    std::optional<ScriptCallback> onFileExtracted;
    std::optional<ScriptCallback> onCreateFailed;
};

// Callbacks come off the top of the stack: a registry reference takes the top value.
void TakeCallbacks(lua_State* L, int argc, Callbacks& callbacks) {
    if (argc == 5) {
        if (!lua_isfunction(L, 5)) return;
        callbacks.onCreateFailed.emplace(L);
    }
    if (argc >= 4 && lua_isfunction(L, 4)) callbacks.onFileExtracted.emplace(L);
}

int Extract(ISeekInStream* stream, const std::wstring& target, Callbacks& callbacks) {
    payload::OnFileExtracted onExtracted;
    payload::OnCreateFileFailed onCreateFailed;
    if (callbacks.onFileExtracted) {
        onExtracted = [&](const wchar_t* path) { callbacks.onFileExtracted->CallWithPath(path); };
    }
    if (callbacks.onCreateFailed) {
        onCreateFailed = [&](const wchar_t* path, uint32_t error) {
            return callbacks.onCreateFailed->CallWithPathAndNumber(path, error);
        };
    }
    InstallJournal* journal = ActiveJournal();
    int result = payload::Extract7zToFolder(stream, target.c_str(), onExtracted, onCreateFailed, journal);
    if (journal) journal->Flush();
    return result;
}

int ExtractFromFile(const std::wstring& source, const std::wstring& target, Callbacks& callbacks) {
    if (!PathFileExistsW(source.c_str())) {
        ReportNotExists(kUnCompress7z, source);
        return kNotStarted;
    }
    platform::DebugLine(L"UnCompress %s to %s .\r\n", source.c_str(), target.c_str());
    platform::UniqueHandle file(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return payload::kExtractFileSystem;
    payload::FileInStream stream(file.get());
    return Extract(stream.Stream(), target, callbacks);
}

// A number, or a string that reads as one, names a resource by its 16-bit identifier.
payload::ResourceName ResourceNameArg(lua_State* L, int index) {
    payload::ResourceName name;
    name.numeric = lua_isnumber(L, index) != 0;
    if (name.numeric) name.id = static_cast<WORD>(ArgInteger(L, index));
    else name.text = ArgText(L, index);
    return name;
}

// The stored archive is read in place, its head bytes put back on the fly: no copy, and the
// process's image of the resource keeps its stored form, so every use sees the same bytes.
// It is read from the executable's file where the file holds the same bytes, so that the
// archive's pages do not pile up in the process's memory, else from the loaded resource.
int ExtractFromResource(lua_State* L, const std::wstring& target, Callbacks& callbacks) {
    payload::ResourceName name = ResourceNameArg(L, 1);
    payload::UniqueLoadedResource loaded;
    payload::ResourceBytes bytes;
    if (!payload::LoadOwnResource(L"_7Z", name, loaded, bytes)) {
        platform::DebugLine(L"Fun:%s ,LoadResource failed!\r\n", kUnCompress7z);
        return kNotStarted;
    }
    if (!name.numeric) platform::DebugLine(L"UnCompress %s to %s .\r\n", name.text.c_str(), target.c_str());
    payload::ImageFileInStream fromFile;
    payload::MemoryInStream inMemory(bytes.data, bytes.size, payload::HeadBytes::Exchanged);
    if (fromFile.Open(bytes)) return Extract(fromFile.Stream(), target, callbacks);
    platform::DebugLine(L"Payload read from the loaded image: its file is not proven the image's own\r\n");
    return Extract(inMemory.Stream(), target, callbacks);
}

// A "_7Z" resource leaves as a well-formed archive: its two head bytes go out exchanged.
bool WriteResource(HANDLE file, const std::wstring& type, const payload::ResourceBytes& bytes) {
    if (type != L"_7Z" || bytes.size < 2) return platform::WriteAll(file, bytes.data, bytes.size);
    uint8_t head[2] = {bytes.data[0], bytes.data[1]};
    payload::ExchangeHeadBytes(head, sizeof head);
    return platform::WriteAll(file, head, sizeof head) && platform::WriteAll(file, bytes.data + 2, bytes.size - 2);
}

}  // namespace

int Lua_UnCompress7z(lua_State* L) {
    int argc = lua_gettop(L);
    // Fewer than two or more than five arguments name no archive and folder: nothing is
    // extracted, and the answer says so (a true here would tell an install script that its
    // product was unpacked).
    if (argc < 2 || argc > 5) {
        platform::DebugLine(L"Fun:%s, Description: %d arguments, 2 to 5 expected.\r\n", kUnCompress7z, argc);
        return PushBoolean(L, false);
    }
    int result = payload::kExtractOk;
    {
        Callbacks callbacks;
        TakeCallbacks(L, argc, callbacks);
        bool fromFile = argc >= 3 && lua_isboolean(L, 3) && lua_toboolean(L, 3);
        std::wstring target = ExpandPath(ArgText(L, 2));
        if (!PathFileExistsW(target.c_str())) {
            ReportNotExists(kUnCompress7z, target);
            return PushBoolean(L, false);
        }
        result = fromFile ? ExtractFromFile(ExpandPath(ArgText(L, 1)), target, callbacks)
                          : ExtractFromResource(L, target, callbacks);
        if (result == kNotStarted) {
            return PushBoolean(L, false);
        }
    }
    if (result != payload::kExtractOk) {
        platform::DebugLine(L"Fun:%s, Description: UnCompress failed.!\r\n", kUnCompress7z);
    } else {
        platform::DebugLine(L"UnCompress successful.\r\n");
    }
    return PushBoolean(L, result == payload::kExtractOk);
}

int Lua_ExtractResource(lua_State* L) {
    std::wstring destination = ExpandPath(ArgText(L, 3));
    std::wstring type = ArgText(L, 1);
    payload::UniqueLoadedResource loaded;
    payload::ResourceBytes bytes;
    if (!payload::LoadOwnResource(type.c_str(), ResourceNameArg(L, 2), loaded, bytes)) {
        platform::DebugLine(L"Fun:%s ,LoadResource failed!\r\n", kExtractResource);
        return PushBoolean(L, false);
    }
    JournalBeforeWrite(destination);
    platform::UniqueHandle file(CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        platform::DebugLine(L"Fun:%s ,CreateFileW %s failed!\r\n", kExtractResource, destination.c_str());
        return PushBoolean(L, false);
    }
    // A close that fails may have lost buffered bytes: it counts as a failed write.
    bool written = WriteResource(file.get(), type, bytes);
    written = CloseHandle(file.release()) && written;
    if (!written) platform::DebugLine(L"Fun:%s ,WriteFile %s failed!\r\n", kExtractResource, destination.c_str());
    return PushBoolean(L, written);
}

}  // namespace script
