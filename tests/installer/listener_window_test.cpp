// The listener handle read from the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include "installer/listener_window.h"
#include "session/command_line.h"

namespace {

struct ListenerCase {
    const wchar_t* commandLine;
    ULONG_PTR handle;
};

const ListenerCase kListenerCases[] = {
    {L"x /InstallListenWnd 657930", 657930},
    {L"x", 0},                                // absent
    {L"x /InstallListenWnd 0x1F", 0},         // decimal parsing stops at the x
    {L"x /InstallListenWnd 12/34", 12},
    {L"x /InstallListenWnd 4294967295", 4294967295u},  // the whole 32-bit range
    {L"x /InstallListenWnd abc", 0},
    {L"x /InstallListenWnd \"77\"", 77},
};

TEST(ListenerWindow, ReadsTheHandleAsUnsignedDecimal) {
    for (const ListenerCase& c : kListenerCases) {
        session::CommandLineArgs args;
        args.Parse(c.commandLine);
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(installer::ListenerWindowFromArgs(args)), c.handle) << c.commandLine;
    }
}

}  // namespace
