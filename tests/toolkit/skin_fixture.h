// Skin packages for the toolkit's tests: ZIP archives built in memory, images made to order
// (solid colours per cell, so a probe pixel says which cell or variant was drawn), the
// shipped layout files read from the source tree, screen captures, and PNG output of
// rendered frames.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace toolkitfixture {

using Bytes = std::vector<std::uint8_t>;

// Entries by path; Build() deflates them into one archive.
class ZipBuilder {
public:
    ZipBuilder& Add(const std::string& path, Bytes data);
    ZipBuilder& Add(const std::string& path, const std::string& text);
    ZipBuilder& Remove(const std::string& path);
    bool Has(const std::string& path) const { return entries_.count(path) != 0; }
    Bytes Build() const;

private:
    std::map<std::string, Bytes> entries_;
};

// A PNG (or JPEG when jpeg is true) w x h whose pixel colour (ARGB) comes from colour(x, y).
Bytes MakeImage(int w, int h, const std::function<std::uint32_t(int, int)>& colour, bool jpeg = false);
// An SVG w x h of `cells` equal vertical strips, strip i filled with colours[i] ("#rrggbb").
std::string MakeStripSvg(int w, int h, const std::vector<std::string>& colours);

// A whole file; empty when it cannot be read.
Bytes ReadFileBytes(const std::wstring& path);
// A file of the source tree, e.g. "resources/skin/Layout/Layout.xml".
Bytes ReadSourceFile(const std::string& relativePath);
std::string ReadSourceText(const std::string& relativePath);

// The shipped layout and fonts with fixture images of the listed names, sizes and cells.
// Colours of the fixture: see skin_fixture.cpp (kColour*).
ZipBuilder ShippedLayoutWithFixtureImages();
// The shipped skin package exactly as the build makes it (resources/skin with the pictures
// rendered from their sources), as the installer carries it.
Bytes ShippedPackageAsBuilt();

// Writes premultiplied BGRA pixels as a PNG under the build tree's test output folder;
// returns the path written.
std::wstring SavePng(const std::vector<std::uint32_t>& pixels, SIZE size, const std::wstring& name);
// What the screen shows inside rc (screen pixels), top-down, as opaque 0xFFRRGGBB.
std::vector<std::uint32_t> CaptureScreen(const RECT& rc);

// Straight ARGB of a premultiplied pixel (alpha 0 gives 0).
std::uint32_t Unpremultiply(std::uint32_t pixel);
// "AARRGGBB", for messages.
std::string Hex(std::uint32_t colour);
// Whether two ARGB colours are within tolerance on every channel.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 8);

}  // namespace toolkitfixture
