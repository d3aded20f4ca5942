// The shipped layout at the five scales: the rectangles of the named controls against a
// table worked out by hand from the layout rules (every value scaled and rounded on its own,
// fixed sizes first, the rest shared, centring in what is left).
#include <gtest/gtest.h>

#include "skin_fixture.h"
#include "toolkit/control_host.h"
#include "toolkit/label.h"

using namespace toolkitfixture;

namespace {

// The place a control must have at one scale, in pixels, as left, top, right and bottom.
struct Expected {
    int scale;
    const wchar_t* name;
    RECT rect;
};

const Expected kTable[] = {
    {100, L"TabMain", {0, 0, 600, 460}},
    {100, L"BtnInstall", {192, 240, 408, 278}},
    {100, L"EditInstallPath", {50, 341, 550, 375}},
    {100, L"BtnSelectPath", {512, 341, 550, 375}},
    {100, L"ShouldStartWithWindowsChk", {52, 393, 232, 409}},
    {100, L"StartMenuShortcutChk", {332, 393, 512, 409}},
    {100, L"ProgressInstall", {55, 322, 545, 338}},
    {100, L"LabelInstallValue", {245, 354, 355, 373}},
    {100, L"CompleteViewlabel", {43, 10, 600, 34}},
    {100, L"BtnStart", {192, 387, 408, 425}},
    {100, L"HorizCaptionBtn", {0, 10, 600, 34}},
    {100, L"minbtn", {540, 10, 564, 34}},
    {100, L"BtnClose", {566, 10, 590, 34}},
    {125, L"TabMain", {0, 0, 750, 575}},
    {125, L"BtnInstall", {240, 300, 510, 348}},
    {125, L"EditInstallPath", {62, 427, 687, 470}},
    {125, L"BtnSelectPath", {639, 427, 687, 470}},
    {125, L"ShouldStartWithWindowsChk", {65, 493, 290, 513}},
    {125, L"StartMenuShortcutChk", {415, 493, 640, 513}},
    {125, L"ProgressInstall", {68, 403, 681, 423}},
    {125, L"LabelInstallValue", {306, 443, 444, 467}},
    {125, L"CompleteViewlabel", {54, 13, 750, 43}},
    {125, L"BtnStart", {240, 483, 510, 531}},
    {125, L"HorizCaptionBtn", {0, 13, 750, 43}},
    {125, L"minbtn", {674, 13, 704, 43}},
    {125, L"BtnClose", {707, 13, 737, 43}},
    {150, L"TabMain", {0, 0, 900, 690}},
    {150, L"BtnInstall", {288, 361, 612, 418}},
    {150, L"EditInstallPath", {75, 513, 825, 564}},
    {150, L"BtnSelectPath", {768, 513, 825, 564}},
    {150, L"ShouldStartWithWindowsChk", {78, 591, 348, 615}},
    {150, L"StartMenuShortcutChk", {498, 591, 768, 615}},
    {150, L"ProgressInstall", {82, 483, 817, 507}},
    {150, L"LabelInstallValue", {367, 531, 532, 560}},
    {150, L"CompleteViewlabel", {65, 15, 900, 51}},
    {150, L"BtnStart", {288, 580, 612, 637}},
    {150, L"HorizCaptionBtn", {0, 15, 900, 51}},
    {150, L"minbtn", {810, 15, 846, 51}},
    {150, L"BtnClose", {849, 15, 885, 51}},
    {175, L"TabMain", {0, 0, 1050, 805}},
    {175, L"BtnInstall", {336, 421, 714, 488}},
    {175, L"EditInstallPath", {87, 599, 962, 659}},
    {175, L"BtnSelectPath", {895, 599, 962, 659}},
    {175, L"ShouldStartWithWindowsChk", {91, 691, 406, 719}},
    {175, L"StartMenuShortcutChk", {581, 691, 896, 719}},
    {175, L"ProgressInstall", {96, 564, 954, 592}},
    {175, L"LabelInstallValue", {428, 620, 621, 653}},
    {175, L"CompleteViewlabel", {75, 18, 1050, 60}},
    {175, L"BtnStart", {336, 677, 714, 744}},
    {175, L"HorizCaptionBtn", {0, 18, 1050, 60}},
    {175, L"minbtn", {944, 18, 986, 60}},
    {175, L"BtnClose", {990, 18, 1032, 60}},
    {200, L"TabMain", {0, 0, 1200, 920}},
    {200, L"BtnInstall", {384, 480, 816, 556}},
    {200, L"EditInstallPath", {100, 682, 1100, 750}},
    {200, L"BtnSelectPath", {1024, 682, 1100, 750}},
    {200, L"ShouldStartWithWindowsChk", {104, 786, 464, 818}},
    {200, L"StartMenuShortcutChk", {664, 786, 1024, 818}},
    {200, L"ProgressInstall", {110, 644, 1090, 676}},
    {200, L"LabelInstallValue", {490, 708, 710, 746}},
    {200, L"CompleteViewlabel", {86, 20, 1200, 68}},
    {200, L"BtnStart", {384, 774, 816, 850}},
    {200, L"HorizCaptionBtn", {0, 20, 1200, 68}},
    {200, L"minbtn", {1080, 20, 1128, 68}},
    {200, L"BtnClose", {1132, 20, 1180, 68}},
};

// The licence row's top and bottom at each scale.
const std::pair<int, std::pair<int, int>> kLicenceRow[] = {
    {100, {295, 311}}, {125, {369, 389}}, {150, {444, 468}}, {175, {518, 546}}, {200, {590, 622}}};

// Builds a fresh host for each call, so a page, DPI or visibility set by one test does not reach
// the next. It comes back already laid out.
std::unique_ptr<toolkit::ControlHost> ShippedHost(int scale) {
    // Static, so the package is built once and its bytes stay in memory for all later hosts.
    static const Bytes zip = ShippedLayoutWithFixtureImages().Build();
    std::wstring error;
    auto package = toolkit::SkinPackage::FromMemory(zip.data(), zip.size(), &error);
    toolkit::SkinModel model;
    EXPECT_TRUE(toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error));
    auto host = std::make_unique<toolkit::ControlHost>(model, package);
    // Percent to DPI: 125 gives 120 and 175 gives 168. All five scales divide without a remainder.
    host->SetDpi(scale * 96 / 100);
    host->Layout(host->ScaledWindowSize());
    return host;
}

// RECT has no comparison operator; as text, two of them can be compared, and a failure prints the
// numbers.
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

TEST(ShippedLayout, RectanglesAtFiveScales) {
    for (int scale : {100, 125, 150, 175, 200}) {
        auto host = ShippedHost(scale);
        // Gives null if the control is missing or is not a TabLayout, and the ASSERT then stops
        // the test.
        auto* tab = dynamic_cast<toolkit::TabLayout*>(host->FindControl(L"TabMain"));
        ASSERT_NE(tab, nullptr);
        // A page's controls are compared only while that page is shown, so each page is selected
        // in turn.
        for (int page = 0; page < 3; ++page) {
            tab->SelectItem(page, false);
            // Pos() holds the result of the last layout, so the newly selected page must be laid
            // out before its controls are compared.
            host->Layout(host->ScaledWindowSize());
            for (const Expected& e : kTable) {
                if (e.scale != scale) continue;
                toolkit::Control* c = host->FindControl(e.name);
                ASSERT_NE(c, nullptr);
                if (!c->IsShown()) continue;  // laid out with its page
                // Narrows character by character, which is enough because the names in the table
                // are plain ASCII.
                std::string name(e.name, e.name + wcslen(e.name));
                EXPECT_EQ(Text(c->Pos()), Text(e.rect)) << name << " at " << scale << " %";
            }
        }
    }
}

TEST(ShippedLayout, LicenceRowIsCentredByItsSpacersAndTheLinkFollowsItsText) {
    for (const auto& [scale, row] : kLicenceRow) {
        auto host = ShippedHost(scale);
        RECT check = host->FindControl(L"CheckLicence")->Pos();
        RECT link = host->FindControl(L"BtnLicenceLink")->Pos();
        SCOPED_TRACE(scale);
        EXPECT_EQ(check.top, row.first);
        EXPECT_EQ(check.bottom, row.second);
        EXPECT_EQ(check.right - check.left, toolkit::ScaleValue(100, scale));
        EXPECT_EQ(link.left, check.right);  // the link follows the option directly
        // Measured by the same host, so the expected width follows whatever font the machine
        // supplies.
        SIZE text = host->MeasureText(L"《安装许可协议》", 0);
        EXPECT_EQ(link.right - link.left, text.cx);  // autocalcwidth: as wide as its text
        // Keeps the comparison above from passing on a width of zero or close to it.
        EXPECT_GT(text.cx, toolkit::ScaleValue(60, scale));
        int leftSpace = check.left, rightSpace = toolkit::ScaleValue(600, scale) - link.right;
        // An odd remainder cannot be halved: 201 free pixels give 100 and 101.
        EXPECT_LE(std::abs(leftSpace - rightSpace), 1) << "the pair is centred";
    }
}

TEST(ShippedLayout, FloatingFolderButtonTakesNoSpaceInItsRow) {
    auto host = ShippedHost(100);
    RECT edit = host->FindControl(L"EditInstallPath")->Pos();
    RECT button = host->FindControl(L"BtnSelectPath")->Pos();
    RECT row = host->FindControl(L"EditInstallPath")->Parent()->Pos();
    EXPECT_EQ(Text(edit), Text(row));  // the box alone fills the 500-pixel row
    // Both end at 550. The button starts at 512, so it covers the last 38 pixels of the box; if it
    // took up room in the row, the box would have to be narrower.
    EXPECT_EQ(button.right, row.right);
    EXPECT_TRUE(button.left > edit.left && button.right == edit.right);  // over the box's right end
}

TEST(ShippedLayout, DpiChangeRelaysOutAndHiddenControlsKeepTheirSpaceOut) {
    auto host = ShippedHost(100);
    // 192 DPI is 200 %, so the expected text is BtnInstall's 200 % row in the table. The new DPI
    // shows in Pos() only after the next Layout.
    host->SetDpi(192);
    host->Layout(host->ScaledWindowSize());
    EXPECT_EQ(Text(host->FindControl(L"BtnInstall")->Pos()), "384,480,816,556");
    // Going back must give the first numbers again exactly, which holds only if scaling starts
    // from the unscaled values and not from the last result.
    host->SetDpi(96);
    host->Layout(host->ScaledWindowSize());
    EXPECT_EQ(Text(host->FindControl(L"BtnInstall")->Pos()), "192,240,408,278");
    // Hiding the first option closes up the row (hidden controls take no space).
    host->FindControl(L"ShouldStartWithWindowsChk")->SetVisible(false);
    host->Layout(host->ScaledWindowSize());
    // The second option moves from 332 to 100, by 232 pixels: the 52 in front of the first option
    // and its width of 180 are gone, and the 100 between the two remain.
    EXPECT_EQ(host->FindControl(L"StartMenuShortcutChk")->Pos().left, 100);
}
