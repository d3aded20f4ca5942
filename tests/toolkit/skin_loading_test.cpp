// Loading the skin package into the skin model, and what bad input does: a clear failure or
// a skipped element with a debug line naming what was wrong; never a crash, a hang or
// unbounded memory.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <random>

#include "debug_lines.h"
#include "skin_fixture.h"
#include "toolkit/control_host.h"
#include "toolkit/image_cache.h"
#include "toolkit/skin_model.h"
#include "toolkit/skin_package.h"
#include "toolkit/skin_values.h"

using namespace toolkitfixture;
using toolkit::SkinModel;
using toolkit::SkinPackage;

namespace {

std::shared_ptr<const SkinPackage> Open(const Bytes& zip, std::wstring* error = nullptr) {
    std::wstring ignored;
    return SkinPackage::FromMemory(zip.data(), zip.size(), error ? error : &ignored);
}

bool AnyLineContains(testsupport::DebugLines& lines, const std::wstring& part) {
    for (const std::wstring& l : lines.Lines())
        if (l.find(part) != std::wstring::npos) return true;
    return false;
}

// PNG files written byte by byte, so a test can damage exactly one part of one.
void PutBigEndian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AddChunk(Bytes& png, const char* type, const Bytes& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, static_cast<std::uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// A PNG of w x h whose rows (each led by its filter byte) are given; extra chunks go
// between the header and the pixel data.
Bytes MakePng(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colourType, const Bytes& rows,
              const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBigEndian(ihdr, w);
    PutBigEndian(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    AddChunk(png, "IHDR", ihdr);
    for (const auto& [type, data] : extra) AddChunk(png, type, data);
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    AddChunk(png, "IDAT", packed);
    AddChunk(png, "IEND", {});
    return png;
}

// A w x h RGBA PNG of one colour (straight alpha), unfiltered rows.
Bytes SolidRgbaPng(std::uint32_t w, std::uint32_t h, std::uint32_t rgba) {
    Bytes rows;
    for (std::uint32_t y = 0; y < h; ++y) {
        rows.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) PutBigEndian(rows, rgba);
    }
    return MakePng(w, h, 8, 6, rows);
}

// The same PNG with its header claiming another size (and a CRC that matches it).
Bytes WithClaimedSize(Bytes png, std::uint32_t w, std::uint32_t h) {
    Bytes ihdr;
    PutBigEndian(ihdr, w);
    PutBigEndian(ihdr, h);
    ihdr.insert(ihdr.end(), png.begin() + 24, png.begin() + 29);  // depth, colour type and the rest as they were
    Bytes rebuilt(png.begin(), png.begin() + 8);
    AddChunk(rebuilt, "IHDR", ihdr);
    rebuilt.insert(rebuilt.end(), png.begin() + 33, png.end());
    return rebuilt;
}

// The archive with the inflated size that its local and central headers give for name set
// to size (CRC and compressed data left as they were): an entry that understates what it
// inflates to.
Bytes WithDeclaredSize(Bytes zip, const std::string& name, std::uint32_t size) {
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
    };
    auto read16 = [&](std::size_t at) { return static_cast<std::size_t>(zip[at] | (zip[at + 1] << 8)); };
    int patched = 0;
    for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
        bool local = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4;
        bool central = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2;
        std::size_t nameAt = local ? at + 30 : at + 46;
        std::size_t nameLength = read16(local ? at + 26 : at + 28);
        if ((!local && !central) || nameAt + nameLength > zip.size() ||
            std::string(zip.begin() + nameAt, zip.begin() + nameAt + nameLength) != name)
            continue;
        put(local ? at + 22 : at + 24);
        ++patched;
    }
    EXPECT_EQ(patched, 2) << "a local and a central header for " << name;
    return zip;
}

// Wine reports no peak commit (PeakPagefileUsage stays put), but the peak working set
// follows memory that was written, as pixels are.
std::size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

const char kMinimalLayout[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Window size=\"200,100\">\n"
    "  <VerticalLayout name=\"Root\"><Label name=\"L\" height=\"20\" text=\"x\"/></VerticalLayout>\n</Window>\n";

}  // namespace

TEST(SkinLoading, ShippedLayoutGivesTheFontsWindowAndControlTree) {
    auto package = Open(ShippedLayoutWithFixtureImages().Build());
    ASSERT_TRUE(package);
    SkinModel model;
    std::wstring error;
    ASSERT_TRUE(toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error)) << error;
    ASSERT_EQ(model.fonts.size(), 19u);  // font.xml inserted at its Include
    EXPECT_EQ(model.fonts[0].face, L"微软雅黑");
    EXPECT_TRUE(model.fonts[0].isDefault);
    EXPECT_EQ(model.fonts[15].id, 17);
    EXPECT_TRUE(model.fonts[15].underline);
    EXPECT_TRUE(model.fonts[18].shared);
    ASSERT_NE(model.window.Find(L"bktrans"), nullptr);
    EXPECT_EQ(*model.window.Find(L"size"), L"600,460");
    ASSERT_EQ(model.window.children.size(), 1u);  // the Container; the Include left no element
    EXPECT_EQ(model.window.children[0].element, L"Container");

    toolkit::ControlHost host(model, package);
    for (const wchar_t* name : {L"TabMain", L"VertInitView", L"VertInstallView", L"VertCompleteView", L"HorizCaptionBtn",
                                L"BtnInstall", L"EditInstallPath", L"CheckLicence", L"ProgressInstall",
                                L"LabelInstallValue", L"BtnStart", L"BtnSelectPath", L"BtnLicenceLink", L"minbtn",
                                L"BtnClose"})
        EXPECT_NE(host.FindControl(name), nullptr) << name;
    // The option inside the XML comment is not there; the names the window may look for
    // but this skin lacks give null.
    for (const wchar_t* name : {L"QuickLaunchChk", L"CheckDesktopLaunch", L"CheckAutoStartup", L"HorizNumber"})
        EXPECT_EQ(host.FindControl(name), nullptr) << name;
    auto options = host.FindControlsOfClass(L"Option");
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0]->UserData(), L"LicenceChk");
    EXPECT_EQ(options[1]->UserData(), L"ShouldStartWithWindowsChk");
    EXPECT_EQ(options[2]->UserData(), L"StartMenuShortcutChk");
    EXPECT_EQ(host.FindControl(L"VertInstallView")->Tag(), 2000);
    EXPECT_EQ(host.FindControl(L"EditInstallPath")->Text(), L"$global_install_path$");
    EXPECT_EQ(host.FindControl(L"EditInstallPath")->UserData(), L"InstallPath");
    EXPECT_TRUE(host.Window().layered);
    EXPECT_TRUE(host.Window().shadow);
    EXPECT_EQ(host.Window().toolTipTextColor, 0xFF8B8989u);
}

TEST(SkinLoading, ValueSyntax) {
    EXPECT_EQ(toolkit::ParseColor(L"#FF1FC880").value(), 0xFF1FC880u);
    EXPECT_EQ(toolkit::ParseColor(L"0xffffffff").value(), 0xFFFFFFFFu);
    EXPECT_EQ(toolkit::ParseColor(L"").value(), 0u);
    EXPECT_FALSE(toolkit::ParseColor(L"#GG000000"));
    EXPECT_FALSE(toolkit::ParseColor(L"FF000000"));
    EXPECT_EQ(toolkit::ParseInt(L"1000000000").value(), toolkit::kMaxSkinCoordinate);  // clamped, no overflow
    EXPECT_EQ(toolkit::ParseInt(L"-99999999999999999999").value(), -toolkit::kMaxSkinCoordinate);
    EXPECT_FALSE(toolkit::ParseRect(L"1,2,3"));
    EXPECT_FALSE(toolkit::ParseRect(L"1,2,3,4,5"));
    EXPECT_FALSE(toolkit::ParseBool(L"yes"));

    toolkit::ImageSpec spec;
    ASSERT_TRUE(toolkit::ParseImageSpec(L"Image/A.png", spec));
    EXPECT_EQ(spec.file, L"Image/A.png");
    ASSERT_TRUE(toolkit::ParseImageSpec(
        L"file='Image/C.svg' source='14,0,28,14' source125='18,0,36,18' dest='0,1,14,15' hsl='true' res='x' restype='y'", spec));
    EXPECT_EQ(spec.file, L"Image/C.svg");
    // 125 %: the rectangle of source125 as given; 150 %: the 100 % cell scaled; an image not
    // drawn for the scale keeps its own pixels.
    EXPECT_EQ(spec.SourceAt(125, true)->left, 18);
    EXPECT_EQ(spec.SourceAt(150, true)->left, 21);
    EXPECT_EQ(spec.SourceAt(150, true)->right, 42);
    EXPECT_EQ(spec.SourceAt(150, false)->left, 14);
    EXPECT_EQ(spec.DestAt(200)->bottom, 30);
    EXPECT_FALSE(toolkit::ParseImageSpec(L"file='unterminated", spec));
    EXPECT_FALSE(toolkit::ParseImageSpec(L"file=Image/A.png", spec));
}

// The bad-input table: each row is a package, whether a window can still be built from it,
// and a part of the debug line that must name what was wrong.
TEST(SkinLoading, BadInputTable) {
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<VerticalLayout>";
    for (int i = 0; i < 10000; ++i) deep += "</VerticalLayout>";
    std::string many = "<Window size=\"10,10\"><VerticalLayout>";
    for (int i = 0; i < 20000; ++i) many += "<Control/>";
    many += "</VerticalLayout></Window>";

    struct Row {
        const char* what;
        ZipBuilder zip;
        bool loads;
        const wchar_t* line;
    };
    auto with = [](const std::string& layout) {
        ZipBuilder z;
        z.Add("Layout/Layout.xml", layout);
        return z;
    };
    std::vector<Row> rows;
    rows.push_back({"missing layout", ZipBuilder().Add("font.xml", "<Window/>"), false, L"Layout/Layout.xml\" is not in the skin package"});
    rows.push_back({"malformed XML", with("<Window><VerticalLayout></Window>"), false, L"malformed XML"});
    rows.push_back({"truncated XML", with(std::string(kMinimalLayout).substr(0, 60)), false, L"malformed XML"});
    rows.push_back({"root is not Window", with("<Skin/>"), false, L"root element is not Window"});
    rows.push_back({"10,000 levels", with("<Window>" + deep + "</Window>"), false, L"nested deeper"});
    rows.push_back({"20,000 elements", with(many), false, L"more than 10000 elements"});
    rows.push_back({"missing font.xml", with("<Window size=\"10,10\"><Include source=\"font.xml\"/><Label/></Window>"), true,
                    L"Include skipped"});
    rows.push_back({"include of itself",
                    with("<Window size=\"10,10\"><Include source=\"Layout/Layout.xml\"/><Label/></Window>"), true,
                    L"nested too deeply"});
    rows.push_back({"unknown element", with("<Window size=\"10,10\"><Gadget name=\"G\"><Label name=\"In\"/></Gadget><Label name=\"Out\"/></Window>"),
                    true, L"unknown element Gadget skipped"});
    rows.push_back({"absurd and negative numbers",
                    with("<Window size=\"1000000000,1000000000\"><VerticalLayout><Label name=\"L\" width=\"-5\" "
                         "height=\"1000000000\" padding=\"-1,-2,-3,-4\"/></VerticalLayout></Window>"),
                    true, L"attribute width=\"-5\" of Label ignored"});
    rows.push_back({"bad font size", with("<Window><Font id=\"1\" name=\"x\" size=\"-12\"/></Window>"), true,
                    L"font 1 has an unusable size"});

    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::DebugLines lines;
        auto package = Open(row.zip.Build());
        ASSERT_TRUE(package);
        SkinModel model;
        std::wstring error;
        bool loaded = toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error);
        EXPECT_EQ(loaded, row.loads) << std::string(error.begin(), error.end());
        if (loaded) {
            toolkit::ControlHost host(model, package);
            host.Layout(host.ScaledWindowSize());
            std::vector<std::uint32_t> pixels(100 * 100);
            host.Render(pixels.data(), 100, 100);
        } else {
            EXPECT_FALSE(error.empty());
        }
        EXPECT_TRUE(AnyLineContains(lines, row.line)) << "no debug line with the expected text";
    }
}

TEST(SkinLoading, AbsurdNumbersAreClampedAndUnknownElementsDropTheirChildren) {
    ZipBuilder zip;
    zip.Add("Layout/Layout.xml",
            "<Window size=\"1000000000,1000000000\"><Gadget><Label name=\"In\"/></Gadget>"
            "<VerticalLayout><Label name=\"L\" width=\"-5\" height=\"1000000000\" padding=\"-1,-2,-3,-4\"/>"
            "</VerticalLayout></Window>");
    auto package = Open(zip.Build());
    SkinModel model;
    ASSERT_TRUE(toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, nullptr));
    toolkit::ControlHost host(model, package);
    EXPECT_EQ(host.FindControl(L"In"), nullptr);
    EXPECT_EQ(host.ScaledWindowSize().cx, toolkit::kMaxSkinCoordinate);
    toolkit::Control* label = host.FindControl(L"L");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Layout().fixedWidth, 0);           // negative refused
    EXPECT_EQ(label->Layout().fixedHeight, toolkit::kMaxSkinCoordinate);
    EXPECT_EQ(label->Layout().padding.left, 0);         // negative padding refused
}

TEST(SkinLoading, DamagedArchivesFailClearly) {
    Bytes good = ShippedLayoutWithFixtureImages().Build();
    std::wstring error;
    EXPECT_FALSE(SkinPackage::FromMemory(nullptr, 0, &error));
    EXPECT_NE(error.find(L"empty"), std::wstring::npos);
    Bytes garbage(4096, 0x5A);
    EXPECT_FALSE(Open(garbage, &error));
    EXPECT_NE(error.find(L"not a readable ZIP"), std::wstring::npos);
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    EXPECT_FALSE(Open(truncated, &error));
    EXPECT_NE(error.find(L"not a readable ZIP"), std::wstring::npos);
}

TEST(SkinLoading, AnEntryThatInflatesBeyondTheCapIsRefusedWithoutHoldingIt) {
    // 64 MiB of zeros deflate to about 64 KiB: a small package that would inflate to twice
    // the cap.
    ZipBuilder zip;
    zip.Add("Layout/Layout.xml", Bytes(64u << 20, 0));
    zip.Add("Image/Bomb.png", Bytes(64u << 20, 0));
    Bytes bytes = zip.Build();
    ASSERT_LT(bytes.size(), 1u << 20);
    auto package = Open(bytes);
    ASSERT_TRUE(package);
    Bytes out;
    std::wstring error;
    EXPECT_FALSE(package->Read("Image/Bomb.png", out, &error));
    EXPECT_NE(error.find(L"Image/Bomb.png\" inflates to more than the limit"), std::wstring::npos);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(package->Read("Image/Bomb.png", out, &error, 1000));
    SkinModel model;
    EXPECT_FALSE(toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error));
    EXPECT_NE(error.find(L"inflates to more than the limit"), std::wstring::npos);
}

// The headers say 100 bytes; the deflated data inflates to 64 MiB. Only the cap on what is
// read stops it: the declared size passes the check made before reading.
TEST(SkinLoading, AnEntryThatUnderstatesItsInflatedSizeIsStoppedAtTheCap) {
    ZipBuilder zip;
    zip.Add("Layout/Layout.xml", std::string(kMinimalLayout));
    zip.Add("Image/Liar.png", Bytes(64u << 20, 0));
    Bytes bytes = WithDeclaredSize(zip.Build(), "Image/Liar.png", 100);
    auto package = Open(bytes);
    ASSERT_TRUE(package);
    Bytes out;
    std::wstring error;
    EXPECT_FALSE(package->Read("Image/Liar.png", out, &error));
    EXPECT_NE(error.find(L"\"Image/Liar.png\" inflates to more than the limit"), std::wstring::npos) << error;
    EXPECT_TRUE(out.empty());
    // A smaller cap stops it sooner, with the same words.
    EXPECT_FALSE(package->Read("Image/Liar.png", out, &error, 4096));
    EXPECT_NE(error.find(L"inflates to more than the limit"), std::wstring::npos) << error;
    // The other entry reads as it is.
    EXPECT_TRUE(package->Read("Layout/Layout.xml", out, &error)) << error;
}

TEST(SkinLoading, BadImagesDrawNothingAndSayWhich) {
    ZipBuilder zip = ShippedLayoutWithFixtureImages();
    zip.Add("Image/BkViewInit.png", "not a png at all");
    zip.Add("Image/BtnInstall.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"-864\" height=\"36\"></svg>");
    zip.Add("Image/BkPath.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000000\" height=\"32\"></svg>");
    auto package = Open(zip.Build());
    SkinModel model;
    ASSERT_TRUE(toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, nullptr));
    toolkit::ControlHost host(model, package);
    testsupport::DebugLines lines;
    std::vector<std::uint32_t> pixels(600 * 460);
    host.Layout(SIZE{600, 460});
    host.Render(pixels.data(), 600, 460);
    EXPECT_TRUE(AnyLineContains(lines, L"\"Image/BkViewInit.png\" does not decode"));
    EXPECT_TRUE(AnyLineContains(lines, L"\"Image/BtnInstall.svg\" has an empty, negative or absurd size"));
    EXPECT_TRUE(AnyLineContains(lines, L"\"Image/BkPath.svg\" has an empty, negative or absurd size"));
    EXPECT_TRUE(AnyLineContains(lines, L"\"Image/Corvana.png\"") == false);  // hidden label: never drawn
    EXPECT_EQ(pixels[10 * 600 + 10] >> 24, 0u);  // no background: transparent
}

// Damaged or hostile PNG files are refused with a reason, hold no pixels and never allocate
// what their header claims before the data could fill it.
TEST(SkinLoading, BadPngsAreRefusedWithoutHoldingTheirClaimedSize) {
    const Bytes good = SolidRgbaPng(64, 64, 0x336699FF);
    Bytes badDataCrc = good;
    badDataCrc[badDataCrc.size() - 12 - 1] ^= 0x01;  // the IDAT chunk's CRC, just before IEND
    Bytes badHeaderCrc = good;
    badHeaderCrc[29] ^= 0x80;
    Bytes flippedPixels = good;
    flippedPixels[41 + 4] ^= 0xFF;  // inside the compressed rows; the CRC no longer matches
    const struct {
        const char* name;
        Bytes bytes;
        const wchar_t* reason;
    } cases[] = {
        {"truncated in its pixel data", Bytes(good.begin(), good.begin() + 50), L"does not decode"},
        {"truncated after the header", Bytes(good.begin(), good.begin() + 33), L"does not decode"},
        {"signature only", Bytes(good.begin(), good.begin() + 8), L"does not decode"},
        {"wrong CRC of the pixel data", badDataCrc, L"does not decode"},
        {"wrong CRC of the header", badHeaderCrc, L"does not decode"},
        {"damaged pixel data", flippedPixels, L"does not decode"},
        {"claims 10^9 x 10^9 pixels", WithClaimedSize(good, 1000000000u, 1000000000u), L"has an empty or absurd size"},
        {"claims 16384 x 16384 pixels", WithClaimedSize(good, 16384, 16384), L"has an empty or absurd size"},
        {"claims 8192 x 8192 pixels in a few bytes", WithClaimedSize(good, 8192, 8192), L"is cut short"},
        {"claims 0 x 64 pixels", WithClaimedSize(good, 0, 64), L"has an empty or absurd size"},
        {"a PNG that is not a PNG", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, L"does not decode"},
    };
    const std::size_t peakBefore = PeakWorkingSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::PixelImage image;
        std::wstring error;
        EXPECT_FALSE(toolkit::DecodeBitmap(c.bytes.data(), c.bytes.size(), image, &error));
        EXPECT_NE(error.find(c.reason), std::wstring::npos) << std::string(error.begin(), error.end());
        EXPECT_EQ(image.bitmap, nullptr);
        EXPECT_TRUE(image.pixels.empty());
    }
    // 8192 x 8192 pixels would be 256 MB.
    EXPECT_LT(PeakWorkingSet() - peakBefore, std::size_t{64} << 20);
    // The undamaged file decodes, so each refusal above is the damage's doing.
    toolkit::PixelImage image;
    ASSERT_TRUE(toolkit::DecodeBitmap(good.data(), good.size(), image, nullptr));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.pixels[64 * 64 - 1], 0xFF336699u);
}

// PNG transparency, from an alpha channel or a palette's tRNS chunk, comes out as the
// premultiplied BGRA the toolkit draws with.
TEST(SkinLoading, PngTransparencyComesOutPremultiplied) {
    Bytes rgbaRow = {0, 255, 0, 0, 128, 0, 255, 0, 0, 10, 20, 30, 255, 200, 100, 50, 64};
    Bytes paletteRow = {0, 0, 1, 2};
    Bytes palette = {255, 255, 255, 40, 80, 160, 0, 0, 0};
    Bytes transparency = {0x80, 0x00};  // entries 0 and 1; entry 2 stays opaque
    const struct {
        const char* name;
        Bytes png;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // 255 * 128 / 255 = 128; 200 * 64 / 255 = 50.2, 100 * 64 / 255 = 25.1, 50 * 64 / 255 = 12.55
        {"RGBA", MakePng(4, 1, 8, 6, rgbaRow), {0x80800000u, 0x00000000u, 0xFF0A141Eu, 0x4032190Du}},
        {"palette with tRNS", MakePng(3, 1, 8, 3, paletteRow, {{"PLTE", palette}, {"tRNS", transparency}}),
         {0x80808080u, 0x00000000u, 0xFF000000u}},
        // Two rows; index 3 lies past the three-entry palette and comes out clear.
        {"palette, two rows", MakePng(2, 2, 8, 3, Bytes{0, 0, 1, 0, 2, 3}, {{"PLTE", palette}, {"tRNS", transparency}}),
         {0x80808080u, 0x00000000u, 0xFF000000u, 0x00000000u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::PixelImage image;
        std::wstring error;
        ASSERT_TRUE(toolkit::DecodeBitmap(c.png.data(), c.png.size(), image, &error))
            << std::string(error.begin(), error.end());
        EXPECT_EQ(image.pixels, c.expected);
        ASSERT_NE(image.bitmap, nullptr);
        Gdiplus::Color drawn;
        image.bitmap->GetPixel(0, 0, &drawn);  // through GDI+, as the toolkit draws: straight again
        EXPECT_EQ(drawn.GetA(), c.expected[0] >> 24);
    }
}

// Seeded mutations of the shipped package's bytes: every one loads or fails cleanly.
TEST(SkinLoading, MutatedPackagesNeverCrash) {
    Bytes good = ShippedLayoutWithFixtureImages().Build();
    std::mt19937 random(20261213);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 150; ++round) {
        Bytes bytes = good;
        int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        if (round % 5 == 0) bytes.resize(random() % bytes.size());
        std::wstring error;
        auto package = SkinPackage::FromMemory(bytes.data(), bytes.size(), &error);
        if (!package) { ++refused; continue; }
        SkinModel model;
        if (!toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error)) { ++refused; continue; }
        toolkit::ControlHost host(model, package);
        SIZE size{std::min<LONG>(host.ScaledWindowSize().cx, 800), std::min<LONG>(host.ScaledWindowSize().cy, 600)};
        host.Layout(size);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * size.cy);
        host.Render(pixels.data(), size.cx, size.cy);
        ++loaded;
    }
    EXPECT_EQ(loaded + refused, 150);
    EXPECT_GT(refused, 0);
}
