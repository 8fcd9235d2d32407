// The host's dialog responder: what the user does with each modal dialog the media library
// shows. Tests install a function; scripts say once, with SetDialogResponse(confirm, settings),
// how every later dialog is answered, and read the last dialog's name with LastDialogName.
// Until a host says anything, every dialog is cancelled.
#pragma once

#include <functional>
#include <string>

#include "qtlayer/dispatch.h"

namespace xolmhost {

class Host;

// Called with the dialog's name and its preset settings (name=value pairs separated by spaces);
// returns true to confirm, with the settings to change in `chosen` in the same form.
using DialogResponder =
    std::function<bool(const std::string& dialog, const std::string& preset, std::string& chosen)>;

// Registers the script globals SetDialogResponse and LastDialogName; starts with no responder.
void InstallDialogResponder(Host& host);
// Answers the media library's dialogs from now on (called when the host binds the library).
void AnswerDialogsOf(const QTDispatchTable& table);

// An empty function cancels every dialog.
void SetDialogResponder(Host& host, DialogResponder responder);
// Every later dialog confirmed with `settings`, or cancelled.
void SetDialogResponse(Host& host, bool confirm, const std::string& settings);
// The name of the last dialog shown, "" before the first.
std::string LastDialogName(Host& host);

}  // namespace xolmhost
