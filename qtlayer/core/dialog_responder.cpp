#include "qtlayer/core/dialog_responder.h"

#include <vector>

namespace qtl {
namespace {

// One caller thread: a plain process-wide value.
struct Responder {
  DialogResponderProc proc = nullptr;
  void* refCon = nullptr;
} responder;

// Room for the chosen settings; a responder that needs more cancels.
constexpr int32_t kChosenCapacity = 4096;

std::string ToText(const DialogSettings& settings) {
  std::string text;
  for (const auto& [name, value] : settings) {
    if (!text.empty()) text += ' ';
    text += name + '=' + value;
  }
  return text;
}

// Lays name=value pairs over `settings`; false for a word without '=' or with an empty name.
bool ApplyText(const std::string& text, DialogSettings& settings) {
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    settings[word.substr(0, equals)] = word.substr(equals + 1);
    at = end;
  }
  return true;
}

}  // namespace

void SetDialogResponder(DialogResponderProc proc, void* refCon) noexcept {
  responder = {proc, proc ? refCon : nullptr};
}

DialogAnswer AskDialog(const char* dialogName, const DialogSettings& preset,
                       DialogSettings& settings) {
  if (!responder.proc) return DialogAnswer::cancelled;
  std::vector<char> chosen(kChosenCapacity, '\0');
  const std::string presetText = ToText(preset);
  if (!responder.proc(responder.refCon, dialogName, presetText.c_str(), chosen.data(),
                      kChosenCapacity))
    return DialogAnswer::cancelled;
  chosen.back() = '\0';  // a responder that forgot the zero does not make us read past the end
  settings = preset;
  return ApplyText(chosen.data(), settings) ? DialogAnswer::confirmed : DialogAnswer::unreadable;
}

}  // namespace qtl
