// A reference that has been disposed of stays refused, however many references of its kind are
// made after it: none of them ever takes its place, so it can neither read nor dispose of a
// newer one (the allocator hands freed addresses out again at once).
#include <functional>
#include <string>
#include <vector>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

using DisposedReferencesTest = ApiTest;

TEST_F(DisposedReferencesTest, StayRefusedAfterNewOnesAreMade) {
  int files = 0;
  auto newMovie = [&] {
    const FSSpec spec = SpecOf("movie" + std::to_string(++files) + ".mov");
    Movie movie = nullptr;
    EXPECT_EQ(qt.CreateMovieFile(&spec, 0, 0, createMovieFileDeleteCurFile | createMovieFileDontOpenFile,
                                 nullptr, &movie),
              noErr);
    return movie;
  };
  Movie host = newMovie();  // holds the tracks and controllers below
  Rect r;
  qt.SetRect(&r, 0, 0, 8, 8);

  struct Kind {
    const char* name;
    std::function<void*()> make;
    std::function<void(void*)> dispose;
    std::function<bool(void*)> accepted;  // used as a live reference of its kind
  };
  const Kind kinds[] = {
      {"handle", [&]() -> void* { return qt.NewHandle(24); },
       [&](void* h) { qt.DisposeHandle(static_cast<Handle>(h)); },
       [&](void* h) { return qt.GetHandleSize(static_cast<Handle>(h)) == 24 && qt.MemError() == noErr; }},
      {"movie", [&]() -> void* { return newMovie(); },
       [&](void* m) { qt.DisposeMovie(static_cast<Movie>(m)); },
       [&](void* m) { return qt.GetMovieTimeScale(static_cast<Movie>(m)) != 0; }},
      {"track", [&]() -> void* { return qt.NewMovieTrack(host, 8 << 16, 8 << 16, 0); },
       [&](void* t) { qt.DisposeMovieTrack(static_cast<Track>(t)); },
       [&](void* t) { return qt.GetTrackMovie(static_cast<Track>(t)) == host; }},
      {"media",
       [&]() -> void* {
         return qt.NewTrackMedia(qt.NewMovieTrack(host, 8 << 16, 8 << 16, 0), VideoMediaType, 600, nullptr, 0);
       },
       [&](void* m) { qt.DisposeMovieTrack(qt.GetMediaTrack(static_cast<Media>(m))); },
       [&](void* m) { return qt.GetMediaTimeScale(static_cast<Media>(m)) == 600; }},
      {"user data", [&]() -> void* { return qt.NewUserData(); },
       [&](void* u) { qt.DisposeUserData(static_cast<UserData>(u)); },
       [&](void* u) {
         qt.CountUserDataType(static_cast<UserData>(u), QTL_FOUR_CC('a', 'b', 'c', 'd'));
         return qt.GetMoviesError() == noErr;
       }},
      {"world",
       [&]() -> void* {
         GWorldPtr world = nullptr;
         EXPECT_EQ(qt.NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
         return world;
       },
       [&](void* w) { qt.DisposeGWorld(static_cast<GWorldPtr>(w)); },
       [&](void* w) { return qt.GetGWorldPixMap(static_cast<GWorldPtr>(w)) != nullptr; }},
      {"controller", [&]() -> void* { return qt.NewMovieController(host, &r, 0); },
       [&](void* mc) { qt.DisposeMovieController(static_cast<MovieController>(mc)); },
       [&](void* mc) { return qt.MCGetIndMovie(static_cast<MovieController>(mc), 0) == host; }},
      {"component",
       [&]() -> void* { return qt.OpenDefaultComponent(StandardCompressionType, StandardCompressionSubTypeSound); },
       [&](void* ci) { qt.CloseComponent(static_cast<ComponentInstance>(ci)); },
       [&](void* ci) {
         uint32_t rate = 0;
         return qt.SCGetInfo(static_cast<ComponentInstance>(ci), scSoundSampleRateType, &rate) == noErr;
       }},
      {"sound converter",
       [&]() -> void* {
         SoundComponentData pcm{};
         pcm.format = kTwosComplement;
         pcm.numChannels = 1;
         pcm.sampleSize = 16;
         pcm.sampleRate = 8000u << 16;
         SoundConverter sc = nullptr;
         EXPECT_EQ(qt.SoundConverterOpen(&pcm, &pcm, &sc), noErr);
         return sc;
       },
       [&](void* sc) { qt.SoundConverterClose(static_cast<SoundConverter>(sc)); },
       [&](void* sc) {
         uint32_t frames, bytes, out;
         return qt.SoundConverterGetBufferSizes(static_cast<SoundConverter>(sc), 8192, &frames, &bytes, &out) == noErr;
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    void* disposed = kind.make();
    ASSERT_NE(disposed, nullptr);
    ASSERT_TRUE(kind.accepted(disposed));
    kind.dispose(disposed);
    std::vector<void*> newer;
    for (int i = 0; i < 50; ++i) {
      newer.push_back(kind.make());
      EXPECT_NE(newer.back(), disposed);
    }
    EXPECT_FALSE(kind.accepted(disposed));
    kind.dispose(disposed);  // refused: frees none of the newer ones
    for (void* live : newer) EXPECT_TRUE(kind.accepted(live));
    for (void* live : newer) kind.dispose(live);
  }
  qt.DisposeMovie(host);
}

}  // namespace
}  // namespace qtl::testing
