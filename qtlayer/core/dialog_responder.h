// Modal dialogs. The library shows none itself: it asks the responder that the host installed,
// naming the dialog and passing its preset settings as text (name=value pairs separated by
// spaces); the responder confirms with the settings the user chose, or cancels. With no
// responder installed every dialog is cancelled.
#pragma once

#include <map>
#include <string>

#include "qtlayer/dispatch.h"

namespace qtl {

void QTL_CALL SetDialogResponder(DialogResponderProc responder, void* refCon) noexcept;

// The settings of a dialog by name. Names are case-sensitive; a value holds no spaces.
using DialogSettings = std::map<std::string, std::string>;

enum class DialogAnswer { confirmed, cancelled, unreadable };

// Asks the responder with `preset`. When the dialog is confirmed, `settings` is the preset with
// the responder's settings laid over it; `unreadable` when those are not name=value pairs.
DialogAnswer AskDialog(const char* dialogName, const DialogSettings& preset,
                       DialogSettings& settings);

}  // namespace qtl
