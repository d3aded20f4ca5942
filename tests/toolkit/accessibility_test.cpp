// Screen-reader access from another process, as a screen reader has it: the window's
// IAccessible through WM_GETOBJECT, the tree of controls with roles, names, states, values
// and locations, default actions that press buttons, and the WinEvents of focus, option and
// progress changes.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <functional>
#include <map>

#include "skin_fixture.h"
#include "test_paths.h"

using namespace toolkitfixture;

namespace {

// Private messages posted to the demo's window in the other process, so both values must agree
// with what that window handles. The page index or the percentage travels in wParam.
constexpr UINT kSelectPage = WM_APP + 1;
constexpr UINT kSetProgress = WM_APP + 2;

// A snapshot of one object, taken when the tree is walked. Its fields do not follow later changes;
// a test that acts on a control must ask object again for the new state.
struct Node {
    long role = 0;
    std::wstring name, value, action;
    long states = 0;
    RECT location{};
    IAccessible* object = nullptr;  // held for the test's lifetime
};

// Takes over b and frees it, so the caller must not use it afterwards. A null b gives an empty
// string.
std::wstring Bstr(BSTR b) {
    std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    SysFreeString(b);
    return s;
}

// Dispatches this thread's messages for about ms milliseconds, and at least once even for zero.
// Waiting has to pump because out-of-context WinEvents are delivered through the message loop of
// the thread that set the hook. The signed difference outlasts the wrap of GetTickCount: with end
// at 5 and the clock at 0xFFFFFFFB, 10 ms remain.
void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// Asks done() before looking at the clock, so a condition that came true during the last pump
// still counts.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000) {
    DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        Pump(10);
    }
    return true;
}

// Asks one object about itself and keeps the pointer without AddRef, so the caller's reference
// passes to the Node. A property that the object does not supply keeps its default.
Node Read(IAccessible* acc) {
    Node n;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT v;
    VariantInit(&v);
    // A role may also come back as a string, hence the type check.
    if (SUCCEEDED(acc->get_accRole(self, &v)) && v.vt == VT_I4) n.role = v.lVal;
    VariantInit(&v);
    if (SUCCEEDED(acc->get_accState(self, &v)) && v.vt == VT_I4) n.states = v.lVal;
    BSTR b = nullptr;
    // S_OK rather than SUCCEEDED, since S_FALSE means that there is no name; value and action work
    // alike.
    if (acc->get_accName(self, &b) == S_OK) n.name = Bstr(b);
    b = nullptr;
    if (acc->get_accValue(self, &b) == S_OK) n.value = Bstr(b);
    b = nullptr;
    if (acc->get_accDefaultAction(self, &b) == S_OK) n.action = Bstr(b);
    long x = 0, y = 0, w = 0, h = 0;
    // accLocation gives screen coordinates with a width and height, turned here into right and
    // bottom edges.
    if (SUCCEEDED(acc->accLocation(&x, &y, &w, &h, self))) n.location = RECT{x, y, x + w, y + h};
    n.object = acc;
    return n;
}

// Every object of the tree in document order, through AccessibleChildren as screen readers
// walk it.
void Walk(IAccessible* acc, std::vector<Node>& out, int depth = 0) {
    // The parent goes in before its children, so the root is the first element of out. The
    // reference held by acc now belongs to that Node.
    out.push_back(Read(acc));
    long count = 0;
    acc->get_accChildCount(&count);
    // The depth limit ends the recursion even if the objects formed a cycle; a node at depth 21 is
    // recorded but its children are not.
    if (count <= 0 || depth > 20) return;
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(acc, 0, count, children.data(), &got))) return;
    for (long i = 0; i < got; ++i) {
        // Children given only as a number (VT_I4) have no object of their own and are left out.
        if (children[static_cast<std::size_t>(i)].vt == VT_DISPATCH && children[static_cast<std::size_t>(i)].pdispVal) {
            IAccessible* child = nullptr;
            children[static_cast<std::size_t>(i)].pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&child));
            // AccessibleChildren hands over a reference for each object. It is given back here,
            // while the one from QueryInterface goes on to Walk.
            children[static_cast<std::size_t>(i)].pdispVal->Release();
            if (child) Walk(child, out, depth + 1);
        }
    }
}

// One event with the control's properties as they were when the callback ran, which can be later
// than the moment the event was raised.
struct WinEvent {
    DWORD event;
    std::wstring name;
    long states;
    std::wstring value;
};
// The hook callback takes no user pointer, so the list reaches it through this global; null makes
// the callback ignore events.
std::vector<WinEvent>* g_events = nullptr;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (!g_events || object != OBJID_CLIENT) return;
    IAccessible* acc = nullptr;
    VARIANT v;
    VariantInit(&v);
    // Gives the object together with the child id to ask it about, so the calls below pass v and
    // not CHILDID_SELF.
    if (FAILED(AccessibleObjectFromEvent(hwnd, object, child, &acc, &v)) || !acc) return;
    BSTR name = nullptr, value = nullptr;
    WinEvent e{event, L"", 0, L""};
    if (acc->get_accName(v, &name) == S_OK) e.name = Bstr(name);
    if (acc->get_accValue(v, &value) == S_OK) e.value = Bstr(value);
    VARIANT state;
    VariantInit(&state);
    if (SUCCEEDED(acc->get_accState(v, &state)) && state.vt == VT_I4) e.states = state.lVal;
    acc->Release();
    g_events->push_back(e);
}

// Each test gets a demo process of its own, showing a skin package written to the temp folder.
// SetUp writes the package, starts the demo, waits for its visible window and walks the tree once.
// TearDown also runs after an ASSERT has stopped SetUp halfway, so it checks the window, process
// and root before using them.
class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override {
        Bytes zip = ShippedLayoutWithFixtureImages().Build();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        zipPath_ = std::wstring(temp) + L"toolkit-accessibility-skin.zip";
        HANDLE f = CreateFileW(zipPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, zip.data(), static_cast<DWORD>(zip.size()), &written, nullptr);
        CloseHandle(f);
        std::wstring cmd = L"\"" TEST_BINARY_DIR L"\\tools\\toolkit_demo\\toolkit_demo.exe\" show \"" + zipPath_ + L"\" 96";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // CreateProcessW may write to the command line, so it needs the string's own mutable
        // buffer.
        ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_));
        ASSERT_TRUE(PumpUntil([&] { return (hwnd_ = FindWindowW(L"ToolkitDemoWindow", nullptr)) != nullptr && IsWindowVisible(hwnd_); }));
        ASSERT_EQ(AccessibleObjectFromWindow(hwnd_, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&root_)), S_OK);
        Walk(root_, nodes_);
        // Stores pointers to the elements of nodes_, so the walk must be complete: if nodes_ grew
        // later, they would dangle.
        for (Node& n : nodes_) byName_[n.name].push_back(&n);
    }
    void TearDown() override {
        for (Node& n : nodes_)
            if (n.object && n.object != root_) n.object->Release();
        if (root_) root_->Release();
        if (hwnd_ && IsWindow(hwnd_)) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        if (process_.hProcess) {
            // The demo has five seconds to close by itself before it is ended by force. The
            // package is deleted only after that, since the demo was started on it.
            if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        DeleteFileW(zipPath_.c_str());
    }
    // The first control of that name in document order, or null. The pointer belongs to nodes_.
    Node* One(const std::wstring& name) {
        auto it = byName_.find(name);
        return it == byName_.end() || it->second.empty() ? nullptr : it->second.front();
    }
    std::wstring Title() {
        wchar_t t[256] = {};
        GetWindowTextW(hwnd_, t, 256);
        return t;
    }

    std::wstring zipPath_;
    PROCESS_INFORMATION process_{};
    HWND hwnd_ = nullptr;
    IAccessible* root_ = nullptr;
    std::vector<Node> nodes_;
    std::map<std::wstring, std::vector<Node*>> byName_;
};

VARIANT Self() {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

}  // namespace

TEST_F(AccessibilityTest, TreeWithRolesNamesStatesValuesAndLocations) {
    EXPECT_EQ(nodes_[0].role, ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(nodes_[0].name, L"Toolkit demo");

    Node* install = One(L"快速安装");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(install->action, L"Press");
    EXPECT_EQ(install->states & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE), 0);
    EXPECT_TRUE(install->states & STATE_SYSTEM_FOCUSABLE);
    RECT window{};
    GetWindowRect(hwnd_, &window);
    EXPECT_EQ(install->location.left - window.left, 192);
    EXPECT_EQ(install->location.top - window.top, 240);
    EXPECT_EQ(install->location.right - install->location.left, 216);

    Node* licence = One(L"我已阅读并同意");
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->role, ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_TRUE(licence->states & STATE_SYSTEM_CHECKED);
    EXPECT_EQ(licence->action, L"Uncheck");

    // The path box: named by the skin, its text is its value.
    Node* path = One(L"安装位置");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(path->value, L"$global_install_path$");

    // Buttons without text are named by their tooltip.
    ASSERT_NE(One(L"最小化"), nullptr);
    EXPECT_EQ(One(L"最小化")->role, ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_NE(One(L"关闭"), nullptr);
    ASSERT_NE(One(L"更改安装位置"), nullptr);
    EXPECT_EQ(One(L"更改安装位置")->role, ROLE_SYSTEM_PUSHBUTTON);

    // The pages the tab does not show are there, and invisible.
    Node* start = One(L"立即体验");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->states & STATE_SYSTEM_INVISIBLE);
    Node* progress = One(L"安装进度");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->role, ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_EQ(progress->value, L"0%");
    EXPECT_TRUE(progress->states & STATE_SYSTEM_INVISIBLE);
    Node* done = One(L"岚樾C盘清理大师安装完成");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->role, ROLE_SYSTEM_ALERT);
}

// The layouts, spacers and pictures that only arrange or decorate are looked through: every
// object below the client means something, and every focusable one has a name. Parents,
// siblings and hit-tests agree with the walk.
TEST_F(AccessibilityTest, LeavesOutWhatCarriesNoMeaning) {
    ASSERT_GT(nodes_.size(), 10u);
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        EXPECT_FALSE(n.name.empty() && (n.role == ROLE_SYSTEM_GROUPING || n.role == ROLE_SYSTEM_GRAPHIC ||
                                        n.role == ROLE_SYSTEM_STATICTEXT))
            << "an unnamed object of role " << n.role << " at index " << i;
        if (n.states & STATE_SYSTEM_FOCUSABLE) {
            EXPECT_FALSE(n.name.empty()) << "a focusable object without a name";
        }
    }
    // The first view's controls hang straight below the client, in reading order.
    std::vector<std::wstring> shown;
    for (std::size_t i = 1; i < nodes_.size(); ++i)
        if (!(nodes_[i].states & STATE_SYSTEM_INVISIBLE)) shown.push_back(nodes_[i].name);
    const std::vector<std::wstring> expected = {L"快速安装", L"我已阅读并同意", L"《安装许可协议》", L"安装位置",
                                                L"更改安装位置", L"开机自动启动岚樾C盘清理大师", L"创建开始菜单快捷方式",
                                                L"最小化", L"关闭"};
    EXPECT_EQ(shown, expected);

    Node* install = One(L"快速安装");
    ASSERT_NE(install, nullptr);
    IDispatch* parent = nullptr;
    ASSERT_EQ(install->object->get_accParent(&parent), S_OK);
    IAccessible* parentAcc = nullptr;
    parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&parentAcc));
    parent->Release();
    ASSERT_NE(parentAcc, nullptr);
    EXPECT_EQ(Read(parentAcc).role, ROLE_SYSTEM_CLIENT) << "the layouts between are not its parents";
    parentAcc->Release();

    VARIANT next;
    VariantInit(&next);
    ASSERT_EQ(install->object->accNavigate(NAVDIR_NEXT, Self(), &next), S_OK);
    ASSERT_EQ(next.vt, VT_DISPATCH);
    IAccessible* nextAcc = nullptr;
    next.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&nextAcc));
    next.pdispVal->Release();
    ASSERT_NE(nextAcc, nullptr);
    EXPECT_EQ(Read(nextAcc).name, L"我已阅读并同意");
    nextAcc->Release();

    // A point on the first view's background names the client, not a picture or a layout.
    RECT window{};
    GetWindowRect(hwnd_, &window);
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(root_->accHitTest(window.left + 20, window.top + 200, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);
    VariantClear(&hit);
}

TEST_F(AccessibilityTest, DefaultActionsPressAndToggle) {
    Node* install = One(L"快速安装");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->object->accDoDefaultAction(Self()), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return Title() == L"1 click BtnInstall"; })) << std::string(Title().begin(), Title().end());

    Node* licence = One(L"我已阅读并同意");
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->object->accDoDefaultAction(Self()), S_OK);
    // The demo's title tells its latest notification with a number in front. It goes from 1 to 3
    // here, so the test depends on how many notifications the demo counts, not just on the last
    // one.
    EXPECT_TRUE(PumpUntil([&] { return Title() == L"3 selectchanged CheckLicence"; }));
    VARIANT state;
    VariantInit(&state);
    // Asked afresh, because licence->states still holds the value from SetUp.
    ASSERT_EQ(licence->object->get_accState(Self(), &state), S_OK);
    EXPECT_FALSE(state.lVal & STATE_SYSTEM_CHECKED);
}

TEST_F(AccessibilityTest, FocusOptionAndProgressChangesRaiseWinEvents) {
    std::vector<WinEvent> events;
    g_events = &events;
    // Every process: Wine delivers nothing to an out-of-context hook filtered by process id.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnWinEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    auto saw = [&](DWORD event, const std::function<bool(const WinEvent&)>& match) {
        for (const WinEvent& e : events)
            if (e.event == event && match(e)) return true;
        return false;
    };

    Node* licence = One(L"我已阅读并同意");
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->object->accSelect(SELFLAG_TAKEFOCUS, Self()), S_OK);
    EXPECT_TRUE(PumpUntil([&] {
        return saw(EVENT_OBJECT_FOCUS, [](const WinEvent& e) { return e.name == L"我已阅读并同意" && (e.states & STATE_SYSTEM_FOCUSED); });
    }));
    licence->object->accDoDefaultAction(Self());
    EXPECT_TRUE(PumpUntil([&] {
        return saw(EVENT_OBJECT_STATECHANGE, [](const WinEvent& e) { return e.name == L"我已阅读并同意" && !(e.states & STATE_SYSTEM_CHECKED); });
    }));

    // A view without a tab stop gives its first control the screen reader's focus.
    PostMessageW(hwnd_, kSelectPage, 1, 0);
    EXPECT_TRUE(PumpUntil([&] {
        return saw(EVENT_OBJECT_FOCUS, [](const WinEvent& e) { return e.name == L"安装进度"; });
    }));
    PostMessageW(hwnd_, kSetProgress, 42, 0);
    EXPECT_TRUE(PumpUntil([&] {
        return saw(EVENT_OBJECT_VALUECHANGE, [](const WinEvent& e) { return e.name == L"安装进度" && e.value == L"42%"; });
    }));
    // The completion view: its alert is announced, and its first tab stop takes the focus.
    PostMessageW(hwnd_, kSelectPage, 2, 0);
    EXPECT_TRUE(PumpUntil([&] {
        return saw(EVENT_SYSTEM_ALERT, [](const WinEvent& e) { return e.name == L"岚樾C盘清理大师安装完成"; });
    }));
    EXPECT_TRUE(PumpUntil([&] {
        return saw(EVENT_OBJECT_FOCUS, [](const WinEvent& e) { return e.name == L"立即体验" && (e.states & STATE_SYSTEM_FOCUSED); });
    }));
    UnhookWinEvent(hook);
    g_events = nullptr;
}

TEST_F(AccessibilityTest, ObjectsOfAClosedWindowFailCleanly) {
    Node* install = One(L"快速安装");
    ASSERT_NE(install, nullptr);
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    // Waits until the process itself has ended, so the call below goes to an object whose server
    // is gone. It must return an error and leave name null.
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 5000), WAIT_OBJECT_0);
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(install->object->get_accName(Self(), &name)));
    EXPECT_EQ(name, nullptr);
}
