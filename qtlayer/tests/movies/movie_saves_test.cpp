// Saves into movie files: where the new movie atom goes, saves over files as they are, saves that
// fail at any write, and ffmpeg's files updated.
#include "qtlayer/tests/movies/movie_format_fixture.h"

namespace qtl {
namespace {

// ---- Updating the movie atom -------------------------------------------------------------------

// The media data of a file: every byte before the movie atom.
std::vector<uint8_t> BytesBefore(const MemoryMovieFile& file, uint64_t end) {
  return {file.Bytes().begin(), file.Bytes().begin() + std::ptrdiff_t(end)};
}

// The live movie atom is never written over: the new one goes into free space or at the end, the
// old one becomes free space, and where it ended the file the file is cut back. A second save of
// the same size then goes where the first one's old atom was.
TEST(MovieFormatUpdate, NewMovieAtomsGoIntoFreeSpaceOrAtTheEndLeavingSamplesWhereTheyWere) {
  struct Case {
    const char* name;
    std::function<void(Movie&, uint64_t)> change;  // gets the offset of the appended bytes
    bool mediaAfterMovie;  // sample bytes were appended after the movie atom
    std::vector<std::string> afterFirst, afterSecond;
  };
  const auto grow = [](Movie& m, uint64_t) {
    m.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(300, 'x')}})});
  };
  const std::vector<Case> cases = {
      {"smaller, last", [](Movie& m, uint64_t) { m.userData.items.pop_back(); }, false,
       {"ftyp", "wide", "mdat", "free", "moov"}, {"ftyp", "wide", "mdat", "moov", "free"}},
      {"larger, last", grow, false,
       {"ftyp", "wide", "mdat", "free", "moov"}, {"ftyp", "wide", "mdat", "free", "free", "moov"}},
      {"larger before media data",
       [](Movie& m, uint64_t offset) {
         m.tracks[0].media.samples.push_back({offset, 24, 20, 1, true});
         m.tracks[0].edits.back().trackDuration += 20;
       },
       true, {"ftyp", "wide", "mdat", "free", "wide", "mdat", "moov"},
       {"ftyp", "wide", "mdat", "free", "wide", "mdat", "free", "moov"}},
      {"same size before media data", [](Movie& m, uint64_t) { m.posterTime = 40; }, true,
       {"ftyp", "wide", "mdat", "free", "wide", "mdat", "moov"}, {"ftyp", "wide", "mdat", "moov", "wide", "mdat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryMovieFile file;
    MovieFileLayout layout;
    WriteSampleMovie(file, layout);
    Movie movie;
    ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
    uint64_t offset = 0;
    if (c.mediaAfterMovie) {
      const std::vector<uint8_t> extra(24, 0xEE);
      ASSERT_EQ(AppendMediaData(file, layout, extra.data(), extra.size(), offset), noErr);
      EXPECT_EQ(offset, file.Size() - extra.size());
    }
    const std::vector<uint8_t> mediaBefore = BytesBefore(file, layout.movieAtomOffset);
    c.change(movie, offset);
    ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
    EXPECT_EQ(TopLevelTypes(file), c.afterFirst);
    movie.posterTime += 20;
    ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
    EXPECT_EQ(TopLevelTypes(file), c.afterSecond);

    EXPECT_EQ(BytesBefore(file, mediaBefore.size()), mediaBefore);
    Movie reread;
    MovieFileLayout rereadLayout;
    ASSERT_EQ(ReadMovieFile(file, reread, rereadLayout), noErr);
    ExpectSameMovie(movie, reread);
    EXPECT_EQ(rereadLayout.movieAtomOffset, layout.movieAtomOffset);
    EXPECT_EQ(rereadLayout.end, file.Size());
  }
}

TEST(MovieFormatUpdate, AppendingAfterAnAtomThatRunsToTheEndGivesItItsSize) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  // A trailing free atom whose size field says "to the end of the file".
  const uint8_t openFree[12] = {0, 0, 0, 0, 'f', 'r', 'e', 'e', 1, 2, 3, 4};
  ASSERT_TRUE(file.Write(file.Size(), openFree, sizeof openFree));
  Movie movie;
  MovieFileLayout readLayout;
  ASSERT_EQ(ReadMovieFile(file, movie, readLayout), noErr);
  EXPECT_TRUE(readLayout.lastAtomToEndOfFile);
  const std::vector<uint8_t> extra(10, 0xAB);
  uint64_t offset = 0;
  ASSERT_EQ(AppendMediaData(file, readLayout, extra.data(), extra.size(), offset), noErr);
  movie.tracks[0].media.samples.push_back({offset, 10, 20, 1, true});
  ASSERT_EQ(AddMovieAtom(file, readLayout, movie), noErr);
  EXPECT_EQ(TopLevelTypes(file),
            (std::vector<std::string>{"ftyp", "wide", "mdat", "free", "free", "wide", "mdat", "moov"}));
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, readLayout), noErr);
  EXPECT_EQ(reread.tracks[0].media.samples.size(), 4u);
}

TEST(MovieFormatUpdate, AFileEndingInGarbageTakesNothingAtItsEnd) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  const uint8_t garbage[11] = {0x7F, 0, 0, 0, 'j', 'u', 'n', 'k', 1, 2, 3};
  ASSERT_TRUE(file.Write(file.Size(), garbage, sizeof garbage));
  Movie movie;
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_TRUE(layout.damagedTail);
  const std::vector<uint8_t> before = file.Bytes();
  uint64_t offset = 0;
  EXPECT_EQ(AppendMediaData(file, layout, garbage, sizeof garbage, offset), ioErr);
  movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(300, 'x')}})});
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), ioErr);
  EXPECT_EQ(file.Bytes(), before);
  movie.userData.items.clear();  // smaller, but the live movie atom is never written over
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), ioErr);
  EXPECT_EQ(file.Bytes(), before);
}

// ---- Saves over files as they are --------------------------------------------------------------

// A movie file in memory that counts the writes made to it.
class CountingFile final : public MovieFileIO {
 public:
  explicit CountingFile(std::vector<uint8_t> bytes) : file_(std::move(bytes)) {}
  uint64_t Size() const override { return file_.Size(); }
  bool Read(uint64_t offset, void* out, size_t count) override { return file_.Read(offset, out, count); }
  bool Write(uint64_t offset, const void* data, size_t count) override {
    ++writes;
    return file_.Write(offset, data, count);
  }
  bool Flush() override { return true; }
  bool Truncate(uint64_t size) override {
    ++writes;
    return file_.Truncate(size);
  }
  FileStamp Stamp() const override { return file_.Stamp(); }
  const std::vector<uint8_t>& Bytes() const { return file_.Bytes(); }
  int writes = 0;

 private:
  MemoryMovieFile file_;
};

TEST(MovieFormatSave, AnUnchangedMovieIsNotWrittenAndAChangedOneOnlyOnce) {
  MemoryMovieFile made;
  MovieFileLayout layout;
  Movie movie = WriteSampleMovie(made, layout).movie;
  EXPECT_EQ(UpdateMovieAtom(made, layout, movie), noErr);  // as saved by AddMovieAtom
  CountingFile file(made.Bytes());
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_EQ(file.writes, 0);
  movie.posterTime = 40;
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_GT(file.writes, 0);
  file.writes = 0;
  EXPECT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  EXPECT_EQ(file.writes, 0);
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  EXPECT_EQ(reread.posterTime, 40u);
}

// Two movies read from one file both write to it: the second finds the file changed since it
// read it, and appends and places its movie atom by the file as it is now.
TEST(MovieFormatSave, TheSecondOfTwoMoviesOverOneFileWritesByTheFileAsItIs) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  Movie first, second;
  MovieFileLayout firstLayout, secondLayout;
  ASSERT_EQ(ReadMovieFile(file, first, firstLayout), noErr);
  ASSERT_EQ(ReadMovieFile(file, second, secondLayout), noErr);
  const auto appendFrame = [&](Movie& movie, MovieFileLayout& where, uint8_t value) {
    const std::vector<uint8_t> frame(24, value);
    uint64_t offset = 0;
    ASSERT_EQ(AppendMediaData(file, where, frame.data(), frame.size(), offset), noErr);
    movie.tracks[0].media.samples.push_back({offset, 24, 20, 1, true});
  };
  appendFrame(first, firstLayout, 0x11);
  first.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(2000, '1')}})});
  ASSERT_EQ(UpdateMovieAtom(file, firstLayout, first), noErr);
  appendFrame(second, secondLayout, 0x22);
  second.userData.items.push_back({kComment, EncodeTextEntries({{0, "2"}})});
  ASSERT_EQ(UpdateMovieAtom(file, secondLayout, second), noErr);

  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  EXPECT_FALSE(layout.damagedTail);
  EXPECT_EQ(layout.end, file.Size());
  ExpectSameUserData(reread.userData, second.userData);
  const Sample added = reread.tracks[0].media.samples.back();
  ASSERT_EQ(reread.tracks[0].media.samples.size(), 4u);
  EXPECT_EQ(file.Bytes()[added.fileOffset], 0x22);
  EXPECT_EQ(file.Bytes()[added.fileOffset + 23], 0x22);
}

// A tail shorter than an atom header is unreachable: what is appended goes over it.
TEST(MovieFormatSave, StrayTailBytesAreWrittenOver) {
  MemoryMovieFile file;
  MovieFileLayout layout;
  WriteSampleMovie(file, layout);
  const uint64_t end = file.Size();
  const uint8_t stray[5] = {0, 0, 0, 1, 'z'};
  ASSERT_TRUE(file.Write(end, stray, sizeof stray));
  Movie movie;
  ASSERT_EQ(ReadMovieFile(file, movie, layout), noErr);
  EXPECT_FALSE(layout.damagedTail);
  EXPECT_EQ(layout.end, end);
  movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(300, 'x')}})});
  ASSERT_EQ(UpdateMovieAtom(file, layout, movie), noErr);
  Movie reread;
  ASSERT_EQ(ReadMovieFile(file, reread, layout), noErr);
  ExpectSameUserData(reread.userData, movie.userData);
  EXPECT_EQ(layout.end, file.Size());
}

// ---- Saves that fail ----------------------------------------------------------------------------

// A movie file in memory whose writes and flushes fail from the `failFrom`th call on (a full disk,
// a file-size limit), or at that call alone (`once`). Counts the calls.
class FailingFile final : public MovieFileIO {
 public:
  FailingFile(std::vector<uint8_t> bytes, int failFrom, bool once)
      : file_(std::move(bytes)), failFrom_(failFrom), once_(once) {}
  uint64_t Size() const override { return file_.Size(); }
  bool Read(uint64_t offset, void* out, size_t count) override { return file_.Read(offset, out, count); }
  bool Write(uint64_t offset, const void* data, size_t count) override {
    return Passes() && file_.Write(offset, data, count);
  }
  bool Flush() override { return Passes(); }
  bool Truncate(uint64_t size) override { return file_.Truncate(size); }
  FileStamp Stamp() const override { return file_.Stamp(); }
  const std::vector<uint8_t>& Bytes() const { return file_.Bytes(); }
  int calls = 0;

 private:
  bool Passes() {
    ++calls;
    return once_ ? calls != failFrom_ : calls < failFrom_;
  }
  MemoryMovieFile file_;
  int failFrom_;
  bool once_;
};

// Whichever write or flush of a save fails, the file still holds the movie as it was (or, after
// the old movie atom was freed, as saved), the failure is reported, and nothing it appended is left.
TEST(MovieFormatSaveFaults, EveryFailingWriteLeavesTheFileReadableAndNoLarger) {
  struct Case {
    const char* name;
    bool mediaAfterMovie;
    std::function<void(Movie&)> change;
  };
  const std::vector<Case> cases = {
      {"grows, last", false, [](Movie& m) { m.userData.items.push_back({kComment, std::vector<uint8_t>(400, 7)}); }},
      {"shrinks, last", false, [](Movie& m) { m.userData.items.pop_back(); }},
      {"same size, not last", true, [](Movie& m) { m.posterTime = 99; }},
      {"grows, not last", true, [](Movie& m) { m.userData.items.push_back({kComment, std::vector<uint8_t>(400, 7)}); }},
  };
  for (const Case& c : cases) {
    MemoryMovieFile made;
    MovieFileLayout layout;
    WriteSampleMovie(made, layout);
    if (c.mediaAfterMovie) {
      const uint8_t extra[24] = {};
      uint64_t offset = 0;
      ASSERT_EQ(AppendMediaData(made, layout, extra, sizeof extra, offset), noErr);
    }
    Movie original;
    ASSERT_EQ(ReadMovieFile(made, original, layout), noErr);
    Movie changed = original;
    c.change(changed);
    const std::vector<uint8_t> changedForm = BuildMovieAtom(changed);
    int calls = 0;
    {
      FailingFile counting(made.Bytes(), 1 << 30, false);
      MovieFileLayout countingLayout;
      Movie movie;
      ASSERT_EQ(ReadMovieFile(counting, movie, countingLayout), noErr);
      c.change(movie);
      ASSERT_EQ(UpdateMovieAtom(counting, countingLayout, movie), noErr);
      calls = counting.calls;
    }
    for (const bool once : {false, true}) {
      for (int failAt = 1; failAt <= calls; ++failAt) {
        SCOPED_TRACE(std::string(c.name) + (once ? ", fails once at call " : ", fails from call ") +
                     std::to_string(failAt));
        FailingFile file(made.Bytes(), failAt, once);
        MovieFileLayout fileLayout;
        Movie movie;
        ASSERT_EQ(ReadMovieFile(file, movie, fileLayout), noErr);
        c.change(movie);
        EXPECT_NE(UpdateMovieAtom(file, fileLayout, movie), noErr);
        MemoryMovieFile after(file.Bytes());
        Movie reread;
        MovieFileLayout rereadLayout;
        ASSERT_EQ(ReadMovieFile(after, reread, rereadLayout), noErr);
        EXPECT_FALSE(rereadLayout.damagedTail);
        const std::vector<uint8_t> form = BuildMovieAtom(reread);
        const bool asBefore = form == BuildMovieAtom(original);
        EXPECT_TRUE(asBefore || form == changedForm);
        if (asBefore) {
          EXPECT_LE(after.Size(), made.Size());
        }
        EXPECT_EQ(BytesBefore(after, layout.movieAtomOffset), BytesBefore(made, layout.movieAtomOffset));
      }
    }
  }
}

// ---- Files on disk ---------------------------------------------------------------------------

// What saves rely on of the platform: a stamp that follows every change of the file kept open
// and tells it from another file put at its path, flushing, and cutting back.
TEST(MovieFileOnDisk, StampsFollowChangesAndTellAFileRenamedOverTheOpenOne) {
  xolm::testing::ScratchDirectory dir{"qtlayer-disk"};
  const std::string path = dir / "movie.mov", other = dir / "other.mov";
  auto file = OpenDiskMovieFile(path, FileAccess::createReadWrite);
  ASSERT_TRUE(file);
  const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(file->Write(0, bytes, sizeof bytes));
  ASSERT_TRUE(file->Flush());
  const FileStamp written = file->Stamp();
  EXPECT_EQ(written.size, 16u);
  FileStamp atPath;
  ASSERT_TRUE(StampOfPath(path, atPath));
  EXPECT_EQ(atPath, written);

  ASSERT_TRUE(file->Truncate(8));
  EXPECT_EQ(file->Size(), 8u);
  EXPECT_TRUE(file->Stamp().SameFile(written));
  EXPECT_FALSE(file->Stamp() == written);

  // Another program's rename (under Wine a POSIX one: Windows refuses to replace an open file).
  std::ofstream(other, std::ios::binary) << "another program's";
  ASSERT_EQ(xolm::testing::RunCommand("mv " + xolm::testing::ShellQuoted(other) + " " +
                                      xolm::testing::ShellQuoted(path)).status,
            0);
  ASSERT_TRUE(StampOfPath(path, atPath));
  EXPECT_FALSE(atPath.SameFile(file->Stamp()));
  EXPECT_EQ(file->Size(), 8u);  // the file kept open is the one it was
}

TEST_F(MovieFormatFfmpeg, AnUpdatedFfmpegFileIsStillReadAndKeepsItsSamples) {
  // The movie atom moves to the end, the old one becomes free space.
  for (const std::string flags : {"", "-movflags faststart"}) {
    SCOPED_TRACE("ffmpeg " + flags);
    const std::string path = dir / "update.mov";
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:duration=1 -c:v png " +
               flags + " '" + path + "'");
    const std::vector<uint8_t> before = ReadWholeFile(path);
    SampleTable samples;
    {
      auto file = OpenDiskMovieFile(path, FileAccess::readWrite);
      ASSERT_TRUE(file);
      Movie movie;
      MovieFileLayout layout;
      ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
      samples = movie.tracks[0].media.samples;
      movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(500, 'c')}})});
      ASSERT_EQ(UpdateMovieAtom(*file, layout, movie), noErr);
    }
    const auto probe = Probe(path);
    EXPECT_EQ(probe.at("streams.stream.0.nb_frames"), "5");
    EXPECT_EQ(probe.at("format.tags.comment"), std::string(500, 'c'));
    auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
    Movie movie;
    MovieFileLayout layout;
    ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
    const std::vector<std::string> types = TopLevelTypes(*file);
    EXPECT_EQ(types.back(), "moov");
    EXPECT_EQ(std::count(types.begin(), types.end(), "moov"), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), "free"), 1);
    const std::vector<uint8_t> after = ReadWholeFile(path);
    ASSERT_EQ(movie.tracks[0].media.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      const Sample s = movie.tracks[0].media.samples[i];
      ASSERT_EQ(s.fileOffset, samples[i].fileOffset);
      EXPECT_TRUE(std::equal(after.begin() + std::ptrdiff_t(s.fileOffset),
                             after.begin() + std::ptrdiff_t(s.fileOffset + s.size),
                             before.begin() + std::ptrdiff_t(s.fileOffset)))
          << "sample " << i + 1;
    }
  }
}

TEST_F(MovieFormatFfmpeg, ChaptersSurviveAnUpdate) {
  // Chapters are a text track that the video track refers to: atoms the model keeps as they are.
  const std::string chapters = dir / "chapters.txt", path = dir / "chapters.mov";
  std::ofstream(chapters) << ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n";
  RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:duration=1 -i '" + chapters +
             "' -map_metadata 1 -map_chapters 1 -c:v png '" + path + "'");
  const auto listChapters = [&] {
    return RunCommand("ffprobe -v error -show_chapters -of csv=p=0 '" + path + "'");
  };
  const std::string before = listChapters();
  ASSERT_NE(before.find("Two"), std::string::npos);
  Movie movie;
  {
    auto file = OpenDiskMovieFile(path, FileAccess::readWrite);
    ASSERT_TRUE(file);
    MovieFileLayout layout;
    ASSERT_EQ(ReadMovieFile(*file, movie, layout), noErr);
    ASSERT_EQ(movie.tracks.size(), 2u);
    EXPECT_EQ(movie.tracks[0].otherAtoms.at(0).type, MakeFourCC('t', 'r', 'e', 'f'));
    EXPECT_FALSE(movie.tracks[1].media.baseMediaHeader.empty());
    // Drop the chapter list in the user data, so that only the text track can name them.
    std::erase_if(movie.userData.items,
                  [](const UserDataItem& item) { return item.type == MakeFourCC('c', 'h', 'p', 'l'); });
    movie.userData.items.push_back({kComment, EncodeTextEntries({{0, std::string(400, 'u')}})});
    ASSERT_EQ(UpdateMovieAtom(*file, layout, movie), noErr);
  }
  EXPECT_EQ(listChapters(), before);
  auto file = OpenDiskMovieFile(path, FileAccess::readOnly);
  Movie reread;
  MovieFileLayout layout;
  ASSERT_EQ(ReadMovieFile(*file, reread, layout), noErr);
  ExpectSameMovie(movie, reread);
}

}  // namespace
}  // namespace qtl
