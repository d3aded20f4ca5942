// IAccessible over the control tree.
#include "toolkit/accessible_object.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "toolkit/control_host.h"
#include "toolkit/rich_edit.h"

namespace toolkit {
namespace {

// The children a screen reader sees: a presentational control is looked through, its own
// children standing in its place.
void ChildrenSeen(Control* control, std::vector<Control*>& out) {
    auto* box = dynamic_cast<Container*>(control);
    if (!box) return;
    for (std::size_t i = 0; i < box->Count(); ++i) {
        Control* child = box->ItemAt(i);
        if (child->IsPresentational()) ChildrenSeen(child, out);
        else out.push_back(child);
    }
}

std::vector<Control*> ChildrenSeen(Control* control) {
    std::vector<Control*> out;
    ChildrenSeen(control, out);
    return out;
}

// The nearest ancestor a screen reader sees; the root stands for the window's client.
Control* ParentSeen(Control* control, Control* root) {
    Control* p = control->Parent();
    while (p && p != root && p->IsPresentational()) p = p->Parent();
    return p;
}

class AccessibleObject final : public IAccessible {
public:
    AccessibleObject(std::shared_ptr<AccessibleTree> tree, int id) : tree_(std::move(tree)), id_(id) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            // The pointer handed out counts as a reference of its own, which the client gives back
            // with Release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result of the atomic decrement is kept in a local: only one thread can see zero, and
        // no member may be read once the object has deleted itself.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // IDispatch: clients use the IAccessible methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // Zero type descriptions agrees with the three IDispatch methods below, which answer
        // E_NOTIMPL.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        Control* self = Self();
        if (!self) return E_FAIL;
        if (id_ == 0 || !self->Parent()) return S_FALSE;
        Control* p = ParentSeen(self, Host()->Root());
        *parent = Make(!p || p == Host()->Root() ? 0 : p->AccessibleId());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        if (!Self()) return E_FAIL;
        *count = static_cast<long>(ChildrenSeen(Self()).size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!Self()) return E_FAIL;
        Control* c = Target(child);
        if (!c) return E_INVALIDARG;
        if (c == Self()) { AddRef(); *out = this; return S_OK; }
        *out = Make(c->AccessibleId());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Text(child, name, [](const AccessibleData& d) { return d.name; });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Text(child, value, [](const AccessibleData& d) { return d.value; });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return Text(child, text, [](const AccessibleData&) { return std::wstring(); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        VariantInit(role);
        AccessibleData data;
        HRESULT hr = Describe(child, data);
        if (FAILED(hr)) return hr;
        role->vt = VT_I4;
        role->lVal = data.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        VariantInit(state);
        AccessibleData data;
        HRESULT hr = Describe(child, data);
        if (FAILED(hr)) return hr;
        state->vt = VT_I4;
        state->lVal = data.states;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (!help) return E_POINTER;
        *help = nullptr;
        return Self() ? S_FALSE : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        if (!shortcut) return E_POINTER;
        *shortcut = nullptr;
        return Self() ? S_FALSE : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        VariantInit(focus);
        if (!Self()) return E_FAIL;
        Control* f = Host()->Focused();
        if (!f) return S_FALSE;
        focus->vt = VT_DISPATCH;
        focus->pdispVal = Make(f->AccessibleId());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        VariantInit(selection);
        return Self() ? S_FALSE : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Text(child, action, [](const AccessibleData& d) { return d.defaultAction; });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        if (!Self()) return E_FAIL;
        Control* c = Target(child);
        if (!c) return E_INVALIDARG;
        if (flags & SELFLAG_TAKEFOCUS) {
            if (!c->CanFocus() || !c->IsShown()) return S_FALSE;
            c->SetFocus();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
        if (!x || !y || !w || !h) return E_POINTER;
        *x = *y = *w = *h = 0;
        AccessibleData data;
        HRESULT hr = Describe(child, data);
        if (FAILED(hr)) return hr;
        POINT origin{data.bounds.left, data.bounds.top};
        ClientToScreen(tree_->hwnd, &origin);
        *x = origin.x;
        *y = origin.y;
        *w = data.bounds.right - data.bounds.left;
        *h = data.bounds.bottom - data.bounds.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        VariantInit(end);
        if (!Self()) return E_FAIL;
        Control* from = Target(start);
        if (!from) return E_INVALIDARG;
        Control* to = nullptr;
        std::vector<Control*> children = ChildrenSeen(from);
        std::vector<Control*> siblings;
        if (from != Host()->Root())
            if (Control* parent = ParentSeen(from, Host()->Root())) siblings = ChildrenSeen(parent);
        auto at = std::find(siblings.begin(), siblings.end(), from);
        switch (direction) {
            case NAVDIR_FIRSTCHILD: if (!children.empty()) to = children.front(); break;
            case NAVDIR_LASTCHILD: if (!children.empty()) to = children.back(); break;
            case NAVDIR_NEXT: case NAVDIR_DOWN: case NAVDIR_RIGHT:
                if (at != siblings.end() && at + 1 != siblings.end()) to = *(at + 1);
                break;
            case NAVDIR_PREVIOUS: case NAVDIR_UP: case NAVDIR_LEFT:
                if (at != siblings.end() && at != siblings.begin()) to = *(at - 1);
                break;
            default: return E_INVALIDARG;
        }
        if (!to) return S_FALSE;
        end->vt = VT_DISPATCH;
        end->pdispVal = Make(to->AccessibleId());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (!child) return E_POINTER;
        VariantInit(child);
        Control* self = Self();
        if (!self) return E_FAIL;
        POINT pt{x, y};
        ScreenToClient(tree_->hwnd, &pt);
        Control* hit = self->HitTest(pt);
        while (hit && hit != self && hit->IsPresentational()) hit = hit->Parent();
        if (!hit) return S_FALSE;
        if (hit == self) {
            child->vt = VT_I4;
            child->lVal = CHILDID_SELF;
        } else {
            child->vt = VT_DISPATCH;
            child->pdispVal = Make(hit->AccessibleId());
        }
        return S_OK;
    }
    // A control that is hidden (a page the tab does not show) or unavailable has no action,
    // as with standard controls; the window carries it out when the message arrives.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!Self()) return E_FAIL;
        Control* c = Target(child);
        if (!c) return E_INVALIDARG;
        AccessibleData data;
        c->Describe(data);
        if (data.defaultAction.empty() || !c->IsShown() || !c->IsEnabled()) return DISP_E_MEMBERNOTFOUND;
        if (!tree_->hwnd || !PostMessageW(tree_->hwnd, DefaultActionMessage(), static_cast<WPARAM>(c->AccessibleId()), 0))
            return E_FAIL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        if (!Self()) return E_FAIL;
        auto* edit = dynamic_cast<RichEdit*>(Target(child));
        if (!edit) return E_NOTIMPL;
        if (!edit->IsEnabled()) return E_ACCESSDENIED;
        edit->SetText(value ? std::wstring(value, SysStringLen(value)) : std::wstring());
        return S_OK;
    }

private:
    ControlHost* Host() const { return tree_->host; }
    Control* Self() const {
        if (!tree_->host) return nullptr;
        return id_ == 0 ? tree_->host->Root() : tree_->host->ControlByAccessibleId(id_);
    }
    // The control a child id names, relative to this object.
    Control* Target(const VARIANT& child) const {
        Control* self = Self();
        if (!self) return nullptr;
        if (child.vt == VT_EMPTY) return self;
        if (child.vt != VT_I4) return nullptr;
        long id = child.lVal;
        if (id == CHILDID_SELF) return self;
        if (id > 0) {
            std::vector<Control*> children = ChildrenSeen(self);
            return static_cast<std::size_t>(id) <= children.size() ? children[static_cast<std::size_t>(id - 1)] : nullptr;
        }
        return tree_->host->ControlByAccessibleId(static_cast<int>(-id));
    }
    IDispatch* Make(int id) const { return CreateAccessibleObject(tree_, id); }

    // Separates the two failures callers report: E_FAIL when this object's own control is gone,
    // E_INVALIDARG when the child id names nothing.
    HRESULT Describe(const VARIANT& child, AccessibleData& data) const {
        if (!Self()) return E_FAIL;
        Control* c = Target(child);
        if (!c) return E_INVALIDARG;
        c->Describe(data);
        // The root stands for the window here, so the role, name and bounds that the control gave
        // are replaced by those of the client area.
        if (id_ == 0 && c == Self()) {
            data.role = ROLE_SYSTEM_CLIENT;
            wchar_t title[256] = {};
            GetWindowTextW(tree_->hwnd, title, 256);
            data.name = title;
            RECT rc{};
            GetClientRect(tree_->hwnd, &rc);
            data.bounds = rc;
            // The flag is cleared first so that the window's real visibility alone decides it,
            // whatever the root control reported.
            data.states &= ~STATE_SYSTEM_INVISIBLE;
            if (!IsWindowVisible(tree_->hwnd)) data.states |= STATE_SYSTEM_INVISIBLE;
        }
        return S_OK;
    }

    // Shared path of the string properties: pick chooses one field of the description. An empty
    // field gives S_FALSE with a null string; otherwise the caller owns the new BSTR and must free
    // it.
    template <typename F>
    HRESULT Text(const VARIANT& child, BSTR* out, F pick) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        AccessibleData data;
        HRESULT hr = Describe(child, data);
        if (FAILED(hr)) return hr;
        std::wstring text = pick(data);
        if (text.empty()) return S_FALSE;
        *out = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Shared ownership keeps this state alive for as long as a client holds an object, even after
    // the window is gone and the host pointer in it is null.
    std::shared_ptr<AccessibleTree> tree_;
    int id_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace

UINT DefaultActionMessage() {
    // Windows gives the same number for this string throughout the session, so it is asked for
    // once and kept.
    static const UINT message = RegisterWindowMessageW(L"Toolkit.DefaultAction");
    return message;
}

IAccessible* CreateAccessibleObject(std::shared_ptr<AccessibleTree> tree, int id) {
    // The caller owns the one reference and ends it with Release; the object deletes itself, so it
    // must not be deleted directly.
    return new AccessibleObject(std::move(tree), id);
}

}  // namespace toolkit
