// The kinetar test fixture. Kept apart from the other helpers because it binds the media
// library, which the tests that run without it must not pull in.
#include <cstring>

#include "kinetar/tests/movie_fixture.h"
#include "xolmhost/classes/movie_player.h"

// The tests link the media library, so the process has it before kinetar looks for it.
extern "C" const QTDispatchTable* theQuickTimeDispatcher();

namespace kinetar::testing {

void KinetarTest::SetUp() {
  host.load(xolmhost::testing::PluginFile("kinetar"));
  qt = theQuickTimeDispatcher();
  ASSERT_EQ(xolmhost::HostMediaTable(host), qt) << "the host binds another copy of the library";
}

xolmhost::Object KinetarTest::createMovie(const std::string& path) {
  xolmhost::Object item = host.folderItem(path);
  xolmhost::Value movie = host.invoke(item, "CreateMovie");
  return movie.isNil() ? xolmhost::Object{} : movie.obj();
}

xolmhost::Object KinetarTest::openMovie(const std::string& path) {
  xolmhost::Object item = host.folderItem(path);
  xolmhost::Value movie = host.invoke(item, "OpenEditableMovie");
  return movie.isNil() ? xolmhost::Object{} : movie.obj();
}

Movie KinetarTest::movieOf(const xolmhost::Object& editableMovie) {
  const int32_t field = host.get(editableMovie, "Handle").i();
  Movie movie;
  std::memcpy(&movie, reinterpret_cast<const void*>(static_cast<uintptr_t>(field)), sizeof movie);
  return movie;
}

}  // namespace kinetar::testing
