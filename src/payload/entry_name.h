// Which archive entry names stay inside the folder they are unpacked into.
#pragma once

namespace payload {

// False for a name that could reach outside the target folder once joined to it: a rooted
// name ("/x", "\x", "\\server\x"), any colon (a drive "C:" or an alternate data stream
// "a:stream"), a component made only of dots and spaces ("..", ". .", "..."), which Win32
// path handling turns into a step up, or a component that names a device (CON, NUL, COM1,
// LPT1, ..., with or without an extension), which Win32 opens as the device wherever it
// stands. Both '/' and '\' count as separators, since Win32 treats them alike once the name
// is part of a path.
bool IsEntryNameContained(const wchar_t* name);

}  // namespace payload
