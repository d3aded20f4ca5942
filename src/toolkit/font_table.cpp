// GDI+ fonts for the skin's font table.
#include "toolkit/font_table.h"

#include "platform/debug_output.h"
#include "toolkit/skin_values.h"

namespace toolkit {
namespace {

// Faces tried in order when the skin's face is missing: the Windows CJK UI faces, then the
// faces Wine and Linux systems carry.
const wchar_t* const kFallbackFaces[] = {L"Microsoft YaHei", L"微软雅黑", L"SimSun", L"宋体",
                                         L"WenQuanYi Zen Hei", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC",
                                         L"Tahoma"};

// An empty name is refused before GDI+ is asked, so a spec without a face goes on to the fallback
// list.
bool FaceAvailable(const std::wstring& face) {
    if (face.empty()) return false;
    Gdiplus::FontFamily family(face.c_str());
    return family.IsAvailable() && family.GetLastStatus() == Gdiplus::Ok;
}

}  // namespace

FontTable::FontTable(std::vector<FontSpec> fonts) : fonts_(std::move(fonts)) {
    fallback_.face = L"微软雅黑";
    fallback_.size = 12;
}

FontTable::~FontTable() = default;

// Three passes: the first entry with the id (a duplicate later in the table is not reached), then
// the first one marked default, then the first entry of all. fallback_ serves only an empty table.
// The reference points into this object, so it must not outlive it.
const FontSpec& FontTable::Spec(int id) const {
    for (const FontSpec& f : fonts_)
        if (f.id == id) return f;
    for (const FontSpec& f : fonts_)
        if (f.isDefault) return f;
    return fonts_.empty() ? fallback_ : fonts_.front();
}

// An empty result means that neither the face nor a fallback is available; Get then takes the
// generic sans-serif family.
std::wstring FontTable::ResolvedFace(const std::wstring& face) {
    auto it = faces_.find(face);
    if (it != faces_.end()) return it->second;
    std::wstring chosen = face;
    if (!FaceAvailable(face)) {
        chosen.clear();
        for (const wchar_t* candidate : kFallbackFaces)
            if (FaceAvailable(candidate)) { chosen = candidate; break; }
        platform::DebugLine(L"font face %s is missing; %s is used\r\n", face.c_str(),
                            chosen.empty() ? L"the generic sans-serif face" : chosen.c_str());
    }
    // The empty result is kept too, so the search and its debug line happen once per face name.
    faces_[face] = chosen;
    return chosen;
}

Gdiplus::Font* FontTable::Get(int id, int scalePercent) {
    const FontSpec& spec = Spec(id);
    // The key takes the id of the spec found, not the one asked for: with a default font of id 3,
    // Get(-1, 125) and Get(3, 125) share the entry (3, 125).
    auto key = std::make_pair(spec.id, scalePercent);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second.get();
    int style = Gdiplus::FontStyleRegular;
    if (spec.bold) style |= Gdiplus::FontStyleBold;
    if (spec.italic) style |= Gdiplus::FontStyleItalic;
    // Underlines are drawn by the label itself (the same on every GDI+).
    auto size = static_cast<Gdiplus::REAL>(ScaleValue(spec.size, scalePercent));
    std::wstring face = ResolvedFace(spec.face);
    std::unique_ptr<Gdiplus::Font> font;
    if (!face.empty()) {
        Gdiplus::FontFamily family(face.c_str());
        font = std::make_unique<Gdiplus::Font>(&family, size, style, Gdiplus::UnitPixel);
    } else {
        font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size, style, Gdiplus::UnitPixel);
    }
    // The pointer is taken before the move empties font. cache_ keeps ownership and drops no
    // entry, so callers must not delete it.
    Gdiplus::Font* result = font.get();
    cache_[key] = std::move(font);
    return result;
}

}  // namespace toolkit
