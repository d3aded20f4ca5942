// The uninstaller's window up to the start of the uninstall and after it: initialisation,
// the confirmation view, the reasons, the completion view's button, and closing.
#include "uninstaller/dlg_uninstall.h"

#include <cwctype>

#include "platform/debug_output.h"
#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "platform/exit_codes.h"
#include "session/put_back_line.h"
#include "session/script_state.h"

namespace uninstall {
namespace {

constexpr WORD kWindowIconId = 128;
constexpr wchar_t kReasonUserData[] = L"UninstallReason";
constexpr wchar_t kReasonSeparator[] = L"；";

using session::Engine;
constexpr wchar_t kProgressLabelFormat[] = L"卸载中...  (%d％)";

std::wstring Trimmed(const std::wstring& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

void PublishFeedback(const UninstallFeedback& feedback) {
    std::wstring reasons;
    for (const std::wstring& reason : feedback.reasons) reasons += (reasons.empty() ? L"" : kReasonSeparator) + reason;
    Engine().SetGlobalString("global_uninstall_reasons", reasons);
    Engine().SetGlobalString("global_uninstall_suggestion", feedback.text);
}

CDlgUninstall::CDlgUninstall(bool startPrompt, bool putBack)
    : StagedPage(kUninstallDoneMessage), startPrompt_(startPrompt), putBack_(putBack) {}

CDlgUninstall::~CDlgUninstall() = default;

void CDlgUninstall::InitWindow() {
    SetIconsFromResource(kWindowIconId);
    LookUpControls();
    ShowProductName();
    ShowPutBackLine();
    SetAllWindowsDpi(MonitorDpiSnapped());
    CenterWindow();
    if (startPrompt_) {
        if (tab_ && confirmView_) tab_->SelectItem(confirmView_, false);
        if (uninstallButton_) uninstallButton_->SetFocus();
    } else {
        // The user asked for the uninstall by starting it: the reasons come afterwards.
        AskReasonsWhenDone();
        PostMessageW(GetHWND(), kStartAtOnceMessage, 0, 0);
    }
}

// The skin's line under the views (hidden until now, an alert for screen readers) with its text.
void CDlgUninstall::ShowPutBackLine() {
    if (!putBack_) return;
    toolkit::Control* line = FindControl(L"LabelPutBack");
    if (!line) return;
    line->SetText(session::kPutBackLine);
    line->SetVisible(true);
}

// The completion view with the reasons in place of its large mark, and a small mark before
// its headline instead.
void CDlgUninstall::AskReasonsWhenDone() {
    if (!doneView_ || !doneReasons_) return;
    doneReasons_->SetVisible(true);
    if (toolkit::Control* mark = FindSubControl(doneView_, L"VertDoneMark")) mark->SetVisible(false);
    if (toolkit::Control* mark = FindSubControl(doneView_, L"LabelDoneMark")) mark->SetVisible(true);
    if (toolkit::Control* headline = FindSubControl(doneView_, L"LabelDone")) headline->SetPadding(RECT{8, 0, 0, 0});
}

void CDlgUninstall::LookUpControls() {
    tab_ = FindControlAs<toolkit::TabLayout>(L"TabUninstall");
    confirmView_ = FindControlAs<toolkit::Container>(L"VertConfirmView");
    progressView_ = FindControlAs<toolkit::Container>(L"VertProgressView");
    doneView_ = FindControlAs<toolkit::Container>(L"VertDoneView");
    captionStrip_ = FindControlAs<toolkit::Container>(L"HorizCaptionBtn");
    doneReasons_ = FindSubControlAs<toolkit::Container>(doneView_, L"VertDoneReasons");
    uninstallButton_ = FindSubControlAs<toolkit::Button>(confirmView_, L"BtnUninstall");
    UseProgress(FindSubControlAs<toolkit::Progress>(progressView_, L"ProgressUninstall"),
                FindSubControlAs<toolkit::Label>(progressView_, L"LabelUninstallValue"), kProgressLabelFormat);
    finishButton_ = FindSubControlAs<toolkit::Button>(doneView_, L"BtnFinish");
}

void CDlgUninstall::ShowProductName() {
    const std::wstring product = Engine().GetGlobalString("global_product_name");
    if (product.empty()) return;  // the skin's own texts stay
    SetWindowTextW(GetHWND(), (product + L" - 卸载").c_str());
    for (auto [name, text] : {std::pair{L"LabelTitle", product + L" 卸载"},
                              std::pair{L"LabelQuestion", L"确定要卸载" + product + L"吗？"},
                              std::pair{L"LabelProgressTitle", L"正在卸载" + product},
                              std::pair{L"LabelDone", product + L"已卸载"}}) {
        if (toolkit::Control* label = FindControl(name)) label->SetText(text);
    }
}

// The ticked reasons and the free text inside one view (the skin includes the same
// questions in two views).
UninstallFeedback CDlgUninstall::ReadFeedback(toolkit::Container* view) const {
    UninstallFeedback feedback;
    if (!view) return feedback;
    for (toolkit::Control* control : FindSubControlsByClass(view, L"Option")) {
        auto* option = dynamic_cast<toolkit::Option*>(control);
        if (option && option->UserData() == kReasonUserData && option->IsSelected())
            feedback.reasons.push_back(option->Text());
    }
    if (auto* box = dynamic_cast<toolkit::RichEdit*>(FindSubControl(view, L"EditSuggestion")))
        feedback.text = Trimmed(box->Text());
    return feedback;
}

void CDlgUninstall::Notify(const toolkit::Notification& n) {
    const std::wstring name = n.sender ? n.sender->Name() : std::wstring();
    if (n.type == L"click") {
        if (name == L"BtnUninstall") OnUninstallClicked();
        else if (name == L"BtnCancel") OnCloseClicked();
        else if (name == L"BtnFinish") OnFinishClicked();
        else if (name == L"BtnClose") OnCloseClicked();
    }
    StagedPage::Notify(n);  // "minbtn" and the timers
}

void CDlgUninstall::OnUninstallClicked() {
    if (stage_ != Stage::kConfirming) return;
    StartWork(Work::kUninstall, ReadFeedback(confirmView_));
}

void CDlgUninstall::OnFinishClicked() {
    if (stage_ != Stage::kDone) return;
    // Reasons asked for on this view go out now; those of the confirmation view went with
    // the uninstall.
    const bool askedHere = doneReasons_ && doneReasons_->IsShown();
    UninstallFeedback feedback = askedHere ? ReadFeedback(doneView_) : UninstallFeedback{};
    if (feedback.Empty()) {
        stage_ = Stage::kClosing;
        CloseWith(session::kCloseDone);
        return;
    }
    StartWork(Work::kFeedbackOnly, feedback);
}

// The close button (and the cancel button) on the confirmation view cancel: nothing was
// removed yet. While the worker runs it does nothing; on the completion view it finishes.
void CDlgUninstall::OnCloseClicked() {
    switch (stage_) {
        case Stage::kConfirming:
            KT_LOG("uninstall cancelled by the user");
            stage_ = Stage::kClosing;
            // Nothing was removed; after an uninstall that could not start the run failed.
            if (ExitCode() == platform::kExitOk) SetExitCode(platform::kExitCancelledByUser);
            CloseWith(session::kCloseCancelled);
            return;
        case Stage::kDone:
            OnFinishClicked();
            return;
        case Stage::kUninstalling:
        case Stage::kSendingFeedback:
        case Stage::kClosing:
            return;  // the caption buttons are hidden then; reachable only by accessibility
    }
}

// Alt+F4, the taskbar's or the system menu's close (and the skin's "closebtn"). They act
// like the close button, except that they are refused while the worker runs, so an
// uninstall is never cut off halfway.
bool CDlgUninstall::AllowOutsideClose() {
    if (stage_ == Stage::kUninstalling || stage_ == Stage::kSendingFeedback) {
        platform::DebugLine(L"close refused while uninstalling");
        KT_LOG("close refused while uninstalling");
        return false;
    }
    if (stage_ == Stage::kClosing) return true;
    OnCloseClicked();  // posts the close with its own code, or sends the feedback first
    return false;
}

}  // namespace uninstall
