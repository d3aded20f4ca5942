// The extraction makes entries ready (folders made, new files created) on a thread of its own,
// ahead of the file it writes. What the order of entries decides stays in that order: the
// journal hears of each folder and file before it is made, in the archive's order, and the
// callback of each file once it is complete; a failure takes back what was made ahead of it;
// and with a callback that may end the process and no journal, nothing is made ahead of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "payload/extract_7z.h"
#include "payload/memory_in_stream.h"
#include "payload_test_support.h"

namespace payloadtest {
namespace {

bool IsUnder(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == L'\\';
}

// What a journal and the callback heard, in one order across the threads that told them.
class Recorder final : public payload::WriteJournal {
public:
    void BeforeFolder(const wchar_t* path) override { Add(L"folder", path); }
    bool BeforeFile(const wchar_t* path, bool exists) override {
        Add(exists ? L"file in the way" : L"file", path);
        return !exists;  // one in the way cannot be set aside: it is overwritten
    }
    void Extracted(const wchar_t* path) { Add(L"extracted", path); }

    struct Event {
        std::wstring what;
        std::wstring path;
        bool existed;  // the path was on the disk when told
    };
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }
    std::vector<std::wstring> Paths(const std::wstring& what) {
        std::vector<std::wstring> paths;
        for (const Event& e : Events()) {
            if (e.what == what) paths.push_back(e.path);
        }
        return paths;
    }

private:
    void Add(const wchar_t* what, const wchar_t* path) {
        bool existed = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back({what, path, existed});
    }

    std::mutex lock_;
    std::vector<Event> events_;
};

int Extract(const std::string& archive, const std::wstring& target, const payload::OnFileExtracted& onExtracted,
            payload::WriteJournal* journal) {
    payload::MemoryInStream stream(reinterpret_cast<const uint8_t*>(archive.data()),
                                   static_cast<uint32_t>(archive.size()));
    return payload::Extract7zToFolder(stream.Stream(), target.c_str(), onExtracted, nullptr, journal);
}

std::vector<std::wstring> FilePaths(const std::string& archive, const std::wstring& target) {
    std::vector<std::wstring> paths = FileEntryNames(archive);
    for (std::wstring& path : paths) {
        std::replace(path.begin(), path.end(), L'/', L'\\');
        path = target + L"\\" + path;
    }
    return paths;
}

TEST(PreparedAhead, JournalAndCallbackHearOfEachEntryInTheArchivesOrder) {
    for (const wchar_t* name : {L"basic.7z", L"ahead.7z"}) {
        SCOPED_TRACE(name);
        const std::string archive = ReadBytes(DataPath(name));
        const std::wstring input = DataPath(std::wstring(L"in\\") + (name[0] == L'b' ? L"basic" : L"ahead"));
        ScratchFolder scratch;
        const std::wstring target = scratch.Folder(L"target");
        Recorder recorder;
        int incomplete = 0;
        int result = Extract(archive, target, [&](const wchar_t* path) {
            // Complete when its callback hears of it.
            std::wstring relative = std::wstring(path).substr(target.size());
            if (ReadBytes(path) != ReadBytes(input + relative)) ++incomplete;
            recorder.Extracted(path);
        }, &recorder);
        ASSERT_EQ(result, payload::kExtractOk);
        EXPECT_EQ(incomplete, 0);

        const std::vector<std::wstring> files = FilePaths(archive, target);
        EXPECT_EQ(recorder.Paths(L"file"), files);
        EXPECT_EQ(recorder.Paths(L"extracted"), files);
        const std::vector<Recorder::Event> events = recorder.Events();
        for (size_t i = 0; i < events.size(); ++i) {
            const Recorder::Event& e = events[i];
            SCOPED_TRACE(e.what + L" " + e.path);
            if (e.what == L"file" || e.what == L"folder") {
                EXPECT_FALSE(e.existed) << "told after it was made";
            }
            if (e.what == L"file in the way") ADD_FAILURE() << "nothing is in the way in an empty target";
            // A file's folders are told of before it, and the file before its callback.
            for (size_t j = 0; j < i; ++j) {
                if (e.what == L"folder") {
                    EXPECT_FALSE(IsUnder(events[j].path, e.path));
                }
                if (e.what == L"file") {
                    EXPECT_NE(events[j].path, e.path);
                }
            }
            if (e.what == L"extracted") {
                auto told = std::find_if(events.begin(), events.begin() + i,
                                         [&](const Recorder::Event& t) { return t.what == L"file" && t.path == e.path; });
                EXPECT_NE(told, events.begin() + i);
            }
        }
    }
}

// ahead.7z holds f10\sub\10.txt ... f59\sub\59.txt, each file in folders of its own; the
// second file is held open, so its creation fails and the extraction stops there.
TEST(PreparedAhead, AFailureTakesBackTheFilesAndFoldersMadeAheadOfIt) {
    const std::string archive = ReadBytes(DataPath(L"ahead.7z"));
    for (bool withJournal : {true, false}) {
        SCOPED_TRACE(withJournal ? "with a journal" : "without a journal, no callback");
        ScratchFolder scratch;
        const std::wstring target = scratch.Folder(L"target");
        const std::vector<std::wstring> files = FilePaths(archive, target);
        ASSERT_EQ(files.size(), 50u);
        CreateDirectoryW((target + L"\\f11").c_str(), nullptr);
        CreateDirectoryW((target + L"\\f11\\sub").c_str(), nullptr);
        FileBlocker blocker(files[1]);
        ASSERT_TRUE(blocker.Held());
        Recorder recorder;
        EXPECT_EQ(Extract(archive, target, nullptr, withJournal ? &recorder : nullptr), payload::kExtractFileSystem);
        blocker.Release();
        EXPECT_EQ(ReadBytes(files[0]), "file 10\n");
        Tree left = ReadTree(target);
        // The first file and its folders, and the folders the test made with the held file.
        EXPECT_EQ(left.size(), 6u);
        for (size_t i = 2; i < files.size(); ++i) {
            SCOPED_TRACE(files[i]);
            EXPECT_FALSE(Exists(files[i]));
            EXPECT_FALSE(Exists(target + L"\\f" + std::to_wstring(10 + i)));
        }
    }
}

// Without a journal, a callback that ends the process (a script error) would leave what was
// made ahead of it: when a callback hears of a file, nothing of the next entry exists yet.
TEST(PreparedAhead, NothingIsMadeAheadOfACallbackWithoutAJournal) {
    const std::string archive = ReadBytes(DataPath(L"ahead.7z"));
    ScratchFolder scratch;
    const std::wstring target = scratch.Folder(L"target");
    const std::vector<std::wstring> files = FilePaths(archive, target);
    size_t heard = 0;
    size_t madeAhead = 0;
    EXPECT_EQ(Extract(archive, target, [&](const wchar_t*) {
        if (++heard < files.size() && Exists(target + L"\\f" + std::to_wstring(10 + heard))) ++madeAhead;
    }, nullptr), payload::kExtractOk);
    EXPECT_EQ(heard, files.size());
    EXPECT_EQ(madeAhead, 0u);
}

// Two entries naming one file in different spellings (names.7z holds a_first.txt,
// placeholder.tx, z_last.txt; the second is renamed): whatever is made ahead, the later
// entry is written after the earlier one, over it, as one at a time would.
TEST(PreparedAhead, AFileNamedTwiceIsWrittenInTheArchivesOrder) {
    const std::string original = ReadBytes(DataPath(L"names.7z"));
    for (const wchar_t* alias : {L"A_FIRST.TXT   ", L"a_first.txt...", L"A_First.txt. ."}) {
        for (bool withJournal : {false, true}) {
            SCOPED_TRACE(std::wstring(alias) + (withJournal ? L", with a journal" : L""));
            std::string archive = RenameEntry(original, L"placeholder.tx", alias);
            ASSERT_FALSE(archive.empty());
            ScratchFolder scratch;
            const std::wstring target = scratch.Folder(L"target");
            Recorder recorder;
            EXPECT_EQ(Extract(archive, target, nullptr, withJournal ? &recorder : nullptr), payload::kExtractOk);
            EXPECT_EQ(ReadTree(target), (Tree{{L"a_first.txt", "placeholder\n"}, {L"z_last.txt", "last\n"}}));
        }
    }
}

}  // namespace
}  // namespace payloadtest
