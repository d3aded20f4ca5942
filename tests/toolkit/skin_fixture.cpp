// Building skin packages and images for the toolkit's tests.
#include "skin_fixture.h"

#include <shlwapi.h>
#include <zip.h>

#include <cstdio>
#include <sstream>

#include "platform/gdi_owners.h"
#include "test_paths.h"
#include "toolkit_test_paths.h"
#include "toolkit/gdiplus_include.h"

namespace toolkitfixture {

// Builds skin archives, solid-colour images and SVG strips in memory, and turns rendered pixels
// back into PNG files and comparable colours. A ZipBuilder gathers entries by path and Build()
// packs them; the fixture package is such a builder, filled with layout files from the source tree
// and images from MakeImage and MakeStripSvg. Image encoding goes through GDI+, which the test
// environment at the end starts before the first test, so nothing here may encode during static
// initialisation.
ZipBuilder& ZipBuilder::Add(const std::string& path, Bytes data) {
    // An entry already stored under this path is replaced, which is how a test swaps one fixture
    // image for a damaged one.
    entries_[path] = std::move(data);
    return *this;
}

ZipBuilder& ZipBuilder::Add(const std::string& path, const std::string& text) {
    return Add(path, Bytes(text.begin(), text.end()));
}

ZipBuilder& ZipBuilder::Remove(const std::string& path) {
    // Erasing a path that was never added does nothing.
    entries_.erase(path);
    return *this;
}

Bytes ZipBuilder::Build() const {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // ZIP_TRUNCATE starts an empty archive in the memory source instead of trying to parse the
    // empty buffer as a ZIP.
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // zip_close drops the archive's reference to its source; this extra one keeps the buffer alive
    // so the finished bytes can be read, and zip_source_free releases it below.
    zip_source_keep(target);
    for (const auto& [path, data] : entries_) {
        // The final 0 leaves the data owned by entries_: libzip reads it without a copy when the
        // archive is closed, so entries_ must stay unchanged until then.
        zip_source_t* s = zip_source_buffer(zip, data.data(), data.size(), 0);
        zip_int64_t index = zip_file_add(zip, path.c_str(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // Compression and writing happen here; before this call the target holds no archive.
    zip_close(zip);
    Bytes out;
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    out.resize(static_cast<std::size_t>(size));
    zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

namespace {

bool EncoderClsid(const wchar_t* mime, CLSID* clsid) {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    // GDI+ puts the codec records and the strings they point to in one block, so the buffer takes
    // the byte count it reports, not count times the record size. The CLSID is copied out because
    // the block dies on return.
    std::vector<std::uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, mime) == 0) { *clsid = codecs[i].Clsid; return true; }
    return false;
}

Bytes Encode(Gdiplus::Bitmap& bmp, bool jpeg) {
    CLSID clsid;
    if (!EncoderClsid(jpeg ? L"image/jpeg" : L"image/png", &clsid)) return {};
    IStream* stream = SHCreateMemStream(nullptr, 0);
    bmp.Save(stream, &clsid, nullptr);
    STATSTG st{};
    stream->Stat(&st, STATFLAG_NONAME);
    Bytes out(static_cast<std::size_t>(st.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    // Saving leaves the stream position at the end, so without the rewind the read would return no
    // bytes.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
    stream->Release();
    return out;
}

}  // namespace

// Declared ahead because the cached accessor below uses it before its definition.
ZipBuilder MakeShippedLayoutWithFixtureImages();

Bytes MakeImage(int w, int h, const std::function<std::uint32_t(int, int)>& colour, bool jpeg) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = colour(x, y);
    // The bitmap wraps the pixel vector without copying it, so the vector has to outlive the
    // encoding. Rows are w * 4 bytes with no padding, and alpha is straight, not premultiplied.
    Gdiplus::Bitmap bmp(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
    return Encode(bmp, jpeg);
}

std::string MakeStripSvg(int w, int h, const std::vector<std::string>& colours) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w
        << " " << h << "\">";
    // Six colours over a width of 84 give cells of 14, so the fourth strip starts at x = 42.
    double cell = static_cast<double>(w) / static_cast<double>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        svg << "<rect x=\"" << cell * static_cast<double>(i) << "\" y=\"0\" width=\"" << cell << "\" height=\"" << h
            << "\" fill=\"" << colours[i] << "\"/>";
    svg << "</svg>";
    return svg.str();
}

Bytes ReadFileBytes(const std::wstring& path) {
    Bytes out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    out.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!out.empty()) ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &read, nullptr);
    // Trims to what was really read; a failed read leaves an empty result.
    out.resize(read);
    CloseHandle(f);
    return out;
}

Bytes ReadSourceFile(const std::string& relativePath) {
    std::wstring path = std::wstring(TEST_SOURCE_DIR) + L"\\";
    // Characters are widened one by one, so the relative path has to be ASCII.
    for (char c : relativePath) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return ReadFileBytes(path);
}

std::string ReadSourceText(const std::string& relativePath) {
    Bytes b = ReadSourceFile(relativePath);
    return std::string(b.begin(), b.end());
}

ZipBuilder ShippedLayoutWithFixtureImages() {
    // Made once per test program: encoding the backgrounds and their variants takes a while.
    static const ZipBuilder made = MakeShippedLayoutWithFixtureImages();
    // Returns a copy, so a test can add or remove entries without changing the package other tests
    // get.
    return made;
}

ZipBuilder MakeShippedLayoutWithFixtureImages() {
    ZipBuilder zip;
    zip.Add("font.xml", ReadSourceFile("resources/skin/font.xml"));
    zip.Add("Layout/Layout.xml", ReadSourceFile("resources/skin/Layout/Layout.xml"));
    // Backgrounds: the unscaled file and each @S variant in a colour of its own.
    const std::pair<const char*, std::uint32_t> backgrounds[] = {
        {"BkViewInit", 0xFF102030}, {"InstallBk0", 0xFF203040}, {"InstallBk1", 0xFF203041},
        {"InstallBk2", 0xFF203042}, {"BkViewComplete", 0xFF304050}};
    const int scales[] = {125, 150, 175, 200};
    for (const auto& [name, colour] : backgrounds) {
        // A lambda cannot capture a structured binding before C++20, hence the plain local.
        std::uint32_t c = colour;
        zip.Add(std::string("Image/") + name + ".png", MakeImage(600, 460, [c](int, int) { return c; }));
        for (int s : scales) {
            // At 125 the blue byte becomes 25, so 0xFF102030 turns into 0xFF102019. The three
            // InstallBk colours differ only in blue, so at one scale their variants look the same.
            std::uint32_t variant = (c & 0xFFFFFF00u) | static_cast<std::uint32_t>(s / 5);  // blue = S/5
            zip.Add(std::string("Image/") + name + "@" + std::to_string(s) + ".png",
                    MakeImage(600 * s / 100, 460 * s / 100, [variant](int, int) { return variant; }));
        }
    }
    // Four cells of 216 pixels: normal, hot, pushed and disabled, as the render tests probe them.
    zip.Add("Image/BtnInstall.svg", MakeStripSvg(864, 36, {"#10c080", "#20d090", "#008060", "#a0a0a0"}));
    zip.Add("Image/BtnSelectPath.svg", MakeStripSvg(152, 34, {"#405060", "#506070", "#304050", "#707070"}));
    zip.Add("Image/BkPath.svg", MakeStripSvg(1000, 32, {"#e0e0e0", "#c0f0d8"}));
    zip.Add("Image/CheckLicence.svg",
            MakeStripSvg(84, 14, {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff"}));
    zip.Add("Image/BtnMin.svg", MakeStripSvg(24, 24, {"#606060"}));
    zip.Add("Image/BtnClose.svg", MakeStripSvg(24, 24, {"#c04040"}));
    zip.Add("Image/ProgressBk.svg", MakeStripSvg(460, 16, {"#dddddd"}));
    zip.Add("Image/ProgressFore.svg", MakeStripSvg(262, 16, {"#1fc880"}));
    zip.Add("Image/Icon.svg", MakeStripSvg(16, 16, {"#1fc880"}));
    zip.Add("Image/QuickMark.jpg", MakeImage(430, 430, [](int, int) { return 0xFF000000u; }, true));
    return zip;
}

Bytes ShippedPackageAsBuilt() { return ReadFileBytes(TOOLKIT_SHIPPED_SKIN_ZIP); }

std::wstring SavePng(const std::vector<std::uint32_t>& pixels, SIZE size, const std::wstring& name) {
    std::wstring folder = std::wstring(TEST_BINARY_DIR) + L"\\test-output";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\toolkit";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring path = folder + L"\\" + name + L".png";
    // GDI+ wants a writable pointer, while the caller's pixels are const.
    std::vector<std::uint32_t> copy = pixels;
    Gdiplus::Bitmap bmp(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(copy.data()));
    CLSID clsid;
    if (EncoderClsid(L"image/png", &clsid)) bmp.Save(path.c_str(), &clsid, nullptr);
    return path;
}

std::vector<std::uint32_t> CaptureScreen(const RECT& rc) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    platform::WindowDC screen(nullptr);
    platform::UniqueDC memory(CreateCompatibleDC(screen.get()));
    platform::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), w, h));
    {
        platform::SelectedObject into(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, w, h, screen.get(), rc.left, rc.top, SRCCOPY);
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(h), pixels.data(), &bi, DIB_RGB_COLORS);
    for (auto& p : pixels) p |= 0xFF000000u;
    return pixels;
}

std::uint32_t Unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    // Adding a / 2 rounds to nearest: 0x80800000 gives (128 * 255 + 64) / 128 = 255, so
    // 0x80FF0000. The cap stops a channel larger than its alpha from spilling into the
    // neighbouring bits.
    auto ch = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

std::string Hex(std::uint32_t colour) {
    char buf[16];
    // Zero padding keeps all eight digits, so a clear pixel still shows its alpha.
    std::snprintf(buf, sizeof buf, "%08X", colour);
    return buf;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        // The casts to int let the difference go negative. Alpha is compared too, and a difference
        // equal to the tolerance still passes.
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

}  // namespace toolkitfixture

// GDI+ (and COM, for the accessibility tests) for every toolkit test program, as the
// installer starts them at start-up.
#include <gtest/gtest.h>
#include <objbase.h>

namespace {

class ToolkitEnvironment : public testing::Environment {
public:
    void SetUp() override {
        CoInitialize(nullptr);
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    void TearDown() override {
        // GDI+ objects must be gone by now; the cached fixture package may live on because it
        // holds only encoded bytes.
        Gdiplus::GdiplusShutdown(token_);
        CoUninitialize();
    }

private:
    ULONG_PTR token_ = 0;
};

// Registering from a namespace-scope initialiser puts the environment in place before the tests
// run, with no main of its own. GoogleTest takes ownership and deletes it.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
