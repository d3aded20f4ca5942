// Parsers for the value syntax of skin attributes.
#include "toolkit/skin_values.h"

#include <cmath>
#include <cwctype>
#include <vector>

namespace toolkit {
namespace {

// Returns a view into the caller's text, so nothing is copied and the result is valid only as long
// as that text is. Text made up of whitespace alone comes back empty.
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
    while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
    return s;
}

// Comma-separated integers; exactly `count` of them.
bool ParseInts(std::wstring_view text, int* values, std::size_t count) {
    // The count is tested before each store, so a surplus number is refused rather than written
    // past the end of the array. With count 4, "1,2,3" fails at the end with n = 3, and
    // "1,2,3,4,5" fails on the fifth part. An empty part, as in "1,,3", fails in ParseInt.
    std::size_t n = 0;
    while (true) {
        std::size_t comma = text.find(L',');
        std::wstring_view part = text.substr(0, comma);
        if (n == count) return false;
        auto v = ParseInt(part);
        if (!v) return false;
        values[n++] = *v;
        if (comma == std::wstring_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return n == count;
}

}  // namespace

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

std::optional<int> ParseInt(std::wstring_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The cap also prevents overflow: a value of at most 16384 can grow once more, to 163849 at
    // the most, and then stops. Later characters are still checked, so "99999" gives 16384 but
    // "99999x" is refused. A lone sign is refused above.
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        if (value <= kMaxSkinCoordinate) value = value * 10 + (c - L'0');  // stop growing once past the cap
    }
    if (value > kMaxSkinCoordinate) value = kMaxSkinCoordinate;
    return static_cast<int>(negative ? -value : value);
}

std::optional<bool> ParseBool(std::wstring_view text) {
    text = Trim(text);
    if (EqualsNoCase(text, L"true")) return true;
    if (EqualsNoCase(text, L"false")) return false;
    return std::nullopt;
}

std::optional<std::uint32_t> ParseColor(std::wstring_view text) {
    text = Trim(text);
    // No value is a valid answer here, distinct from the nullopt given for malformed text.
    if (text.empty()) return 0u;
    if (text.front() == L'#') text.remove_prefix(1);
    else if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) text.remove_prefix(2);
    else return std::nullopt;
    // Eight digits fill the 32 bits exactly, so the shifts below lose nothing. "#FF8000" becomes
    // 0xFFFF8000, while "#00FF8000" keeps its alpha of 0.
    if (text.size() != 8 && text.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    for (wchar_t c : text) {
        unsigned digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return std::nullopt;
        value = value << 4 | digit;
    }
    if (text.size() == 6) value |= 0xFF000000u;  // RRGGBB: opaque
    return value;
}

std::optional<RECT> ParseRect(std::wstring_view text) {
    int v[4];
    if (!ParseInts(text, v, 4)) return std::nullopt;
    return RECT{v[0], v[1], v[2], v[3]};
}

std::optional<SIZE> ParseSize(std::wstring_view text) {
    int v[2];
    if (!ParseInts(text, v, 2)) return std::nullopt;
    return SIZE{v[0], v[1]};
}

int ScaleValue(int value, int scalePercent) {
    // The product is formed in 64 bits, and the sign is taken off before rounding because integer
    // division truncates towards zero. At 125 %, 2 gives (250 + 50) / 100 = 3 and -2 gives -3.
    long long scaled = static_cast<long long>(value) * scalePercent;
    return static_cast<int>(scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100));
}

// Scales the four edges, not the width and height. At 125 %, cells 0..5 and 5..10 become 0..6 and
// 6..13: they still share an edge, though their widths now differ by one.
RECT ScaleRect(const RECT& r, int scalePercent) {
    return RECT{ScaleValue(r.left, scalePercent), ScaleValue(r.top, scalePercent),
                ScaleValue(r.right, scalePercent), ScaleValue(r.bottom, scalePercent)};
}

namespace {

// Maps a key to the rectangle it fills through a table of member pointers, so a new rectangle key
// needs only a new row. Null means the key names no rectangle, for example "source225";
// ParseImageSpec then tries its other keys.
std::optional<RECT>* ScaledSlot(ImageSpec& spec, std::wstring_view key) {
    struct Slot { const wchar_t* name; std::optional<RECT> ImageSpec::*member; };
    static const Slot slots[] = {
        {L"source", &ImageSpec::source},       {L"source125", &ImageSpec::source125},
        {L"source150", &ImageSpec::source150}, {L"source175", &ImageSpec::source175},
        {L"source200", &ImageSpec::source200}, {L"dest", &ImageSpec::dest},
        {L"dest125", &ImageSpec::dest125},     {L"dest150", &ImageSpec::dest150},
        {L"dest175", &ImageSpec::dest175},     {L"dest200", &ImageSpec::dest200},
        {L"corner", &ImageSpec::corner},
    };
    for (const Slot& s : slots)
        if (EqualsNoCase(key, s.name)) return &(spec.*s.member);
    return nullptr;
}

// Gives the value written for exactly this scale, otherwise base; a neighbouring scale is not
// tried. SourceAt and DestAt pass an empty base, so that an empty result tells them to derive the
// rectangle from the 100 % one.
template <typename T>
std::optional<T> PickScaled(int scale, const std::optional<T>& base, const std::optional<T>& s125,
                                   const std::optional<T>& s150, const std::optional<T>& s175,
                                   const std::optional<T>& s200) {
    switch (scale) {
        case 125: if (s125) return s125; break;
        case 150: if (s150) return s150; break;
        case 175: if (s175) return s175; break;
        case 200: if (s200) return s200; break;
        default: break;
    }
    return base;
}

}  // namespace

std::optional<RECT> ImageSpec::SourceAt(int scalePercent, bool imageIsScaled) const {
    const auto exact = PickScaled(scalePercent, std::optional<RECT>{}, source125, source150, source175, source200);
    if (exact) return exact;  // already in pixels of the image at this scale
    if (!source) return std::nullopt;
    // Without a rectangle for this scale, the same cell of the image as drawn at this scale:
    // each edge scaled and rounded, so neighbouring cells still meet without a gap.
    return imageIsScaled ? ScaleRect(*source, scalePercent) : *source;
}

// Unlike SourceAt this always scales the 100 % rectangle, since it lies in the control and not in
// the image. Null means that the skin gave no destination for this scale or for 100 %.
std::optional<RECT> ImageSpec::DestAt(int scalePercent) const {
    const auto exact = PickScaled(scalePercent, std::optional<RECT>{}, dest125, dest150, dest175, dest200);
    if (exact) return exact;
    if (!dest) return std::nullopt;
    return ScaleRect(*dest, scalePercent);
}

bool ParseImageSpec(std::wstring_view text, ImageSpec& spec) {
    // Starting from defaults keeps nothing of an earlier value. On failure, spec holds the pairs
    // read before the bad one, so a caller must go by the return value.
    spec = ImageSpec{};
    text = Trim(text);
    if (text.empty()) return true;
    // Any "=" selects the key='value' form, so a path that contains one has to be written as
    // file='...'.
    if (text.find(L'=') == std::wstring_view::npos) {  // a bare package path
        spec.file = std::wstring(text);
        return true;
    }
    while (true) {
        text = Trim(text);
        if (text.empty()) break;
        std::size_t eq = text.find(L'=');
        if (eq == std::wstring_view::npos) return false;
        std::wstring_view key = Trim(text.substr(0, eq));
        text.remove_prefix(eq + 1);
        text = Trim(text);
        if (text.empty() || (text.front() != L'\'' && text.front() != L'"')) return false;
        wchar_t quote = text.front();
        // The search is for the same kind of quote that opened the value, so the other kind may
        // appear inside it. Starting at 1 skips the opening quote.
        std::size_t close = text.find(quote, 1);
        if (close == std::wstring_view::npos) return false;
        std::wstring_view value = text.substr(1, close - 1);
        text.remove_prefix(close + 1);

        if (EqualsNoCase(key, L"file")) {
            spec.file = std::wstring(value);
        } else if (auto* slot = ScaledSlot(spec, key)) {
            auto r = ParseRect(value);
            if (!r) return false;
            *slot = r;
        } else if (EqualsNoCase(key, L"mask")) {
            auto c = ParseColor(value);
            if (!c) return false;
            spec.mask = *c;
        } else if (EqualsNoCase(key, L"fade")) {
            auto f = ParseInt(value);
            if (!f) return false;
            // An opacity out of range is clamped, not refused: 300 becomes 255 and -5 becomes 0.
            spec.fade = *f < 0 ? 0 : (*f > 255 ? 255 : *f);
        } else if (EqualsNoCase(key, L"xtiled")) {
            // A flag that is neither "true" nor "false" counts as false, whereas a bad rectangle,
            // mask or fade rejects the whole value.
            spec.xtiled = ParseBool(value).value_or(false);
        } else if (EqualsNoCase(key, L"ytiled")) {
            spec.ytiled = ParseBool(value).value_or(false);
        } else if (EqualsNoCase(key, L"hole")) {
            spec.hole = ParseBool(value).value_or(false);
        }
        // hsl, restype and any other key: accepted, no effect.
    }
    return true;
}

}  // namespace toolkit
