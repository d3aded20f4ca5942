// The run's policy (unattended, passive, no network) and the answers a message box gets under it.
#include "platform/run_policy.h"

#include <atomic>
#include <string>

#include "platform/kt_base_log.h"
#include "platform/text.h"

namespace platform {
namespace {

std::atomic<bool> g_unattended{false};
std::atomic<bool> g_passive{false};
std::atomic<bool> g_noNetwork{false};
std::atomic<HWND> g_boxOwner{nullptr};

// Serves the log line only; an answer outside the list prints as "?" and is still returned
// unchanged.
const char* ButtonName(int answer) {
    switch (answer) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        case IDTRYAGAIN: return "Try Again";
        case IDCONTINUE: return "Continue";
        default: return "?";
    }
}

}  // namespace

void SetUnattended(bool unattended) { g_unattended = unattended; }
bool IsUnattended() { return g_unattended; }
void SetPassive(bool passive) { g_passive = passive; }
bool IsPassive() { return g_passive; }
void SetNoNetwork(bool noNetwork) { g_noNetwork = noNetwork; }
bool IsNoNetwork() { return g_noNetwork; }
void SetBoxOwner(HWND owner) { g_boxOwner = owner; }
HWND BoxOwner() { return g_boxOwner; }

int DefaultAnswer(UINT type) {
    static const int kOk[] = {IDOK};
    static const int kOkCancel[] = {IDOK, IDCANCEL};
    static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
    static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
    static const int kYesNo[] = {IDYES, IDNO};
    static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
    static const int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    struct Buttons {
        const int* ids;
        size_t count;
    };
    // Indexed by the style's button type, so the order must follow the MB_ values from MB_OK (0)
    // to MB_CANCELTRYCONTINUE (6).
    static const Buttons kByType[] = {
        {kOk, 1}, {kOkCancel, 2}, {kAbortRetryIgnore, 3}, {kYesNoCancel, 3},
        {kYesNo, 2}, {kRetryCancel, 2}, {kCancelTryContinue, 3},
    };
    UINT buttonsType = type & MB_TYPEMASK;
    const Buttons& buttons = buttonsType < sizeof kByType / sizeof kByType[0] ? kByType[buttonsType] : kByType[0];
    // MB_DEFBUTTON2 is 0x100 and becomes index 1, so MB_YESNO with it answers IDNO. MB_DEFBUTTON3
    // gives index 2, which a two-button box lacks, so IDYES is returned.
    size_t index = (type & MB_DEFMASK) >> 8;
    return buttons.ids[index < buttons.count ? index : 0];
}

int AskUser(const wchar_t* text, const wchar_t* caption, UINT type, int unattendedAnswer) {
    if (!IsUnattended() && !IsPassive()) return MessageBoxW(BoxOwner(), text, caption, type);
    int answer = unattendedAnswer ? unattendedAnswer : DefaultAnswer(type);
    KT_LOG("{} run: message box \"{}\" not shown, answered {} ({}): {}", IsUnattended() ? "unattended" : "passive",
           WideToAnsi(caption), ButtonName(answer), answer, WideToAnsi(text));
    return answer;
}

}  // namespace platform
