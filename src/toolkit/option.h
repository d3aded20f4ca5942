// The option: a two-state button (a check box in the shipped skin) with its own images for
// the selected states. Options that share a group behave as radio buttons.
#pragma once

#include "toolkit/label.h"

namespace toolkit {

class Option : public Button {
public:
    std::wstring_view ClassName() const override { return L"Option"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;

    bool IsSelected() const { return selected_; }
    // Sets the state; notify: send "selectchanged" when it changes.
    void Selected(bool selected, bool notify = true);

    void Paint(Gdiplus::Graphics& g) override;
    void Describe(AccessibleData& data) const override;

protected:
    void Activate() override;

private:
    void PaintInContrast(Gdiplus::Graphics& g, const ContrastTheme& theme);
    ImageSpec selectedImage_, selectedHotImage_, selectedPushedImage_;
    std::wstring group_;
    bool selected_ = false;
};

}  // namespace toolkit
