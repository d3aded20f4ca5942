// The skin's fonts by id, made into GDI+ fonts at a scale on first use. A face that the
// system lacks falls back to one that has the CJK glyphs the skin's texts need.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/gdiplus_include.h"
#include "toolkit/skin_model.h"

namespace toolkit {

class FontTable {
public:
    explicit FontTable(std::vector<FontSpec> fonts);
    ~FontTable();

    // The font of this id at the scale; an unknown id (or -1) gives the default font.
    Gdiplus::Font* Get(int id, int scalePercent);
    const FontSpec& Spec(int id) const;
    // The face actually used for a spec's face name.
    std::wstring ResolvedFace(const std::wstring& face);

private:
    std::vector<FontSpec> fonts_;
    FontSpec fallback_;
    std::map<std::pair<int, int>, std::unique_ptr<Gdiplus::Font>> cache_;
    std::map<std::wstring, std::wstring> faces_;
};

}  // namespace toolkit
