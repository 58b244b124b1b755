/*
 * A single application object, made on first use, owns the message loop and passes its idle and
 * message hooks to its own handlers first and then to each registered listener. It keeps the main
 * form, whether the run has ended, and whether modal loops were cancelled. It also runs the hint:
 * a mouse move onto a new control watches that control for being freed and starts a timer. After
 * the hint pause the short text shows; after the hide pause it goes. A click, key or wheel cancels
 * it at once.
 */
#include "platform/components/TApplication.h"

#include <algorithm>

#include "platform/components/TApplicationEvents.h"
#include "platform/components/TCustomForm.h"
#include "platform/components/THintWindow.h"
#include "platform/components/TTimer.h"
#include "platform/win/MessageApi.h"
#include "platform/win/WindowApi.h"

namespace plat::comp {
namespace {

TApplication* g_application = nullptr;

} // namespace

TApplication& TApplication::Instance() {
    // Made on the first call and kept until ShutDown; a call after ShutDown makes a new
    // application.
    if (!g_application) g_application = new TApplication();
    return *g_application;
}

void TApplication::ShutDown() {
    delete g_application;
    g_application = nullptr;
}

TApplication::TApplication() : TComponent(nullptr) { MakeLoop(); }

TApplication::~TApplication() {
    // BeginDestroy comes first so Notification sees Destroying() and does not call CancelHint on a
    // hint window that is being freed.
    BeginDestroy();
    // The hint window and its timer are ours and go with the other components, but a control
    // that goes later still tells us it goes, and the owner is not told of the components it
    // frees itself: the hint is dropped here, before anything is freed.
    if (hintControl_) RemoveFreeNotification(hintControl_);
    hintControl_ = nullptr;
    delete hintTimer_;
    hintTimer_ = nullptr;
    delete hintWindow_;
    hintWindow_ = nullptr;
    DestroyComponents();
}

void TApplication::AddForm(TCustomForm* form) {
    if (!form) return;
    // Only the first form added becomes the main form; later ones are only created.
    if (!mainForm_) mainForm_ = form;
    form->DoCreate();
}

void TApplication::RegisterForm(TCustomForm* form) { forms_.push_back(form); }

void TApplication::UnregisterForm(TCustomForm* form) {
    std::erase(forms_, form);
    // With the main form gone, Run shows no form.
    if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::MakeLoop() {
    loop_ = std::make_unique<win::MessageLoop>();
    // The hooks capture this. ResetTerminated calls MakeLoop again to replace the loop.
    loop_->SetIdleHook([this] { return DoIdle(); });
    loop_->SetMessageHook([this](win::Msg& msg) { return DoMessage(msg); });
}

void TApplication::Run() {
    if (mainForm_ && showMainForm_) mainForm_->Show();
    // Terminate before Run skips the loop. Once Run returns, terminated_ stays true whatever ended
    // it.
    if (!terminated_) loop_->Run();
    terminated_ = true;
}

void TApplication::HandleMessage() {
    if (loop_->HandleOne()) {
        if (loop_->QuitSeen()) terminated_ = true;
        return;
    }
    // With no message waiting, the idle handlers run. The thread blocks only when all of them
    // report done, so one that reports not done is asked again on the next call.
    if (DoIdle() && !terminated_) win::WaitMessage();
}

void TApplication::ProcessMessages() {
    loop_->ProcessMessages();
    if (loop_->QuitSeen()) terminated_ = true;
}

bool TApplication::ProcessMessage() {
    if (!loop_->HandleOne()) return false;
    if (loop_->QuitSeen()) terminated_ = true;
    return true;
}

bool TApplication::RunModal(const std::function<bool()>& finished) {
    // Once terminated or cancelled, no new modal loop starts until ResetTerminated.
    if (terminated_ || modalsCancelled_) return false;
    // modalsCancelled_ is checked first, so a cancel ends every nested loop without asking
    // `finished`.
    const bool ok = loop_->RunModal([this, &finished] { return modalsCancelled_ || finished(); });
    // A loop that ended without success marks the run as terminated.
    if (!ok) terminated_ = true;
    return ok && !modalsCancelled_;
}

// Called on the loop's own thread (from a message): the loop asks `finished` once the message is
// handled, so a waiting loop needs no wake-up.
void TApplication::CancelModalLoops() { modalsCancelled_ = true; }

std::vector<TApplicationHandlers*> TApplication::AllHandlers() {
    // The list is a copy, so the loops below walk a fixed list even if a handler changes
    // listeners_.
    std::vector<TApplicationHandlers*> all{this};
    all.insert(all.end(), listeners_.begin(), listeners_.end());
    return all;
}

bool TApplication::DoMessage(win::Msg& msg) {
    TrackHint(msg);
    bool handled = false;
    for (TApplicationHandlers* h : AllHandlers()) {
        // The first handler that sets `handled` stops the chain.
        if (handled) break;
        if (h->OnMessage) h->OnMessage(msg, handled);
    }
    return handled;
}

bool TApplication::DoIdle() {
    // Done only when every handler is done.
    bool done = true;
    for (TApplicationHandlers* h : AllHandlers()) {
        // A handler without OnIdle, or one that leaves `d` alone, counts as done. One that sets it
        // false makes the whole answer false.
        bool d = true;
        if (h->OnIdle) h->OnIdle(this, d);
        done = done && d;
    }
    return done;
}

void TApplication::SetShowHint(bool v) {
    showHint_ = v;
    if (!v) CancelHint();
}

THintWindow* TApplication::ActiveHint() const {
    return hintWindow_ && hintWindow_->Active() ? hintWindow_ : nullptr;
}

void TApplication::CancelHint() {
    if (hintTimer_) hintTimer_->SetEnabled(false);
    if (hintWindow_) hintWindow_->ReleaseHandle();
}

void TApplication::TrackHint(const win::Msg& msg) {
    switch (msg.message) {
    // Only mouse moves reach the hint tracking below. Other messages leave the hint as it is.
    case win::WM_MOUSEMOVE: break;
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_MOUSEWHEEL:
        CancelHint();
        return;
    default: return;
    }
    if (!showHint_) return;
    TWinControl* window = TWinControl::FindControl(msg.hwnd);
    TControl* under = window;
    if (window) {
        const TPoint p{win::GetXParam(msg.lParam), win::GetYParam(msg.lParam)};
        if (TControl* child = window->ControlAtPos(p, true)) under = child;
    }
    hintCursor_ = {msg.pt.x, msg.pt.y};
    // A move within the same control only updates where the hint will appear; the timer is not
    // restarted.
    if (under == hintControl_) return;
    StartHintOf(under);
}

void TApplication::ActivateHint(TPoint screen) {
    TControl* under = nullptr;
    if (TWinControl* window = TWinControl::FindControl(win::WindowFromPoint({screen.x, screen.y}))) {
        under = window;
        if (TControl* child = window->ControlAtPos(window->ScreenToClient(screen), true)) under = child;
    }
    hintCursor_ = screen;
    StartHintOf(under);
}

void TApplication::StartHintOf(TControl* under) {
    // A new control under the mouse: whatever showed goes, and its own hint waits its pause.
    if (hintControl_) RemoveFreeNotification(hintControl_);
    hintControl_ = under;
    if (hintControl_) FreeNotification(hintControl_);
    CancelHint();
    if (!hintControl_ || !hintControl_->ShowHint() || hintControl_->Hint().empty()) return;
    if (!hintTimer_) {
        hintTimer_ = new TTimer(this);
        hintTimer_->SetOnTimer([this](TObject*) { HintTimerFired(); });
    }
    hintTimer_->SetInterval(hintPause_);
    hintTimer_->SetEnabled(true);
}

void TApplication::HintTimerFired() {
    // The timer fires twice per hint: after hintPause_ to show it, then after hintHidePause_ to
    // hide it.
    if (ActiveHint()) {
        CancelHint(); // shown long enough
        return;
    }
    hintTimer_->SetEnabled(false);
    if (!hintControl_) return;
    if (!hintWindow_) hintWindow_ = new THintWindow(this);
    // "short|long": the hint window shows the short part.
    const std::string& hint = hintControl_->Hint();
    // For example, "Save|Saves the file" gives "Save". With no '|', find returns npos and the
    // whole hint is shown.
    const std::string text = hint.substr(0, hint.find('|'));
    const TRect size = hintWindow_->CalcHintRect(300, text);
    // The window is sized for a width of 300 and placed 20 pixels below the cursor.
    hintWindow_->ActivateHint(size.Offset(hintCursor_.x, hintCursor_.y + 20), text);
    hintTimer_->SetInterval(hintHidePause_);
    hintTimer_->SetEnabled(true);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == hintControl_) {
        hintControl_ = nullptr;
        // During destruction the hint parts are already dropped or being freed, so nothing is
        // cancelled.
        if (!Destroying()) CancelHint();
    }
    if (operation == TOperation::opRemove && component == hintWindow_) hintWindow_ = nullptr;
    if (operation == TOperation::opRemove && component == hintTimer_) hintTimer_ = nullptr;
}

void TApplication::Terminate() {
    // A second call posts no further quit message.
    if (terminated_) return;
    terminated_ = true;
    win::PostQuitMessage(0);
}

void TApplication::ResetTerminated() {
    terminated_ = false;
    modalsCancelled_ = false;
    win::Msg quit;
    // Any pending WM_QUIT is removed so the new loop does not stop at once.
    while (win::PeekMessage(&quit, 0, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) {
    }
    MakeLoop();
}

void TApplication::Minimize() {
    // The guard makes handlers hear each change of state once.
    if (minimized_) return;
    minimized_ = true;
    if (mainForm_ && mainForm_->HandleAllocated()) win::ShowWindow(mainForm_->Handle(), win::SW_MINIMIZE);
    for (TApplicationHandlers* h : AllHandlers())
        if (h->OnMinimize) h->OnMinimize(this);
}

void TApplication::Restore() {
    if (!minimized_) return;
    minimized_ = false;
    if (mainForm_ && mainForm_->HandleAllocated()) win::ShowWindow(mainForm_->Handle(), win::SW_RESTORE);
    for (TApplicationHandlers* h : AllHandlers())
        if (h->OnRestore) h->OnRestore(this);
}

} // namespace plat::comp
