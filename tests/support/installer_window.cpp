#include "installer_window.h"

#include <gdiplus.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "keyboard_input.h"
#include "test_paths.h"

namespace windowtest {
namespace {

// kIidAccessible, spelled out: the import libraries of oleacc and uuid both define it and
// which one the linker takes depends on their order.
constexpr IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Takes ownership of text and frees it. The stored length is used instead of a search for the
// terminator, so embedded nulls survive; null gives an empty string, and SysFreeString accepts
// null.
std::wstring TakeBstr(BSTR text) {
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return s;
}

// Accessibility calls take a child id next to the object; this one means the object itself and not
// one of its numbered children.
VARIANT Self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// Stores the pointer without adding a reference, so the node takes over the caller's. A property
// the object does not supply keeps its default: role and states 0, empty texts, an empty
// rectangle.
AccessibleNode Describe(IAccessible* object) {
    AccessibleNode node;
    node.object = object;
    VARIANT self = Self();
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(object->get_accRole(self, &v)) && v.vt == VT_I4) node.role = v.lVal;
    VariantInit(&v);
    if (SUCCEEDED(object->get_accState(self, &v)) && v.vt == VT_I4) node.states = v.lVal;
    BSTR text = nullptr;
    // S_OK and not SUCCEEDED: S_FALSE is a success code that means there is no name.
    if (object->get_accName(self, &text) == S_OK) node.name = TakeBstr(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK) node.value = TakeBstr(text);
    long x = 0, y = 0, w = 0, h = 0;
    // accLocation gives a corner and a size, while RECT holds edges: x 100 with width 50 becomes
    // left 100, right 150.
    if (SUCCEEDED(object->accLocation(&x, &y, &w, &h, self))) node.location = RECT{x, y, x + w, y + h};
    return node;
}

bool Sleepy(DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

struct BoxSearch {
    const std::wstring* caption = nullptr;
    MessageBoxSeen found;
};

// EnumWindows callback: TRUE goes on to the next window, FALSE stops at the first match. The class
// and caption are compared before OwnedByOurChild, because that takes a snapshot of the system's
// processes. The buffers cut a caption at 255 characters and the text at 2047.
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    wchar_t className[32] = {}, caption[256] = {}, text[2048] = {};
    GetClassNameW(window, className, 32);
    if (wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    GetWindowTextW(window, caption, 256);
    if (*search->caption != caption || !OwnedByOurChild(window)) return TRUE;
    GetDlgItemTextW(window, 0xFFFF, text, 2048);  // the message box's text control
    search->found = MessageBoxSeen{window, caption, text};
    return FALSE;
}

constexpr int kFileNameBoxId = 0x480;  // edt1 of the common file dialogs

// Message boxes share the dialog class #32770 with the picker, so the presence of the file-name
// box is what tells them apart.
BOOL CALLBACK FindPicker(HWND window, LPARAM param) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window) || !GetDlgItem(window, kFileNameBoxId) ||
        !OwnedByOurChild(window))
        return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

struct WindowSearch {
    const WindowOf* of = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK FindInstallerWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (search->of->className != className || !IsWindowVisible(window)) return TRUE;
    // A caller's own test replaces the child check entirely; it is not applied on top of it.
    if (!(search->of->ours ? search->of->ours(window) : OwnedByOurChild(window))) return TRUE;
    search->found = window;
    return FALSE;
}

void Key(WORD vk, bool up) { testsupport::SendKey(vk, up); }

// Needs GDI+ to be started. Returns false, with clsid untouched, when no encoder has this MIME
// type.
bool EncoderClsid(const wchar_t* mime, CLSID* clsid) {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    if (bytes == 0) return false;
    // Sized in bytes, not as count elements: GDI+ puts the strings that the entries point to, such
    // as MimeType, into the same block behind the array.
    std::vector<BYTE> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, encoders);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(encoders[i].MimeType, mime) == 0) {
            *clsid = encoders[i].Clsid;
            return true;
        }
    return false;
}

}  // namespace

// Compares the parent id recorded for the window's process with our own id. Only direct children
// count: a window of a child's child gives false, as does a failed snapshot.
bool OwnedByOurChild(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    bool ours = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == pid) {
            ours = entry.th32ParentProcessID == GetCurrentProcessId();
            break;
        }
    CloseHandle(snapshot);
    return ours;
}

std::wstring TestOutputFolder() {
    std::wstring folder = std::wstring(TEST_BINARY_DIR) + L"\\test-output\\window";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// ---- AccessibleTree

AccessibleTree::AccessibleTree(HWND window) {
    // On failure the tree stays empty and the lookups return null. On success the reference
    // obtained here passes to Walk. OBJID_CLIENT starts at the client area, so the title bar and
    // frame are not in the tree.
    IAccessible* root = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, kIidAccessible, reinterpret_cast<void**>(&root))) ||
        !root)
        return;
    Walk(root);
}

// Gives back the one reference each node holds: the root's from the constructor, the others from
// QueryInterface in Walk.
AccessibleTree::~AccessibleTree() {
    for (AccessibleNode& node : nodes_) node.object->Release();
}

// Takes over the caller's reference to object. The node is stored before its children are visited,
// so nodes_ lists a parent ahead of its descendants and siblings in the order the object reports
// them; Find's first match follows that order.
void AccessibleTree::Walk(IAccessible* object) {
    nodes_.push_back(Describe(object));
    long count = 0;
    if (FAILED(object->get_accChildCount(&count)) || count <= 0) return;
    std::vector<VARIANT> children(static_cast<size_t>(count));
    long obtained = 0;
    if (FAILED(AccessibleChildren(object, 0, count, children.data(), &obtained))) return;
    for (long i = 0; i < obtained; ++i) {
        VARIANT& child = children[static_cast<size_t>(i)];
        // Children reported as plain numbers are skipped; only those with an object of their own
        // become nodes. QueryInterface adds a reference for the node, so the VariantClear below
        // drops just the array's.
        if (child.vt == VT_DISPATCH && child.pdispVal) {
            IAccessible* accessible = nullptr;
            if (SUCCEEDED(child.pdispVal->QueryInterface(kIidAccessible, reinterpret_cast<void**>(&accessible))))
                Walk(accessible);
        }
        VariantClear(&child);
    }
}

// The name must match exactly, including case. The pointer leads into nodes_ and is valid only
// while the tree lives.
const AccessibleNode* AccessibleTree::Find(long role, const std::wstring& name) const {
    for (const AccessibleNode& node : nodes_)
        if (node.role == role && node.name == name && node.Shown()) return &node;
    return nullptr;
}

const AccessibleNode* AccessibleTree::FindInside(long role, const AccessibleNode& outer) const {
    for (const AccessibleNode& node : nodes_) {
        if (node.role != role || !node.Shown() || &node == &outer) continue;
        const RECT& r = node.location;
        const RECT& o = outer.location;
        // Shared edges count as inside: in an outer box from 100 to 400, a control from 370 to 400
        // fits and one from 370 to 401 does not.
        if (r.left >= o.left && r.right <= o.right && r.top >= o.top && r.bottom <= o.bottom) return &node;
    }
    return nullptr;
}

std::vector<TreeRow> ShownRows(const AccessibleTree& tree) {
    std::vector<TreeRow> rows;
    const long kept = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED | STATE_SYSTEM_UNAVAILABLE;
    for (std::size_t i = 1; i < tree.Nodes().size(); ++i) {
        const AccessibleNode& node = tree.Nodes()[i];
        if (node.Shown()) rows.push_back(TreeRow{node.role, node.name, node.states & kept});
    }
    return rows;
}

std::string Describe(const TreeRow& row) {
    std::string name;
    int size = WideCharToMultiByte(CP_UTF8, 0, row.name.c_str(), static_cast<int>(row.name.size()), nullptr, 0, nullptr, nullptr);
    name.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, row.name.c_str(), static_cast<int>(row.name.size()), name.data(), size, nullptr, nullptr);
    char flags[64];
    snprintf(flags, sizeof flags, "role %ld states 0x%lx", row.role, row.states);
    return std::string(flags) + " \"" + name + "\"";
}

// ---- InstallerRun

InstallerRun::InstallerRun(const std::wstring& commandLine, DWORD timeoutMs)
    : InstallerRun(commandLine, WindowOf{}, timeoutMs) {}

InstallerRun::InstallerRun(const std::wstring& commandLine, WindowOf window, DWORD timeoutMs)
    : windowOf_(std::move(window)), run_(std::async(std::launch::async, [commandLine, timeoutMs] {
          // The lambda holds copies of its arguments, because it runs on another thread and the
          // caller's string may be gone by then.
          return debugrun::RunAndCapture(commandLine, timeoutMs);
      })) {}

// The process to end is looked up from the window, since it may not be the program that was
// started. Result then waits for the background run; when no window was found nothing is
// terminated, and the wait lasts until the program ends or times out.
InstallerRun::~InstallerRun() {
    if (window_ && !Ended()) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window_, &pid);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
            TerminateProcess(process, 99);
            CloseHandle(process);
        }
    }
    Result();
}

// For a window that outlives its program this stays false until a window has been found, because
// WindowGone needs one.
bool InstallerRun::Ended() {
    return windowOf_.outlivesStartedProgram ? WindowGone() : Finished();
}

HWND InstallerRun::WaitForWindow(DWORD timeoutMs) {
    // A look comes before each sleep, so a time-out of 0 still looks once and 100 looks at 0, 50
    // and 100. Only the sleeps are counted; the time spent searching comes on top.
    for (DWORD waited = 0; waited <= timeoutMs; waited += 50) {
        WindowSearch search;
        search.of = &windowOf_;
        EnumWindows(FindInstallerWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return window_ = search.found;
        if (!windowOf_.outlivesStartedProgram && Finished()) return nullptr;
        Sleepy(50);
    }
    return nullptr;
}

// Without a window found earlier, WindowGone stays false and this waits out the whole time.
bool InstallerRun::WaitForWindowGone(DWORD timeoutMs) {
    for (DWORD waited = 0; waited <= timeoutMs; waited += 50) {
        if (WindowGone()) return true;
        Sleepy(50);
    }
    return WindowGone();
}

bool InstallerRun::WaitFor(long role, const std::wstring& name,
                           const std::function<bool(const AccessibleNode&)>& condition, DWORD timeoutMs) {
    for (DWORD waited = 0; waited <= timeoutMs; waited += 50) {
        // An empty condition is met by the control's mere presence. The control is read anew each
        // round and before the check for the end, so a state reached just in time still counts.
        if (auto node = Read(role, name); node && (!condition || condition(*node))) return true;
        if (Ended()) return false;
        Sleepy(50);
    }
    return false;
}

std::optional<AccessibleNode> InstallerRun::Read(long role, const std::wstring& name) {
    if (!window_) return std::nullopt;
    AccessibleTree tree(window_);
    const AccessibleNode* node = tree.Find(role, name);
    if (!node) return std::nullopt;
    AccessibleNode copy = *node;
    copy.object = nullptr;  // the tree releases it
    return copy;
}

// The window answers a default action at once and carries it out from its own queue, so a
// handler that opens a dialog (a message box, the folder picker) never holds this call.
bool InstallerRun::Press(long role, const std::wstring& name) {
    AccessibleTree tree(window_);
    const AccessibleNode* node = tree.Find(role, name);
    return node && SUCCEEDED(node->object->accDoDefaultAction(Self()));
}

bool InstallerRun::PressFolderButton() {
    AccessibleTree tree(window_);
    const AccessibleNode* edit = nullptr;
    for (const AccessibleNode& node : tree.Nodes())
        if (node.role == ROLE_SYSTEM_TEXT && node.Shown()) edit = &node;
    const AccessibleNode* button = edit ? tree.FindInside(ROLE_SYSTEM_PUSHBUTTON, *edit) : nullptr;
    return button && SUCCEEDED(button->object->accDoDefaultAction(Self()));
}

bool InstallerRun::Focus(long role, const std::wstring& name) {
    AccessibleTree tree(window_);
    const AccessibleNode* node = tree.Find(role, name);
    return node && node->object->accSelect(SELFLAG_TAKEFOCUS, Self()) == S_OK;
}

std::vector<AccessibleNode> InstallerRun::ReadAll(long role) {
    std::vector<AccessibleNode> found;
    if (!window_) return found;
    AccessibleTree tree(window_);
    for (const AccessibleNode& node : tree.Nodes())
        if (node.role == role && node.Shown()) {
            found.push_back(node);
            found.back().object = nullptr;  // the tree releases it
        }
    return found;
}

std::wstring InstallerRun::FocusedName() {
    if (!window_) return L"";
    AccessibleTree tree(window_);
    for (const AccessibleNode& node : tree.Nodes())
        if (node.states & STATE_SYSTEM_FOCUSED) return node.name;
    return L"";
}

std::vector<TreeRow> InstallerRun::ShownTree() {
    if (!window_) return {};
    AccessibleTree tree(window_);
    return ShownRows(tree);
}

// Only the first shown text control is tried, and its answer is the result. The string passed
// stays ours to free after the call.
bool InstallerRun::SetPath(const std::wstring& text) {
    AccessibleTree tree(window_);
    for (const AccessibleNode& node : tree.Nodes()) {
        if (node.role != ROLE_SYSTEM_TEXT || !node.Shown()) continue;
        BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        HRESULT hr = node.object->put_accValue(Self(), value);
        SysFreeString(value);
        return SUCCEEDED(hr);
    }
    return false;
}

// An empty result can mean an empty box or no shown text control.
std::wstring InstallerRun::PathText() {
    AccessibleTree tree(window_);
    for (const AccessibleNode& node : tree.Nodes())
        if (node.role == ROLE_SYSTEM_TEXT && node.Shown()) return node.value;
    return L"";
}

std::optional<MessageBoxSeen> InstallerRun::WaitForBox(const std::wstring& caption, DWORD timeoutMs) {
    for (DWORD waited = 0; waited <= timeoutMs; waited += 20) {
        BoxSearch search;
        search.caption = &caption;
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.found.window) return search.found;
        // Checked after the search, so one look is made even when the program has already ended.
        if (Finished()) return std::nullopt;
        Sleepy(20);
    }
    return std::nullopt;
}

HWND InstallerRun::WaitForFolderPicker(DWORD timeoutMs) {
    for (DWORD waited = 0; waited <= timeoutMs; waited += 20) {
        HWND picker = nullptr;
        EnumWindows(FindPicker, reinterpret_cast<LPARAM>(&picker));
        if (picker) return picker;
        if (Finished()) return nullptr;
        Sleepy(20);
    }
    return nullptr;
}

void InstallerRun::Choose(HWND picker, const std::wstring& folder) {
    // Sent, not posted: the call returns once the name box has handled the text, so the OK posted
    // next finds the folder in place.
    SendMessageW(GetDlgItem(picker, kFileNameBoxId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(picker, IDOK)));
}

bool InstallerRun::BoxShown(const std::wstring& caption) {
    BoxSearch search;
    search.caption = &caption;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found.window != nullptr;
}

// Posts what a click on the button would send to the dialog: its id in the low word, BN_CLICKED in
// the high word and its handle in lParam. Being posted, it returns before the box has closed.
void InstallerRun::Answer(const MessageBoxSeen& box, int button) {
    PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box.window, button)));
}

void InstallerRun::Foreground() {
    DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    DWORD me = GetCurrentThreadId();
    // Windows restricts which threads may change the foreground window. Sharing the input state of
    // the thread that holds it lets the next call succeed; the link is undone right after.
    AttachThreadInput(me, foregroundThread, TRUE);
    SetForegroundWindow(window_);
    AttachThreadInput(me, foregroundThread, FALSE);
    Sleepy(100);
}

void InstallerRun::Press(WORD virtualKey) {
    Key(virtualKey, false);
    Key(virtualKey, true);
    Sleepy(60);
}

// The modifier goes down first and up last, so the key is pressed while it is held. Left down, it
// would alter the keys that follow.
void InstallerRun::Chord(WORD modifier, WORD virtualKey) {
    Key(modifier, false);
    Key(virtualKey, false);
    Key(virtualKey, true);
    Key(modifier, true);
    Sleepy(60);
}

void InstallerRun::Type(const std::wstring& text) {
    testsupport::SendText(text);
    Sleepy(100);
}

// Copies from the screen and not from the window, so whatever covers the client area is in the
// picture. The result is empty when the client area has no size, as with a minimized window.
std::vector<std::uint32_t> InstallerRun::CapturePixels(SIZE& size) {
    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    size = SIZE{client.right, client.bottom};
    if (size.cx <= 0 || size.cy <= 0) return {};
    std::vector<std::uint32_t> pixels(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, size.cx, size.cy, screen, origin.x, origin.y, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    // A negative height asks for rows from the top down, so pixel (x, y) is at y * size.cx + x. At
    // 32 bits a row needs no padding, which matches the size of the vector.
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(size.cy), pixels.data(), &info, DIB_RGB_COLORS);
    // GDI does not maintain the alpha byte, and with 0 there the PNG would be transparent:
    // 0x00336699 becomes 0xFF336699.
    for (auto& p : pixels) p |= 0xFF000000u;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::wstring InstallerRun::Screenshot(const std::wstring& name) {
    std::wstring path = TestOutputFolder() + L"\\" + name + L".png";
    return SaveScreenshot(path) ? path : L"";
}

bool InstallerRun::SaveScreenshot(const std::wstring& path) {
    SIZE size{};
    std::vector<std::uint32_t> pixels = CapturePixels(size);
    if (pixels.empty()) return false;
    // GDI+ once for the test program's life: started again after a shutdown it fails.
    static const bool gdiplusStarted = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    if (!gdiplusStarted) return false;
    // The bitmap uses the memory of pixels without copying it, so the vector must outlive it. The
    // stride is four bytes per pixel: 800 pixels make 3200.
    Gdiplus::Bitmap bitmap(size.cx, size.cy, size.cx * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
    CLSID png;
    return EncoderClsid(L"image/png", &png) && bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// result_ is checked first because get() leaves the future without a state, and wait_for must not
// be called on it then. With waitMs 0 this asks without waiting.
bool InstallerRun::Finished(DWORD waitMs) {
    if (result_) return true;
    return run_.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
}

// A future can be read only once, so the result is kept; later calls return the same object, which
// lives as long as the run.
const debugrun::ProcessResult& InstallerRun::Result() {
    if (!result_) result_ = run_.get();
    return *result_;
}

}  // namespace windowtest
