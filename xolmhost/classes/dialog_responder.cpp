#include "xolmhost/classes/dialog_responder.h"

#include <cstring>

#include "xolmhost/host.h"

namespace xolmhost {
namespace {

// One host is active at a time; the state belongs to the host that installed it.
struct DialogState {
  Host* host = nullptr;
  DialogResponder responder;
  std::string lastDialog;
};

DialogState& State() {
  static DialogState state;
  return state;
}

// The active host's state; null when it has none.
DialogState* ActiveState() {
  DialogState& state = State();
  return state.host != nullptr && state.host == Host::Active() ? &state : nullptr;
}

Boolean QTL_CALL AnswerDialog(void*, const char* dialog, const char* preset, char* chosen,
                              int32_t capacity) {
  DialogState* state = ActiveState();
  if (!state || !dialog) return 0;
  try {
    state->lastDialog = dialog;
    std::string settings;
    if (!state->responder || !state->responder(dialog, preset ? preset : "", settings)) return 0;
    if (settings.size() >= static_cast<size_t>(capacity)) {
      state->host->fault("dialog settings longer than the dialog takes: " + settings);
      return 0;
    }
    std::memcpy(chosen, settings.c_str(), settings.size() + 1);
    return 1;
  } catch (const std::exception& e) {
    state->host->fault(std::string("dialog responder failed: ") + e.what());
    return 0;
  }
}

Value SetDialogResponseGlobal(Host& host, const Object&, std::vector<Value>& args) {
  SetDialogResponse(host, args.at(0).b(), args.at(1).bytes());
  return Value{};
}

Value LastDialogNameGlobal(Host& host, const Object&, std::vector<Value>&) {
  return Value{host.str(LastDialogName(host))};
}

}  // namespace

void InstallDialogResponder(Host& host) {
  State() = DialogState{&host, {}, {}};
  host.addNativeGlobal("SetDialogResponse(confirm As Boolean, settings As String)",
                       SetDialogResponseGlobal);
  host.addNativeGlobal("LastDialogName() As String", LastDialogNameGlobal);
}

void AnswerDialogsOf(const QTDispatchTable& table) { table.SetDialogResponder(AnswerDialog, nullptr); }

void SetDialogResponder(Host& host, DialogResponder responder) {
  DialogState& state = State();
  if (state.host != &host) state = DialogState{&host, {}, {}};
  state.responder = std::move(responder);
}

void SetDialogResponse(Host& host, bool confirm, const std::string& settings) {
  if (!confirm) return SetDialogResponder(host, nullptr);
  SetDialogResponder(host, [settings](const std::string&, const std::string&, std::string& chosen) {
    chosen = settings;
    return true;
  });
}

std::string LastDialogName(Host& host) {
  const DialogState& state = State();
  return state.host == &host ? state.lastDialog : std::string();
}

}  // namespace xolmhost
