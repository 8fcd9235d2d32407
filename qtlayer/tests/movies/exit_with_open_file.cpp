// Ends the process with a movie file still open, as a host program that quits without closing
// its movies does: the library's state must come apart cleanly at exit, which the sanitizer build
// checks. Run in a scratch folder; it writes its file there.
#include <cstdio>

#include "qtlayer/dispatch.h"

extern "C" const QTDispatchTable* theQuickTimeDispatcher();

int main() {
  const QTDispatchTable& qt = *theQuickTimeDispatcher();
  // Asked first, the table of open files comes into being before the set of files in use.
  if (qt.CloseMovieFile(1) != fnOpnErr) return 1;
  const char* const name = "exit_with_open_file.mov";
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr || std::fputs("not a movie yet", file) < 0 || std::fclose(file) != 0) return 1;
  FSSpec spec;
  int16_t refNum = 0;
  if (qt.NativePathNameToFSSpec(name, &spec, 0) != noErr ||
      qt.OpenMovieFile(&spec, &refNum, fsRdPerm) != noErr)
    return 1;
  return 0;  // refNum stays open
}
