// Extract7zToFolder over the file and memory sources: coders, folders, times, attributes,
// the create-failure answers, and entry names that would leave the target folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "payload/extract_7z.h"
#include "payload_test_support.h"

namespace payloadtest {
namespace {

using payload::Extract7zToFolder;

std::vector<std::wstring> Backslashed(std::vector<std::wstring> names, const std::wstring& prefix) {
    for (std::wstring& name : names) {
        for (wchar_t& c : name) {
            if (c == L'/') c = L'\\';
        }
        name = prefix + L"\\" + name;
    }
    return names;
}

FILETIME LastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST(Extract7z, EveryCoderGivesTheInputTree) {
    const Tree expected = BasicTree();
    ASSERT_GT(expected.size(), 8u);
    for (const wchar_t* archive : {L"basic.7z", L"copy.7z", L"lzma.7z", L"ppmd.7z", L"bcj.7z", L"arm.7z", L"bcj2.7z"}) {
        SCOPED_TRACE(archive);
        ScratchFolder scratch;
        EXPECT_EQ(ExtractFile(DataPath(archive), scratch.Path()), 0);
        EXPECT_EQ(ReadTree(scratch.Path()), expected);
    }
}

TEST(Extract7z, MemorySourceGivesTheInputTree) {
    ScratchFolder scratch;
    EXPECT_EQ(ExtractBytes(ReadBytes(DataPath(L"basic.7z")), scratch.Path()), 0);
    EXPECT_EQ(ReadTree(scratch.Path()), BasicTree());
}

TEST(Extract7z, EntriesLargerThanOneWrite) {
    ScratchFolder scratch;
    EXPECT_EQ(ExtractFile(DataPath(L"large.7z"), scratch.Path()), 0);
    Tree tree = ReadTree(scratch.Path());
    EXPECT_EQ(tree, ReadTree(DataPath(L"in\\large")));
    EXPECT_GT(tree[L"large.log"].size(), 8u << 20);
}

// Files get one callback each with their full path, after their parents exist; folders
// (named ones and implicit parents) get none.
TEST(Extract7z, CallbackGetsEveryFileOnceWithItsFullPath) {
    ScratchFolder scratch;
    std::vector<std::wstring> seen;
    int result = ExtractFile(DataPath(L"basic.7z"), scratch.Path(), [&](const wchar_t* path) {
        seen.push_back(path);
        EXPECT_EQ(ReadBytes(path).size(), ReadBytes(DataPath(L"in\\basic") + (path + scratch.Path().size())).size());
    });
    EXPECT_EQ(result, 0);
    std::vector<std::wstring> files = FileEntryNames(ReadBytes(DataPath(L"basic.7z")));
    EXPECT_EQ(seen, Backslashed(files, scratch.Path()));
    EXPECT_NE(std::find(seen.begin(), seen.end(), scratch.Path() + L"\\a\\b\\c.txt"), seen.end());
    EXPECT_TRUE(GetFileAttributesW((scratch.Path() + L"\\emptydir").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Extract7z, FilesGetStoredTimeAndAttributes) {
    ScratchFolder scratch;
    ASSERT_EQ(ExtractFile(DataPath(L"basic.7z"), scratch.Path()), 0);
    for (const wchar_t* name : {L"empty.dat", L"a\\b\\c.txt", L"readonly.txt"}) {
        SCOPED_TRACE(name);
        std::wstring path = scratch.Path() + L"\\" + name;
        EXPECT_TRUE(SameTime(LastWriteTime(path), LastWriteTime(DataPath(L"in\\basic\\") + name)));
    }
    EXPECT_EQ(ReadBytes(scratch.Path() + L"\\empty.dat"), "");
    DWORD empty = GetFileAttributesW((scratch.Path() + L"\\empty.dat").c_str());
    EXPECT_TRUE(empty & FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(empty & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributesW((scratch.Path() + L"\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

// A second extraction over the first replaces files that would refuse to be overwritten
// (read-only, hidden, system: a desktop.ini left by an earlier install is both of the last),
// and each comes out with the attributes the archive stores for it.
TEST(Extract7z, ReadOnlyHiddenAndSystemFilesAreReplaced) {
    const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY};
    for (DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        ScratchFolder scratch;
        ASSERT_EQ(ExtractFile(DataPath(L"basic.7z"), scratch.Path()), 0);
        std::wstring top = scratch.Path() + L"\\top.txt";
        ASSERT_TRUE(WriteBytes(top, "stale"));
        ASSERT_TRUE(SetFileAttributesW(top.c_str(), attributes));
        EXPECT_EQ(ExtractFile(DataPath(L"basic.7z"), scratch.Path()), 0);
        EXPECT_EQ(ReadTree(scratch.Path()), BasicTree());
        EXPECT_FALSE(GetFileAttributesW(top.c_str()) &
                     (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        EXPECT_TRUE(GetFileAttributesW((scratch.Path() + L"\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    }
}

TEST(Extract7z, ArchiveWithoutEntriesCreatesNothing) {
    // Signature, version 0.4, start-header CRC, then a next header of size 0.
    std::string archive("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    archive += std::string("\x8D\x9B\xD5\x0F", 4) + std::string(20, '\0');
    ScratchFolder scratch;
    int calls = 0;
    EXPECT_EQ(ExtractBytes(archive, scratch.Path(), [&](const wchar_t*) { ++calls; }), 0);
    EXPECT_TRUE(ReadTree(scratch.Path()).empty());
    EXPECT_EQ(calls, 0);
}

TEST(Extract7z, CreateFailureWithoutCallbackStopsAndKeepsEarlierEntries) {
    std::string archive = ReadBytes(DataPath(L"basic.7z"));
    std::vector<std::wstring> files = Backslashed(FileEntryNames(archive), L"");
    ASSERT_GE(files.size(), 4u);
    ScratchFolder scratch;
    CreateDirectoryW((scratch.Path() + L"\\a").c_str(), nullptr);
    CreateDirectoryW((scratch.Path() + L"\\a\\b").c_str(), nullptr);
    FileBlocker blocker(scratch.Path() + files[2]);
    ASSERT_TRUE(blocker.Held());
    DebugLineCapture lines;
    EXPECT_EQ(ExtractBytes(archive, scratch.Path()), payload::kExtractFileSystem);
    // The file that stopped the extraction is named, with the system's reason.
    const std::wstring named = L"ky Fun:Extract7zToFolder, Description:entry " + scratch.Path() + files[2] +
                               L" cannot be written, error " + std::to_wstring(ERROR_SHARING_VIOLATION) + L"!\r\n";
    EXPECT_TRUE(lines.Has(named));
    Tree basic = BasicTree();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::wstring path = scratch.Path() + files[i];
        if (i < 2) {
            EXPECT_EQ(ReadBytes(path), basic[files[i].substr(1)]);
        } else if (i > 2) {
            EXPECT_FALSE(Exists(path));
        }
    }
}

struct AnswerCase {
    const char* what;
    bool lastEntry;        // block the last file entry instead of the second
    int answer;
    bool releaseFirst;     // the callback releases the blocker before answering
    int result;
    bool blockedWritten;   // the blocked entry ends up with its archived contents
    bool laterWritten;     // entries after the blocked one are written
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.what; }

class CreateFailedAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CreateFailedAnswer, DecidesTheEntryAndTheResult) {
    const AnswerCase& c = GetParam();
    std::string archive = ReadBytes(DataPath(L"basic.7z"));
    std::vector<std::wstring> files = Backslashed(FileEntryNames(archive), L"");
    size_t blocked = c.lastEntry ? files.size() - 1 : 1;
    ScratchFolder scratch;
    CreateDirectoryW((scratch.Path() + L"\\a").c_str(), nullptr);
    CreateDirectoryW((scratch.Path() + L"\\a\\b").c_str(), nullptr);
    std::wstring blockedPath = scratch.Path() + files[blocked];
    FileBlocker blocker(blockedPath);
    ASSERT_TRUE(blocker.Held());
    int questions = 0;
    std::vector<std::wstring> extracted;
    int result = ExtractBytes(
        archive, scratch.Path(), [&](const wchar_t* path) { extracted.push_back(path); },
        [&](const wchar_t* path, uint32_t error) {
            ++questions;
            EXPECT_EQ(path, blockedPath);
            EXPECT_EQ(error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
            if (c.releaseFirst) blocker.Release();
            return c.answer;
        });
    blocker.Release();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(questions, 1);
    Tree basic = BasicTree();
    EXPECT_EQ(ReadBytes(blockedPath) == basic[files[blocked].substr(1)], c.blockedWritten);
    bool blockedReported = std::find(extracted.begin(), extracted.end(), blockedPath) != extracted.end();
    EXPECT_EQ(blockedReported, c.blockedWritten);
    for (size_t i = 0; i < files.size(); ++i) {
        if (i == blocked) continue;
        SCOPED_TRACE(files[i]);
        bool written = ReadBytes(scratch.Path() + files[i]) == basic[files[i].substr(1)] &&
                       Exists(scratch.Path() + files[i]);
        EXPECT_EQ(written, i < blocked || c.laterWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CreateFailedAnswer,
    ::testing::Values(AnswerCase{"retry succeeds", false, 0, true, 0, true, true},
                      AnswerCase{"retry fails too", false, 0, false, 11, false, false},
                      AnswerCase{"skip", false, 1, false, 0, false, true},
                      AnswerCase{"skip the last entry", true, 1, false, 0, false, true},
                      AnswerCase{"stop with 2", false, 2, true, 11, false, false},
                      AnswerCase{"stop with -1", false, -1, true, 11, false, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) {
        std::string name;
        for (const char* c = param.param.what; *c; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

struct NameCase {
    const wchar_t* name;  // as stored, same length as the placeholder
    int result;
};

// The names archive holds a_first.txt, placeholder.tx, z_last.txt in that order.
TEST(Extract7z, EntriesThatLeaveTheTargetAreRefusedBeforeAnythingIsCreated) {
    const NameCase cases[] = {
        {L"../escaped.txt", payload::kExtractRefusedEntry},   {L"sub/../../e.tx", payload::kExtractRefusedEntry},
        {L"sub\\..\\..\\e.tx", payload::kExtractRefusedEntry}, {L".. /escape.txt", payload::kExtractRefusedEntry},
        {L"C:escaped1.txt", payload::kExtractRefusedEntry},   {L"C:/escaped.txt", payload::kExtractRefusedEntry},
        {L"/escaped01.txt", payload::kExtractRefusedEntry},   {L"\\\\escaped0.txt", payload::kExtractRefusedEntry},
        {L"top.txt:stream", payload::kExtractRefusedEntry},   {L"ok/placehold.t", payload::kExtractOk},
        {L"ok/..x/file.tx", payload::kExtractOk},
        // Device names, in any case, with or without an extension, as a file or a folder.
        {L"NUL.placeholdr", payload::kExtractRefusedEntry},   {L"sub/con.txt.tx", payload::kExtractRefusedEntry},
        {L"COM1.placehold", payload::kExtractRefusedEntry},   {L"lpt9 .placehol", payload::kExtractRefusedEntry},
        {L"aux/file.txt.t", payload::kExtractRefusedEntry},   {L"CONOUT$.placeh", payload::kExtractRefusedEntry},
        {L"nullable/x.txt", payload::kExtractOk},             {L"COM10.placehol", payload::kExtractOk},
        {L"console.placeh", payload::kExtractOk},
    };
    std::string original = ReadBytes(DataPath(L"names.7z"));
    ASSERT_EQ(FileEntryNames(original),
              (std::vector<std::wstring>{L"a_first.txt", L"placeholder.tx", L"z_last.txt"}));
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = RenameEntry(original, L"placeholder.tx", c.name);
        ASSERT_FALSE(archive.empty());
        ScratchFolder scratch;
        std::wstring target = scratch.Folder(L"deep");
        target = scratch.Folder(L"deep\\target");
        DebugLineCapture lines;
        EXPECT_EQ(ExtractBytes(archive, target), c.result);
        Tree tree = ReadTree(scratch.Path());
        EXPECT_EQ(tree.count(L"deep\\target\\a_first.txt"), 1u);
        if (c.result == payload::kExtractOk) {
            // deep, target, a_first.txt, ok, the renamed entry (and its folder), z_last.txt.
            size_t folders = std::count(c.name, c.name + wcslen(c.name), L'/');
            EXPECT_EQ(tree.size(), 5u + folders);
            EXPECT_EQ(tree.count(L"deep\\target\\z_last.txt"), 1u);
            continue;
        }
        // Only the entry before the refused one, and nothing next to the target.
        EXPECT_EQ(tree, (Tree{{L"deep\\", ""}, {L"deep\\target\\", ""}, {L"deep\\target\\a_first.txt", "first\n"}}));
        EXPECT_TRUE(lines.Has(std::wstring(L"ky Fun:Extract7zToFolder, Description:entry ") + c.name +
                              L" leaves the target folder, refused!\r\n"));
    }
}

}  // namespace
}  // namespace payloadtest
