// The progress bar: a track image with the filled image drawn in proportion to the value.
#pragma once

#include "toolkit/control.h"

namespace toolkit {

class Progress : public Control {
public:
    std::wstring_view ClassName() const override { return L"Progress"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;

    int Value() const { return value_; }
    // A value outside [min, max], or equal to the current one, changes nothing.
    void SetValue(int value);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetMaxValue(int max);
    void SetMinValue(int min);

    void Paint(Gdiplus::Graphics& g) override;
    void Describe(AccessibleData& data) const override;

private:
    ImageSpec foreImage_;
    int min_ = 0, max_ = 100, value_ = 0;
    bool horizontal_ = true;
};

}  // namespace toolkit
