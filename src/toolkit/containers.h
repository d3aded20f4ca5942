// Controls that hold controls: the plain container (children on top of each other), the
// vertical and horizontal stacks, and the tab layout that shows one page at a time.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/control.h"

namespace toolkit {

class Container : public Control {
public:
    std::wstring_view ClassName() const override { return L"Container"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;

    // Adds a child at the end (or at index); the container owns it. Returns the child.
    Control* Add(std::unique_ptr<Control> child);
    Control* AddAt(std::unique_ptr<Control> child, std::size_t index);
    void RemoveAll();
    std::size_t Count() const { return children_.size(); }
    Control* ItemAt(std::size_t index) const;
    int IndexOf(const Control* child) const;

    // The first control of this name in the subtree (this container included), or null.
    Control* FindControl(std::wstring_view name);
    // Every control of the class (or a derived class) in the subtree, in document order.
    std::vector<Control*> FindControlsOfClass(std::wstring_view className);

    // Inner margin; DPI-scaled unless the skin says DPIInset false.
    void SetInset(const RECT& inset) { inset_ = inset; NeedLayout(); }

    void Arrange(const RECT& rc) override;
    void Paint(Gdiplus::Graphics& g) override;
    Control* HitTest(POINT pt) override;
    void Describe(AccessibleData& data) const override;

protected:
    void AttachHost(ControlHost* host) override;
    RECT InnerRect(const RECT& rc) const;
    // Places floating children (pos / floatalign) inside rc; they take no space in the flow.
    void ArrangeFloating(const RECT& rc);

    std::vector<std::unique_ptr<Control>> children_;
    RECT inset_{};
    bool scaleInset_ = true;
};

class VerticalLayout : public Container {
public:
    std::wstring_view ClassName() const override { return L"VerticalLayout"; }
    bool IsClass(std::wstring_view className) const override;
    void Arrange(const RECT& rc) override;
};

class HorizontalLayout : public Container {
public:
    std::wstring_view ClassName() const override { return L"HorizontalLayout"; }
    bool IsClass(std::wstring_view className) const override;
    void Arrange(const RECT& rc) override;
};

class TabLayout : public Container {
public:
    std::wstring_view ClassName() const override { return L"TabLayout"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;

    int CurSel() const { return current_; }
    // Shows page index and hides the others. notify: send "tabselect" to the window. False
    // when index is not a page.
    bool SelectItem(int index, bool notify = true);
    bool SelectItem(Control* page, bool notify = true);

    void Arrange(const RECT& rc) override;

protected:
    void AttachHost(ControlHost* host) override;

private:
    void ApplySelection();
    int current_ = 0;
};

}  // namespace toolkit
