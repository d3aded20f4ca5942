// Splitting the installer's command line into keys and values.
#include "session/command_line.h"

namespace session {
namespace {

// Spaces and the control characters 0x00-0x1D are cut from both ends of a value.
bool IsTrimmed(wchar_t c) { return c == L' ' || c <= 0x1D; }

std::wstring TrimmedValue(const std::wstring& raw) {
    size_t first = 0, last = raw.size();
    while (first < last && IsTrimmed(raw[first])) ++first;
    while (last > first && IsTrimmed(raw[last - 1])) --last;
    std::wstring value = raw.substr(first, last - first);
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

void CommandLineArgs::Parse(const wchar_t* commandLine) {
    std::wstring text = commandLine ? commandLine : L"";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'/', start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) {
            std::wstring token = text.substr(start, end - start);
            size_t space = token.find(L' ');
            if (space == std::wstring::npos)
                args_[token] = L"";
            else
                args_[token.substr(0, space)] = TrimmedValue(token.substr(space));
        }
        start = end + 1;
    }
}

bool CommandLineArgs::Get(const std::wstring& key, std::wstring& value) const {
    auto found = args_.find(key);
    value = found != args_.end() ? found->second : L"";
    return found != args_.end();
}

}  // namespace session
