// The accessibility adapter: one IAccessible class that serves any control from the plain
// AccessibleData it describes itself with. Objects refer to controls by id through the
// window's shared tree state, so a control (or window) that is gone answers E_FAIL to a
// screen reader that still holds its object, never a dangling pointer.
//
// Child ids: a positive id is the n-th child of the object asked (as AccessibleChildren
// enumerates); a negative id is a control's own id, as WinEvents name them.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <memory>

namespace toolkit {

class Control;
class ControlHost;

struct AccessibleTree {
    ControlHost* host = nullptr;  // null once the window is gone
    HWND hwnd = nullptr;
};

// A new object (reference count 1) for the control of this id; id 0 is the window's client.
IAccessible* CreateAccessibleObject(std::shared_ptr<AccessibleTree> tree, int id);

// The private message that carries a default action to the window (wParam: the control's
// accessible id). accDoDefaultAction only posts it, as standard controls answer at once and
// act afterwards: a screen reader is never held by what the action opens (a message box).
UINT DefaultActionMessage();

}  // namespace toolkit
