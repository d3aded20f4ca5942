// Refuses payload file names that extraction would refuse, before the build lists them for
// the uninstall (which deletes each listed name inside the install folder): the rule is
// extraction's own, payload::IsEntryNameContained, compiled for the build machine.
//
//   entrynames LIST     LIST: one payload path a line, UTF-8, relative to the payload folder
//
// Prints each refused name and exits 1 when there is one; 2 when LIST cannot be read or a
// line is not UTF-8.
#include <fstream>
#include <iostream>
#include <string>

#include "payload/entry_name.h"

namespace {

// UTF-8 to the wide form extraction sees (UTF-32 here, UTF-16 on Windows; the rule looks at
// ASCII letters, separators, colons, dots, spaces and the superscript digits only, which
// both forms hold alike). False for bytes that are not UTF-8.
bool Widen(const std::string& text, std::wstring& wide) {
    wide.clear();
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            code = (code << 6) | (next & 0x3F);
        }
        wide.push_back(static_cast<wchar_t>(code));
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: entrynames LIST\n";
        return 2;
    }
    std::ifstream list(argv[1], std::ios::binary);
    if (!list) {
        std::cerr << "entrynames: cannot read " << argv[1] << "\n";
        return 2;
    }
    int refused = 0;
    std::string line;
    std::wstring wide;
    while (std::getline(list, line)) {
        if (line.empty()) continue;
        if (!Widen(line, wide) || wide.find(L'\0') != std::wstring::npos) {
            std::cerr << "entrynames: not UTF-8: " << line << "\n";
            return 2;
        }
        if (!payload::IsEntryNameContained(wide.c_str())) {
            std::cout << line << "\n";
            ++refused;
        }
    }
    return refused ? 1 : 0;
}
