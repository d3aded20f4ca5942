// How this run may meet its user and the network, decided once at start-up from the
// command line and the environment, before any script runs.
//   unattended: nobody watches; no message box is shown, each gets a defined answer that
//               is written to the log.
//   passive:    the window shows the install but asks nothing; no message box is shown,
//               each gets its default answer, written to the log, as when unattended.
//   no network: the installer opens no connection (statistics library, HTTP posts).
#pragma once

#include <windows.h>

namespace platform {

void SetUnattended(bool unattended);
bool IsUnattended();
void SetPassive(bool passive);
bool IsPassive();
void SetNoNetwork(bool noNetwork);
bool IsNoNetwork();

// The button a box of this MessageBox style answers with Enter: its default button
// (MB_DEFBUTTON1..4), or the first one when the style names a button it does not have.
int DefaultAnswer(UINT type);

// The window every box of AskUser belongs to (null: none), set while a program's window is
// open so that a box of the scripts is modal to it, from whichever thread it is shown.
void SetBoxOwner(HWND owner);
HWND BoxOwner();

// MessageBoxW owned by BoxOwner(). In an unattended or passive run nothing is shown: the
// text is logged with the answer, which is unattendedAnswer when given and the box's
// default button otherwise.
int AskUser(const wchar_t* text, const wchar_t* caption, UINT type, int unattendedAnswer = 0);

}  // namespace platform
