// What the uninstaller the user started vouches for when it hands the uninstall to its
// private copy: the SHA-256 of the copy's program and of its two scripts, passed on the
// copy's command line ("/Vouched <program>.<settings>.<script>", each 64 hex digits). The
// copy runs only bytes that match: each script is hashed as it is loaded, from the very
// buffer the engine then runs.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace uninstall {

using Sha256 = std::array<unsigned char, 32>;

struct VouchedFiles {
    Sha256 program{};   // Uninstall.exe
    Sha256 settings{};  // Uninst.dar0
    Sha256 script{};    // Uninst.dar1
};

// The SHA-256 of bytes, through the system's CNG (bcrypt); false when CNG fails.
bool HashSha256(std::string_view bytes, Sha256& digest);

// Whether bytes hash to digest (false when they cannot be hashed).
bool HashMatches(std::string_view bytes, const Sha256& digest);

// The value of "/Vouched", and back; false for anything but three digests in that form.
std::wstring FormatVouched(const VouchedFiles& vouched);
bool ParseVouched(const std::wstring& text, VouchedFiles& vouched);

// Every byte of the file at path (at most 64 MiB), read through one handle that lets nobody
// write the file meanwhile; false when it cannot be opened or read whole.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

}  // namespace uninstall
