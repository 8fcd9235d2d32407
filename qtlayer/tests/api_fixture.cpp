#include "qtlayer/tests/api_fixture.h"

#include <cstdlib>

#include "test_support/platform.h"
#include "xolmhost/dynamic_library.h"

namespace qtl::testing {

std::string LibraryPath() { return std::string(XOLM_PLUGIN_DIR) + "/" + xolmhost::kMediaLibraryFile; }

const QTDispatchTable& Table() {
  static const QTDispatchTable* table = [] {
    std::string error;
    void* library = xolmhost::OpenLibrary(LibraryPath(), error);
    if (library == nullptr) std::abort();
    auto dispatcher = reinterpret_cast<QTDispatcherProc>(xolmhost::LibrarySymbol(library, "theQuickTimeDispatcher"));
    if (dispatcher == nullptr) std::abort();
    return dispatcher();
  }();
  return *table;
}

Handle HandleWith(const std::string& bytes) {
  Handle h = nullptr;
  Table().PtrToHand(bytes.data(), &h, static_cast<int32_t>(bytes.size()));
  return h;
}

std::string BytesOf(Handle h) { return std::string(*h, static_cast<size_t>(Table().GetHandleSize(h))); }

ImageDescriptionHandle NewRawImageDescription(int16_t width, int16_t height) {
  auto desc = reinterpret_cast<ImageDescriptionHandle>(Table().NewHandleClear(sizeof(ImageDescription)));
  ImageDescription& d = **desc;
  d.idSize = sizeof(ImageDescription);
  d.cType = QTL_FOUR_CC('r', 'a', 'w', ' ');
  d.dataRefIndex = 1;
  d.spatialQuality = 0x400;
  d.width = width;
  d.height = height;
  d.hRes = d.vRes = 72 << 16;
  d.frameCount = 1;
  d.depth = 24;
  d.clutID = -1;
  return desc;
}

void ApiTest::AddSamples(Media media, const std::vector<TestSample>& samples) {
  ImageDescriptionHandle desc = NewRawImageDescription(2, 2);
  for (const TestSample& sample : samples) {
    Handle data = HandleWith(sample.bytes);
    ASSERT_EQ(qt.AddMediaSample(media, data, 0, static_cast<uint32_t>(sample.bytes.size()),
                                sample.duration, reinterpret_cast<SampleDescriptionHandle>(desc), 1,
                                sample.sync ? 0 : mediaSampleNotSync, nullptr),
              noErr);
    qt.DisposeHandle(data);
  }
  qt.DisposeHandle(reinterpret_cast<Handle>(desc));
}

ApiTest::MadeMovie ApiTest::CreateVideoMovie(const std::string& name, TimeScale mediaScale,
                                             const std::vector<TestSample>& samples) {
  MadeMovie made;
  const FSSpec spec = SpecOf(name);
  EXPECT_EQ(qt.CreateMovieFile(&spec, QTL_FOUR_CC('T', 'V', 'O', 'D'), 0,
                               createMovieFileDeleteCurFile | newMovieActive, &made.refNum,
                               &made.movie),
            noErr);
  made.track = qt.NewMovieTrack(made.movie, 2 << 16, 2 << 16, 0);
  made.media = qt.NewTrackMedia(made.track, VideoMediaType, mediaScale, nullptr, 0);
  EXPECT_EQ(qt.BeginMediaEdits(made.media), noErr);
  AddSamples(made.media, samples);
  EXPECT_EQ(qt.EndMediaEdits(made.media), noErr);
  EXPECT_EQ(qt.InsertMediaIntoTrack(made.track, 0, 0, qt.GetMediaDuration(made.media), 0x10000), noErr);
  return made;
}

void ApiTest::SaveAndClose(const MadeMovie& made) {
  int16_t resId = 0;
  EXPECT_EQ(qt.AddMovieResource(made.movie, made.refNum, &resId, nullptr), noErr);
  qt.DisposeMovie(made.movie);
  EXPECT_EQ(qt.CloseMovieFile(made.refNum), noErr);
}

ApiTest::MadeMovie ApiTest::Open(const std::string& name, SignedByte permission) {
  MadeMovie made;
  const FSSpec spec = SpecOf(name);
  EXPECT_EQ(qt.OpenMovieFile(&spec, &made.refNum, permission), noErr);
  int16_t resId = 0;
  EXPECT_EQ(qt.NewMovieFromFile(&made.movie, made.refNum, &resId, nullptr, newMovieActive, nullptr), noErr);
  made.track = qt.GetMovieIndTrack(made.movie, 1);
  made.media = made.track != nullptr ? qt.GetTrackMedia(made.track) : nullptr;
  return made;
}

void ApiTest::SetUp() { ASSERT_FALSE(scratch.path().empty()) << "cannot make a scratch folder"; }

FSSpec ApiTest::SpecOf(const std::string& name) const {
  FSSpec spec{};
  EXPECT_EQ(qt.NativePathNameToFSSpec(PathOf(name).c_str(), &spec, 0), noErr);
  return spec;
}

}  // namespace qtl::testing
