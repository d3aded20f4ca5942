// Lua_DeleteFile's question when a file cannot be deleted, answered by a helper thread that
// finds the message box and presses a button, as a user would.
#include <gtest/gtest.h>

#include <test_paths.h>

#include <atomic>
#include <functional>
#include <thread>

#include "engine_script.h"
#include "message_box.h"
#include "platform/exit_codes.h"
#include "platform/unique_resource.h"
#include "process_runner.h"

namespace {

using filetests::EngineScript;
using filetests::LuaString;

// Makes a file undeletable by keeping it open, calls Lua_DeleteFile and checks what each button
// leads to. The call blocks while its message box is open, so QuestionAnswerer polls for the box
// on a second thread and presses the buttons it was given in order. It recognises the box by its
// title and by this text with the path filled in, so the text must match the displayed one
// exactly. The abort case runs in a child process, because that button ends the process that
// asked.
const wchar_t kQuestionFormat[] =
    L"无法删除\"%s\"，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！";

std::wstring QuestionText(const std::wstring& path) {
    std::wstring text = kQuestionFormat;
    return text.replace(text.find(L"%s"), 2, path);
}

// Answers each question about path with the next answer; before each, runs beforeAnswer(n).
class QuestionAnswerer {
public:
    // The lambda copies path, answers and beforeAnswer, so the thread does not depend on the
    // caller's temporaries.
    QuestionAnswerer(const std::wstring& path, std::vector<int> answers, std::function<void(int)> beforeAnswer = {})
        : thread_([=] { Run(path, answers, beforeAnswer); }) {}
    // stop_ has to be set before the join: if an expected question never appears, the loop would
    // otherwise not end and the join would hang.
    ~QuestionAnswerer() {
        stop_ = true;
        thread_.join();
    }
    int Answered() const { return answered_; }

private:
    void Run(const std::wstring& path, const std::vector<int>& answers, const std::function<void(int)>& beforeAnswer) {
        const std::wstring question = QuestionText(path);
        HWND last = nullptr;
        // A box that was just answered can still be found while it closes. Leaving out the last
        // handle keeps it from using up the next answer as well.
        const testsupport::BoxQuery query{L"提示", {}, [&](HWND box) {
                                              return box != last && testsupport::MessageBoxText(box) == question;
                                          }};
        while (!stop_ && answered_ < static_cast<int>(answers.size())) {
            HWND box = testsupport::FindMessageBox(query);
            if (!box) {
                Sleep(20);
                continue;
            }
            last = box;
            // Runs before the button is pressed, so whatever it changes is in place when the
            // deletion is tried again. The argument counts from 0.
            if (beforeAnswer) beforeAnswer(answered_);
            // The counter goes up before the press, so Answered() already includes this answer
            // once the deletion returns.
            testsupport::PressBoxButton(box, answers[answered_++]);
        }
    }
    // Members are initialised in the order of declaration. thread_ stays last because Run starts
    // at once and reads stop_ and answered_.
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

class DeleteQuestion : public testing::Test {
protected:
    void SetUp() override {
        root_ = filetests::MakeScratchFolder(L"question");
        path_ = root_ + L"\\locked.txt";
        filetests::WriteFile(path_, "x");
        // Reading and writing are shared but deleting is not, so a deletion fails with a sharing
        // violation until held_ is reset.
        held_.reset(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held_);
        engine_.TakeLines();
    }
    void TearDown() override {
        // The handle is closed first, since the open file would keep the folder from being
        // removed.
        held_.reset();
        filetests::RemoveTree(root_);
    }
    std::vector<std::string> DeleteIt() { return engine_.Results("return Lua_DeleteFile(" + LuaString(path_) + ")"); }

    std::wstring root_, path_;
    platform::UniqueHandle held_;
    EngineScript engine_;
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(DeleteQuestion, RetryAsksAgainWhileLockedAndSucceedsOnceFree) {
    std::vector<std::string> result;
    {
        QuestionAnswerer answerer(path_, {IDRETRY, IDRETRY}, [this](int n) {
            // The first question (n is 0) is answered with the file still locked, so it is asked
            // again. At the second (n is 1) the handle is closed before Retry is pressed, and that
            // attempt succeeds.
            if (n == 1) held_.reset();  // the user closes the program holding the file
        });
        result = DeleteIt();
        EXPECT_EQ(2, answerer.Answered());
    }
    EXPECT_EQ(std::vector<std::string>{"true"}, result);
    EXPECT_FALSE(Exists(path_));
    EXPECT_TRUE(engine_.TakeLines().empty());
}

TEST_F(DeleteQuestion, IgnoreCountsAsDoneAndSaysSo) {
    std::vector<std::string> result;
    {
        QuestionAnswerer answerer(path_, {IDIGNORE});
        result = DeleteIt();
        EXPECT_EQ(1, answerer.Answered());
    }
    // Ignoring yields true although the file is still there; the two lines are what tells it from
    // a real deletion.
    EXPECT_EQ(std::vector<std::string>{"true"}, result);
    EXPECT_TRUE(Exists(path_));
    std::vector<std::wstring> lines = engine_.TakeLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(L"ky Delete " + path_ + L" failed!\r\n", lines[0]);
    // 0x20 is 32, ERROR_SHARING_VIOLATION, caused by the handle in held_.
    EXPECT_EQ(L"ky SHFileOperation error code : 0x20\r\n", lines[1]);
}

TEST_F(DeleteQuestion, AbortEndsTheProcessWithItsOwnExitCode) {
    // The child deletes a file of its own; the scratch folder and path are the ones it uses.
    held_.reset();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The name is fixed and carries no test name, because the Lua script run by the child has to
    // arrive at the same path.
    std::wstring folder = std::wstring(temp) + L"h3_abort";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring child = folder + L"\\locked.txt";
    filetests::WriteFile(child, "x");
    debugrun::ProcessResult run;
    {
        // The answerer stays in this process and finds the child's box through the window search.
        QuestionAnswerer answerer(child, {IDABORT});
        run = debugrun::RunAndCapture(L"\"" TEST_BINARY_DIR L"\\tests\\lua\\lua_test_runner.exe\" \"" TEST_SOURCE_DIR
                                      L"\\tests\\script\\files_registry\\abort_delete_child.lua\"");
        EXPECT_EQ(1, answerer.Answered());
    }
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(static_cast<DWORD>(platform::kExitAbortedByUser), run.exitCode);
    // Aborting leaves the file in place, so the exit code and not a deletion shows what happened.
    EXPECT_TRUE(Exists(child));
    filetests::RemoveTree(folder);
}

}  // namespace
