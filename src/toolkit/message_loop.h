// The message loop of a toolkit window's thread, and the end of it. A window's accessible
// objects are served to other processes from this thread: a screen reader (or a test) may
// still be releasing them when the window closes, and those calls arrive as messages.
// Windows' CoUninitialize serves such calls while it waits for them; Wine's waits without
// serving them, and an installer and an uninstaller were both seen to stay inside it after
// their windows had closed.
#pragma once

namespace toolkit {

// Dispatches messages until WM_QUIT.
void RunMessageLoop();

// After RunMessageLoop: serves what still comes in until nothing has come for a quarter of
// a second (three seconds at the most), so COM can end with no call waiting on this thread.
void ServeLateCalls();

}  // namespace toolkit
