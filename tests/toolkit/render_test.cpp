// Rendering the shipped layout into the toolkit's own bitmap (Xvfb has no compositor, so
// alpha and cells are checked here, not on screen) with fixture images whose colours say
// which file, variant and cell was drawn. The frames are kept as PNGs under test-output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "skin_fixture.h"
#include "toolkit/control_host.h"
#include "toolkit/image_cache.h"
#include "toolkit/option.h"
#include "toolkit/progress.h"

using namespace toolkitfixture;

namespace {

const Bytes& FixtureBytes() {
    static const Bytes bytes = ShippedLayoutWithFixtureImages().Build();
    return bytes;
}

struct Frame {
    std::vector<std::uint32_t> pixels;
    SIZE size{};
    std::uint32_t At(int x, int y) const { return Unpremultiply(pixels[static_cast<std::size_t>(y) * size.cx + x]); }
};

class Rendered {
public:
    explicit Rendered(int scale) : Rendered(scale, FixtureBytes()) {}
    Rendered(int scale, const ZipBuilder& zip) : Rendered(scale, zip.Build()) {}
    Rendered(int scale, const Bytes& bytes, const char* layout = "Layout/Layout.xml") : scale_(scale) {
        std::wstring error;
        package_ = toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error);
        toolkit::SkinModel model;
        EXPECT_TRUE(toolkit::LoadSkinModel(*package_, layout, model, &error));
        host_ = std::make_unique<toolkit::ControlHost>(model, package_);
        host_->SetDpi(scale * 96 / 100);
        host_->Layout(host_->ScaledWindowSize());
    }
    toolkit::ControlHost& host() { return *host_; }
    Frame Render() {
        Frame f;
        f.size = host_->ScaledWindowSize();
        f.pixels.assign(static_cast<std::size_t>(f.size.cx) * f.size.cy, 0);
        host_->Render(f.pixels.data(), f.size.cx, f.size.cy);
        return f;
    }
    void Show(int page, const wchar_t* tab = L"TabMain") {
        static_cast<toolkit::TabLayout*>(host_->FindControl(tab))->SelectItem(page, false);
        host_->Layout(host_->ScaledWindowSize());
    }
    int px(int v) const { return toolkit::ScaleValue(v, scale_); }

private:
    int scale_;
    std::shared_ptr<const toolkit::SkinPackage> package_;
    std::unique_ptr<toolkit::ControlHost> host_;
};

const int kScales[] = {100, 125, 150, 175, 200};
const wchar_t* const kViews[] = {L"init", L"install", L"complete"};

}  // namespace

TEST(Render, ThreeViewsAtFiveScalesWithVariantsCellsAndSvgScale) {
    for (int scale : kScales) {
        SCOPED_TRACE(scale);
        Rendered r(scale);
        for (int page = 0; page < 3; ++page) {
            r.Show(page);
            Frame f = r.Render();
            SavePng(f.pixels, f.size, std::wstring(L"fixture-") + kViews[page] + L"-" + std::to_wstring(scale));
            // Background: the unscaled PNG at 100 %, the @S variant (blue = S / 5) elsewhere.
            std::uint32_t base[] = {0xFF102030u, 0xFF203040u, 0xFF304050u};
            std::uint32_t want = scale == 100 ? base[page] : ((base[page] & 0xFFFFFF00u) | static_cast<std::uint32_t>(scale / 5));
            EXPECT_EQ(Hex(f.At(r.px(5), r.px(150))), Hex(want)) << "background of view " << page;
        }
        r.Show(0);
        Frame f = r.Render();
        // The install button's normal cell (no sourceS: the same cell at every scale).
        RECT b = r.host().FindControl(L"BtnInstall")->Pos();
        EXPECT_TRUE(Near(f.At(b.left + r.px(4), b.top + r.px(4)), 0xFF10C080u)) << Hex(f.At(b.left + 4, b.top + 4));
        EXPECT_TRUE(Near(f.At(b.right - r.px(4), b.bottom - r.px(4)), 0xFF10C080u));
        // The licence option, selected: cell 4 ("selected"), from source125 / source175 at
        // those scales and from the 100 % cell scaled at the others.
        RECT o = r.host().FindControl(L"CheckLicence")->Pos();
        int top = o.top + r.px(1);
        int size = r.px(14);
        int mid = top + size / 2;
        EXPECT_TRUE(Near(f.At(o.left + 2, mid), 0xFFFFFF00u, 40)) << Hex(f.At(o.left + 2, mid));
        EXPECT_TRUE(Near(f.At(o.left + size - 2, mid), 0xFFFFFF00u, 40)) << Hex(f.At(o.left + size - 2, mid));
        EXPECT_EQ(size, scale == 125 ? 18 : scale == 175 ? 25 : 14 * scale / 100);
        // The minimise button's SVG covers its whole scaled box.
        RECT m = r.host().FindControl(L"minbtn")->Pos();
        EXPECT_TRUE(Near(f.At(m.left, m.top), 0xFF606060u, 24)) << Hex(f.At(m.left, m.top));
        EXPECT_TRUE(Near(f.At(m.right - 1, m.bottom - 1), 0xFF606060u, 24));
        // Text is drawn in the label's colour somewhere inside it.
        toolkit::Control* label = r.host().FindControl(L"BtnLicenceLink");
        int greenish = 0;
        for (LONG y = label->Pos().top; y < label->Pos().bottom; ++y)
            for (LONG x = label->Pos().left; x < label->Pos().right; ++x)
                if (Near(f.At(x, y), 0xFF51DB9Eu, 40)) ++greenish;
        EXPECT_GT(greenish, 10);
    }
}

TEST(Render, ImagesComeFromTheVariantOrTheSvgAtTheScale) {
    Rendered r(150);
    toolkit::ImageCache& images = r.host().Images();
    const toolkit::LoadedImage* bk = images.Get(L"Image/BkViewInit.png", 150);
    ASSERT_NE(bk, nullptr);
    EXPECT_EQ(bk->entry, "Image/BkViewInit@150.png");
    EXPECT_EQ(bk->bitmap->GetWidth(), 900u);
    EXPECT_EQ(bk->bitmap->GetHeight(), 690u);
    const toolkit::LoadedImage* plain = images.Get(L"Image/BkViewInit.png", 100);
    EXPECT_EQ(plain->entry, "Image/BkViewInit.png");
    const toolkit::LoadedImage* svg = images.Get(L"Image/BtnInstall.svg", 175);
    EXPECT_EQ(svg->bitmap->GetWidth(), 1512u);  // 864 x 1.75
    EXPECT_EQ(images.Get(L"Image/Corvana.png", 150), nullptr);
    // Without a variant, the unscaled file is used and stretched.
    ZipBuilder zip = ShippedLayoutWithFixtureImages();
    zip.Remove("Image/BkViewInit@125.png");
    Rendered without(125, zip);
    Frame f = without.Render();
    EXPECT_EQ(Hex(f.At(10, 200)), Hex(0xFF102030u));
}

TEST(Render, StatesProgressAndHoverFont) {
    Rendered r(100);
    auto* button = r.host().FindControl(L"BtnInstall");
    RECT b = button->Pos();
    r.host().MouseMove(POINT{b.left + 5, b.top + 5});
    EXPECT_TRUE(Near(r.Render().At(b.left + 4, b.top + 4), 0xFF20D090u));  // hot cell
    r.host().MouseDown(POINT{b.left + 5, b.top + 5});
    EXPECT_TRUE(Near(r.Render().At(b.left + 4, b.top + 4), 0xFF008060u));  // pushed cell
    r.host().MouseUp(POINT{b.left + 5, b.top + 5});
    r.host().MouseMove(POINT{1, 200});
    button->SetEnabled(false);
    EXPECT_TRUE(Near(r.Render().At(b.left + 4, b.top + 4), 0xFFA0A0A0u));  // disabled cell

    // Cleared licence option: cell 1 (normal); hovering it: cell 2.
    auto* option = static_cast<toolkit::Option*>(r.host().FindControl(L"CheckLicence"));
    option->Selected(false, false);
    RECT o = option->Pos();
    EXPECT_TRUE(Near(r.Render().At(o.left + 7, o.top + 8), 0xFFFF0000u));
    r.host().MouseMove(POINT{o.left + 7, o.top + 8});
    EXPECT_TRUE(Near(r.Render().At(o.left + 7, o.top + 8), 0xFF00FF00u));

    // Progress: the fill is revealed up to the value.
    r.Show(1);
    auto* progress = static_cast<toolkit::Progress*>(r.host().FindControl(L"ProgressInstall"));
    progress->SetValue(50);
    Frame f = r.Render();
    RECT p = progress->Pos();
    int quarter = p.left + (p.right - p.left) / 4, threeQuarters = p.left + 3 * (p.right - p.left) / 4;
    EXPECT_TRUE(Near(f.At(quarter, p.top + 8), 0xFF1FC880u)) << Hex(f.At(quarter, p.top + 8));
    EXPECT_TRUE(Near(f.At(threeQuarters, p.top + 8), 0xFFDDDDDDu)) << Hex(f.At(threeQuarters, p.top + 8));
    progress->SetValue(150);  // outside the range: nothing changes
    EXPECT_EQ(progress->Value(), 50);
    SavePng(f.pixels, f.size, L"fixture-install-50percent");

    // Hovering the licence link switches to font 17 (the same size, underlined): a row of
    // the link's colour appears under the text.
    r.Show(0);
    auto* link = r.host().FindControl(L"BtnLicenceLink");
    RECT l = link->Pos();
    auto longestRun = [&](const Frame& frame) {
        int best = 0;
        for (LONG y = l.top; y < l.bottom; ++y) {
            int run = 0;
            for (LONG x = l.left; x < l.right; ++x) {
                run = Near(frame.At(x, y), 0xFF51DB9Eu, 60) ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    r.host().MouseMove(POINT{1, 200});
    int plain = longestRun(r.Render());
    r.host().MouseMove(POINT{(l.left + l.right) / 2, (l.top + l.bottom) / 2});
    Frame hovered = r.Render();
    SavePng(hovered.pixels, hovered.size, L"fixture-init-link-hovered");
    int underlined = longestRun(hovered);
    EXPECT_LT(plain, (l.right - l.left) / 2);
    EXPECT_GT(underlined, (l.right - l.left) * 3 / 4) << "no underline under the hovered link";
}

// The path box draws cell 1 of BkPath.svg normally and cell 2 while hovered, pressed or
// focused; a disabled box shows none of those, focus included.
TEST(Render, PathBoxCellFollowsHoverFocusAndDisabling) {
    constexpr std::uint32_t kNormalCell = 0xFFE0E0E0u, kActiveCell = 0xFFC0F0D8u;
    struct Case {
        const char* state;
        bool hovered, pressed, focused, disabled;
        std::uint32_t cell;
    } const cases[] = {
        {"at rest", false, false, false, false, kNormalCell},
        {"hovered", true, false, false, false, kActiveCell},
        {"pressed", true, true, false, false, kActiveCell},
        {"focused", false, false, true, false, kActiveCell},
        {"focused and hovered", true, false, true, false, kActiveCell},
        {"focused, then disabled", false, false, true, true, kNormalCell},
    };
    for (const Case& c : cases) {
        Rendered r(100);
        toolkit::Control* box = r.host().FindControl(L"EditInstallPath");
        ASSERT_NE(box, nullptr);
        RECT e = box->Pos();
        const POINT inside{e.left + 4, e.top + 4};
        r.host().MouseMove(c.hovered ? inside : POINT{1, 1});
        if (c.pressed) r.host().MouseDown(inside);
        if (c.focused) r.host().SetFocus(box);
        if (c.disabled) box->SetEnabled(false);
        std::uint32_t seen = r.Render().At(inside.x, inside.y);
        EXPECT_TRUE(Near(seen, c.cell)) << c.state << ": " << Hex(seen);
    }
}

TEST(Render, RunTimeNumberBoxWithBordersAndCornerEllipse) {
    Rendered r(100);
    auto* view = static_cast<toolkit::Container*>(r.host().FindControl(L"VertCompleteView"));
    auto row = toolkit::ControlHost::CreateControl(L"HorizontalLayout");
    row->SetFixedHeight(36);
    auto* rowBox = static_cast<toolkit::Container*>(view->AddAt(std::move(row), 2));
    auto box = std::make_unique<toolkit::HorizontalLayout>();
    box->SetFixedWidth(28);
    box->SetFixedHeight(36);
    auto label = std::make_unique<toolkit::Label>();
    label->SetFixedWidth(24);
    label->SetAttribute(L"horzpaddingcenter", L"true");
    label->SetText(L"0");
    label->SetAttribute(L"align", L"center");
    label->SetAttribute(L"valign", L"vcenter");
    label->SetFont(18);
    label->SetTextColor(0xFF1FC880);
    label->SetBorderColor(0xFF1FC880);
    label->SetBorderSize(RECT{1, 1, 2, 2});
    label->SetBorderRound(SIZE{2, 2});
    toolkit::Control* digit = static_cast<toolkit::Container*>(rowBox->Add(std::move(box)))->Add(std::move(label));
    r.Show(2);
    Frame f = r.Render();
    SavePng(f.pixels, f.size, L"fixture-complete-number-row");
    RECT d = digit->Pos();
    EXPECT_EQ(d.right - d.left, 24);
    EXPECT_EQ(d.left, 2);  // centred in its 28-pixel box
    EXPECT_TRUE(Near(f.At(d.left + 12, d.bottom - 1), 0xFF1FC880u, 40)) << Hex(f.At(d.left + 12, d.bottom - 1));
    EXPECT_TRUE(Near(f.At(d.right - 2, (d.top + d.bottom) / 2), 0xFF1FC880u, 40));
    EXPECT_EQ(view->FindControl(L""), nullptr);  // a nameless search finds nothing
    rowBox->RemoveAll();
    EXPECT_EQ(rowBox->Count(), 0u);
    r.Render();  // nothing left points at the removed controls
}

// The shipped package as the installer carries it (its pictures rendered by the build): each
// view at each scale is opaque where its background lies, and every background comes from
// the file made for that scale at that scale's size.
TEST(Render, ShippedPackageAsTheBuildMakesIt) {
    const Bytes bytes = ShippedPackageAsBuilt();
    ASSERT_FALSE(bytes.empty()) << "the build writes the shipped skin package";
    const char* const backgrounds[] = {"Image/BkViewInit", "Image/InstallBk0", "Image/BkViewComplete"};
    for (int scale : kScales) {
        SCOPED_TRACE(scale);
        Rendered r(scale, bytes);
        for (int page = 0; page < 3; ++page) {
            r.Show(page);
            Frame f = r.Render();
            SavePng(f.pixels, f.size, std::wstring(L"shipped-") + kViews[page] + L"-" + std::to_wstring(scale));
            for (POINT probe : {POINT{300, 200}, POINT{5, 150}, POINT{595, 455}})
                EXPECT_EQ(f.At(r.px(probe.x), r.px(probe.y)) >> 24, 255u)
                    << "view " << page << " at " << probe.x << "," << probe.y;
            const std::string file = std::string(backgrounds[page]) + ".png";
            const toolkit::LoadedImage* image = r.host().Images().Get(std::wstring(file.begin(), file.end()), scale);
            ASSERT_NE(image, nullptr) << file;
            EXPECT_EQ(image->entry, scale == 100 ? file : std::string(backgrounds[page]) + "@" + std::to_string(scale) + ".png");
            EXPECT_EQ(static_cast<int>(image->bitmap->GetWidth()), r.px(600));
            EXPECT_EQ(static_cast<int>(image->bitmap->GetHeight()), r.px(460));
        }
    }
}

// A frame is the same whatever the buffer held before: the window draws into one buffer
// again and again, and where the skin is translucent a leftover would show through. A
// clipped frame changes only its clip.
TEST(Render, AFrameDoesNotDependOnWhatItsBufferHeld) {
    ZipBuilder zip;
    zip.Add("Layout/Layout.xml", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="200,100"><HorizontalLayout><Control bkcolor="#80FF0000" /><Control /></HorizontalLayout></Window>)"));
    Rendered r(100, zip);
    const Frame clean = r.Render();
    ASSERT_TRUE(Near(clean.At(50, 50), 0x80FF0000u)) << Hex(clean.At(50, 50));
    ASSERT_EQ(clean.At(150, 50), 0u);

    const std::uint32_t garbage = 0xFF00FF00u;
    Frame reused{std::vector<std::uint32_t>(clean.pixels.size(), garbage), clean.size};
    r.host().Render(reused.pixels.data(), reused.size.cx, reused.size.cy);
    EXPECT_TRUE(reused.pixels == clean.pixels) << "at 50,50: " << Hex(reused.At(50, 50)) << ", at 150,50: "
                                               << Hex(reused.At(150, 50));

    const RECT clip{60, 20, 160, 80};
    Frame clipped{std::vector<std::uint32_t>(clean.pixels.size(), garbage), clean.size};
    r.host().Render(clipped.pixels.data(), clipped.size.cx, clipped.size.cy, &clip);
    int wrong = 0;
    for (int y = 0; y < clean.size.cy; ++y)
        for (int x = 0; x < clean.size.cx; ++x) {
            const POINT p{x, y};
            const std::size_t i = static_cast<std::size_t>(y) * clean.size.cx + x;
            if (clipped.pixels[i] != (PtInRect(&clip, p) ? clean.pixels[i] : garbage)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// An SVG cell is rasterised on its own, not as part of its whole sprite: its pixels are the
// same (to rounding) as those of the whole picture in its place, at every scale, for the shipped pictures
// (rounded corners, strokes, paths) and for parts that cut through shapes.
TEST(Render, AnSvgPartDrawnAloneMatchesTheWholePicture) {
    const Bytes bytes = ShippedPackageAsBuilt();
    ASSERT_FALSE(bytes.empty());
    for (int scale : kScales) {
        SCOPED_TRACE(scale);
        Rendered r(scale, bytes);
        toolkit::ImageCache& images = r.host().Images();
        for (const wchar_t* file : {L"Image/BtnInstall.svg", L"Image/BkPath.svg", L"Image/CheckLicence.svg"}) {
            SCOPED_TRACE(std::string(file, file + wcslen(file)));
            const toolkit::ImageExtent* extent = images.Extent(file, scale);
            ASSERT_NE(extent, nullptr);
            const int w = extent->width, h = extent->height;
            std::vector<RECT> parts;
            for (int i = 0; i < 4; ++i) parts.push_back(RECT{w * i / 4, 0, w * (i + 1) / 4, h});
            parts.push_back(RECT{w / 3 + 1, h / 4, w / 2 + 3, h - 1});
            std::vector<const toolkit::LoadedImage*> alone;
            for (const RECT& part : parts) {
                alone.push_back(images.GetPart(file, scale, part));
                ASSERT_NE(alone.back(), nullptr);
                EXPECT_EQ(alone.back()->origin.x, part.left);
                EXPECT_EQ(alone.back()->origin.y, part.top);
                ASSERT_EQ(alone.back()->width, part.right - part.left);
                ASSERT_EQ(alone.back()->height, part.bottom - part.top);
            }
            const toolkit::LoadedImage* whole = images.Get(file, scale);
            ASSERT_NE(whole, nullptr);
            ASSERT_EQ(whole->width, w);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const RECT& part = parts[i];
                int differ = 0;
                for (int y = 0; y < alone[i]->height; ++y)
                    for (int x = 0; x < alone[i]->width; ++x) {
                        std::uint32_t a = alone[i]->pixels[static_cast<std::size_t>(y) * alone[i]->width + x];
                        std::uint32_t b = whole->pixels[static_cast<std::size_t>(y + part.top) * w + x + part.left];
                        // Moving the shapes changes float rounding: an edge pixel may differ by 2.
                        if (!Near(a, b, 2)) ++differ;
                    }
                EXPECT_EQ(differ, 0) << "part " << part.left << "," << part.top << "," << part.right << "," << part.bottom;
            }
            // Once the whole picture is drawn, its parts come from it.
            EXPECT_EQ(images.GetPart(file, scale, RECT{1, 1, 3, 3}), whole);
        }
    }
}

namespace {

toolkit::ContrastTheme BlackTheme() { return toolkit::HighContrastBlack(); }
toolkit::ContrastTheme WhiteTheme() { return toolkit::HighContrastWhite(); }

int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// How much of colour `ink` laid on `ground` p is (anti-aliased edges): 0 to 1, or -1 when p is
// no such blend.
double Coverage(std::uint32_t p, std::uint32_t ground, std::uint32_t ink) {
    double coverage = -1;
    for (int shift : {16, 8, 0}) {
        int g = Channel(ground, shift), i = Channel(ink, shift), v = Channel(p, shift);
        if (g == i) {
            if (std::abs(v - g) > 2) return -1;
            continue;
        }
        double c = static_cast<double>(v - g) / (i - g);
        if (c < -0.02 || c > 1.02) return -1;
        if (coverage >= 0 && std::abs(c - coverage) > 0.04) return -1;
        coverage = c;
    }
    return coverage < 0 ? 0 : coverage;
}

// What a high-contrast user reads on one control: inside its rectangle only the theme's
// colours and their anti-aliased blends on the window colour (icon buttons drawn over it
// aside), and its text really there, in the text colour.
void ExpectLegible(const Frame& f, const toolkit::Control& c, const std::vector<RECT>& icons,
                   const toolkit::ContrastTheme& t, const std::string& where) {
    RECT r = c.Pos();
    const RECT frame{0, 0, f.size.cx, f.size.cy};
    IntersectRect(&r, &r, &frame);
    const std::uint32_t inks[] = {t.windowText, t.buttonText, t.hotLight, t.highlight, t.grayText};
    int strange = 0, text = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const POINT at{x, y};
            if (std::any_of(icons.begin(), icons.end(), [&](const RECT& icon) { return PtInRect(&icon, at) != FALSE; }))
                continue;
            std::uint32_t p = f.At(x, y) | 0xFF000000u;
            bool themed = std::any_of(std::begin(inks), std::end(inks), [&](std::uint32_t ink) { return Coverage(p, t.window, ink) >= 0; });
            if (!themed) ++strange;
            for (std::uint32_t ink : {t.windowText, t.buttonText, t.hotLight})
                if (Coverage(p, t.window, ink) > 0.6) { ++text; break; }
        }
    const std::string name(c.Name().begin(), c.Name().end());
    EXPECT_EQ(strange, 0) << where << ": colours of neither the theme nor its blends in " << name;
    if (!c.Text().empty()) {
        EXPECT_GT(text, 0) << where << ": no text drawn in " << name;
    }
}

}  // namespace

// In high contrast every view of the installer's and the uninstaller's skin draws on the
// system's window colour, leaves out the pictures behind it, and shows its texts, buttons,
// check boxes, path box and bar in the system colours, at 100 % and 200 %, in a black and a
// white theme. The frames are kept as PNGs (hc-black-*, hc-white-*) to look at.
TEST(Render, HighContrastDrawsEveryViewInTheSystemColours) {
    const Bytes bytes = ShippedPackageAsBuilt();
    ASSERT_FALSE(bytes.empty());
    struct Skin {
        const char* layout;
        const wchar_t* tab;
        std::vector<std::wstring> views;
    } skins[] = {{"Layout/Layout.xml", L"TabMain", {L"init", L"install", L"complete"}},
                 {"Layout/Uninstall.xml", L"TabUninstall", {L"uninstall-confirm", L"uninstall-progress", L"uninstall-done"}}};
    for (const auto& [themeName, theme] : {std::pair{L"black", BlackTheme()}, std::pair{L"white", WhiteTheme()}}) {
        for (const Skin& skin : skins) {
            for (int scale : {100, 200}) {
                Rendered r(scale, bytes, skin.layout);
                r.host().SetContrast(theme);
                if (auto* bar = dynamic_cast<toolkit::Progress*>(r.host().FindControl(L"ProgressInstall"))) bar->SetValue(40);
                if (auto* bar = dynamic_cast<toolkit::Progress*>(r.host().FindControl(L"ProgressUninstall"))) bar->SetValue(40);
                for (std::size_t page = 0; page < skin.views.size(); ++page) {
                    r.Show(static_cast<int>(page), skin.tab);
                    Frame f = r.Render();
                    const std::wstring name = std::wstring(L"hc-") + themeName + L"-" + skin.views[page] + L"-" + std::to_wstring(scale);
                    SavePng(f.pixels, f.size, name);
                    const std::string where(name.begin(), name.end());
                    for (POINT corner : {POINT{2, 2}, POINT{f.size.cx - 3, f.size.cy - 3}, POINT{r.px(5), r.px(150)}})
                        EXPECT_EQ(Hex(f.At(corner.x, corner.y)), Hex(theme.window)) << where << ": the background picture is left out";
                    std::vector<RECT> icons;
                    for (toolkit::Control* c : r.host().FindControlsOfClass(L"Button"))
                        if (c->IsShown() && c->Text().empty()) icons.push_back(c->Pos());
                    int checked = 0;
                    for (toolkit::Control* c : r.host().FindControlsOfClass(L"Control")) {
                        bool textual = c->IsClass(L"Label") && !c->Text().empty();
                        bool control = c->IsClass(L"Option") || c->IsClass(L"RichEdit") || c->IsClass(L"Progress") ||
                                       (c->IsClass(L"Button") && !c->Text().empty());
                        if (!c->IsShown() || !(textual || control)) continue;
                        ExpectLegible(f, *c, icons, theme, where);
                        ++checked;
                    }
                    EXPECT_GE(checked, 2) << where;
                }
            }
        }
    }
}
