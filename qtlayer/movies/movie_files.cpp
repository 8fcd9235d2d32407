#include "qtlayer/movies/movie_files.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "qtlayer/core/errors.h"
#include "qtlayer/movies/movie_file_layout.h"
#include "qtlayer/movies/objects.h"

namespace qtl {
namespace {

namespace fs = std::filesystem;

// The movie files of the process in one object, so that their order of destruction at exit is
// fixed: the open files go first, and the data of each leaves the in-use set, which is still
// there (members are destroyed in the reverse order of their declaration).
struct MovieFileRegistry {
  // Files held by an open movie file or by a movie whose samples they keep. Removing one of
  // them would lose what that movie saves later, so creating over it or deleting it is refused.
  std::multiset<std::string> inUse;
  // What this process last left in each file it has open, by identity: movie files over one
  // file share it. A record whose stamp no longer matches the file belongs to a version that
  // another program replaced, and the next file opened over it gets a record of its own.
  std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<FileState>> states;
  // Open movie files by reference number.
  std::map<int16_t, std::shared_ptr<MovieFileData>> open;
};

MovieFileRegistry& Registry() {
  static MovieFileRegistry registry;
  return registry;
}

std::multiset<std::string>& FilesInUse() { return Registry().inUse; }

std::string IdentityOf(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

bool InUse(const std::string& path) { return FilesInUse().count(IdentityOf(path)) != 0; }

std::map<int16_t, std::shared_ptr<MovieFileData>>& OpenFiles() { return Registry().open; }

// The lowest unused positive reference number, 0 when all are taken.
int16_t NextRefNum() {
  int16_t candidate = 1;
  for (const auto& [refNum, file] : OpenFiles()) {
    if (refNum != candidate) break;
    if (candidate == INT16_MAX) return 0;
    ++candidate;
  }
  return candidate;
}

std::shared_ptr<MovieFileData> FileOf(int16_t refNum) {
  const auto it = OpenFiles().find(refNum);
  return it == OpenFiles().end() ? nullptr : it->second;
}

bool ValidSpec(const FSSpec* spec) {
  return spec != nullptr && std::memchr(spec->path, 0, sizeof spec->path) != nullptr &&
         spec->path[0] != 0;
}

// Seconds since 1904-01-01, the file format's clock.
uint64_t Now1904() {
  const auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  return static_cast<uint64_t>(unixSeconds) + 2082844800u;
}

std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<FileState>>& FileStates() {
  return Registry().states;
}

std::shared_ptr<FileState> StateOf(const FileStamp& stamp) {
  std::weak_ptr<FileState>& entry = FileStates()[{stamp.device, stamp.file}];
  std::shared_ptr<FileState> state = entry.lock();
  if (state && state->stamp == stamp) return state;
  state = std::make_shared<FileState>();
  state->stamp = stamp;
  entry = state;
  return state;
}

// Writes the movie atom into the movie's file with `write` (AddMovieAtom or UpdateMovieAtom).
// An update of a movie that the file already holds as it is writes nothing.
OSErr SaveMovie(::Movie theMovie, int16_t resRefNum, bool update,
                OSErr (*write)(MovieFileIO&, MovieFileLayout&, qtl::Movie&, MovieAtom&&)) noexcept {
  QTLMovie* movie = MovieOf(theMovie);
  if (movie == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    std::shared_ptr<MovieFileData> file = FileOf(resRefNum);
    if (!file) return Fail(fnOpnErr);
    if (movie->dataFile && movie->dataFile != file) return Fail(invalidDataRef);
    MovieAtom atom = BuildMovieAtomParts(movie->model);
    if (update && IsSaved(movie->model, atom)) return Succeed();
    if (const OSErr err = file->MakeWritable(); err != noErr) return Fail(err);
    const uint64_t modificationTime = movie->model.modificationTime;
    movie->model.modificationTime = Now1904();
    AssembleMovieAtom(movie->model, atom);
    if (const OSErr err = file->SaveMovieAtom(movie->model, std::move(atom), write); err != noErr) {
      movie->model.modificationTime = modificationTime;
      return Fail(err);
    }
    movie->dataFile = file;
    return Succeed();
  });
}

}  // namespace

MovieFileData::MovieFileData(std::string path, std::unique_ptr<MovieFileIO> io, bool writable)
    : path_(std::move(path)),
      identity_(IdentityOf(path_)),
      filesInUse_(FilesInUse()),
      io_(std::move(io)),
      state_(StateOf(io_->Stamp())),
      writable_(writable) {
  filesInUse_.insert(identity_);
}

// Through the set it was entered in, not the registry's accessor: at exit this runs while the
// registry itself is being destroyed.
MovieFileData::~MovieFileData() {
  const auto it = filesInUse_.find(identity_);
  if (it != filesInUse_.end()) filesInUse_.erase(it);
}

OSErr MovieFileData::ReadMovie(qtl::Movie& movie) {
  MovieFileLayout layout;
  if (const OSErr err = ReadMovieFile(*io_, movie, layout); err != noErr) return err;
  layout_ = std::move(layout);
  if (io_->Stamp() == state_->stamp) {  // the version this process knows: its movie atom too
    state_->movieAtomOffset = layout_.movieAtomOffset;
    state_->movieAtomSize = layout_.movieAtomSize;
    state_->movieAtomDigest = layout_.movieAtomDigest;
  }
  return noErr;
}

OSErr MovieFileData::Start() {
  const OSErr err = StartMovieFile(*io_, layout_);
  Wrote(false);
  return err;
}

OSErr MovieFileData::CheckUnchanged(bool movieAtomToo) {
  const FileStamp now = io_->Stamp();
  FileStamp atPath;
  if (!(now == state_->stamp) || !StampOfPath(path_, atPath) || !atPath.SameFile(now))
    return fileChangedErr;
  size_t digest = 0;
  if (movieAtomToo && state_->movieAtomSize != 0 &&
      (!DigestOfMovieAtom(*io_, state_->movieAtomOffset, state_->movieAtomSize, digest) ||
       digest != state_->movieAtomDigest))
    return fileChangedErr;
  return noErr;
}

void MovieFileData::Wrote(bool movieAtomToo) {
  state_->stamp = io_->Stamp();
  if (!movieAtomToo) return;
  state_->movieAtomOffset = layout_.movieAtomOffset;
  state_->movieAtomSize = layout_.movieAtomSize;
  state_->movieAtomDigest = layout_.movieAtomDigest;
}

OSErr MovieFileData::MakeWritable() {
  if (const OSErr err = CheckUnchanged(false); err != noErr) return err;
  if (writable_) return noErr;
  auto reopened = OpenDiskMovieFile(path_, FileAccess::readWrite);
  if (!reopened) return wrPermErr;
  if (!(reopened->Stamp() == state_->stamp)) return fileChangedErr;  // replaced meanwhile
  io_ = std::move(reopened);
  writable_ = true;
  return noErr;
}

OSErr MovieFileData::AppendSamples(const void* data, size_t size, uint64_t& offset) {
  if (const OSErr err = MakeWritable(); err != noErr) return err;
  const OSErr err = AppendMediaData(*io_, layout_, data, size, offset);
  Wrote(false);
  return err;
}

OSErr MovieFileData::SaveMovieAtom(qtl::Movie& movie, MovieAtom&& atom,
                                   OSErr (*write)(MovieFileIO&, MovieFileLayout&, qtl::Movie&, MovieAtom&&)) {
  if (const OSErr err = MakeWritable(); err != noErr) return err;
  if (const OSErr err = CheckUnchanged(true); err != noErr) return err;
  const OSErr err = write(*io_, layout_, movie, std::move(atom));
  Wrote(true);
  return err;
}

OSErr NativePathNameToFSSpec(const char* path, FSSpec* spec, int32_t /*flags*/) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    if (path == nullptr || spec == nullptr || path[0] == 0) return Fail(paramErr);
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    if (error || !absolute.has_filename()) return Fail(paramErr);
    const fs::path directory = absolute.parent_path();
    if (!fs::is_directory(directory, error)) return Fail(dirNFErr);
    const std::string text = absolute.lexically_normal().string();
    if (text.size() >= sizeof spec->path) return Fail(paramErr);
    std::memset(spec->path, 0, sizeof spec->path);
    std::memcpy(spec->path, text.data(), text.size());
    return Succeed();
  });
}

OSErr CreateMovieFile(const FSSpec* spec, OSType /*creator*/, ScriptCode /*scriptTag*/,
                      int32_t createMovieFileFlags, int16_t* resRefNum, ::Movie* newMovie) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    if (resRefNum != nullptr) *resRefNum = 0;
    if (newMovie != nullptr) *newMovie = nullptr;
    if (!ValidSpec(spec)) return Fail(paramErr);
    const bool makeMovie = (createMovieFileFlags & createMovieFileDontCreateMovie) == 0;
    const bool keepOpen = (createMovieFileFlags & createMovieFileDontOpenFile) == 0;
    if (makeMovie && newMovie == nullptr) return Fail(paramErr);
    if (keepOpen && resRefNum == nullptr) return Fail(paramErr);
    std::error_code error;
    const fs::path path(spec->path);
    if (fs::exists(fs::symlink_status(path, error))) {
      if ((createMovieFileFlags & createMovieFileDeleteCurFile) == 0) return Fail(dupFNErr);
      if (fs::is_directory(path, error)) return Fail(dupFNErr);
      if (InUse(spec->path)) return Fail(fBsyErr);
      if (!fs::remove(path, error)) return Fail(permErr);
    }
    auto io = OpenDiskMovieFile(spec->path, FileAccess::createReadWrite);
    if (!io) return Fail(permErr);
    auto file = std::make_shared<MovieFileData>(spec->path, std::move(io), true);
    if (const OSErr err = file->Start(); err != noErr) return Fail(err);
    const int16_t refNum = keepOpen ? NextRefNum() : 0;
    if (keepOpen && refNum == 0) return Fail(tmfoErr);
    OwnedMovie movie;
    if (makeMovie) {
      qtl::Movie model;
      model.creationTime = model.modificationTime = Now1904();
      movie = MakeMovie(std::move(model));
      movie->dataFile = file;
    }
    if (keepOpen) {
      OpenFiles().emplace(refNum, file);
      *resRefNum = refNum;
    }
    if (makeMovie) *newMovie = movie.release();
    return Succeed();
  });
}

OSErr OpenMovieFile(const FSSpec* spec, int16_t* resRefNum, SignedByte permission) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    if (resRefNum != nullptr) *resRefNum = 0;
    if (!ValidSpec(spec) || resRefNum == nullptr) return Fail(paramErr);
    std::error_code error;
    if (!fs::is_regular_file(spec->path, error)) return Fail(fnfErr);
    const bool wantsWrite = permission == fsWrPerm || permission == fsRdWrPerm;
    std::unique_ptr<MovieFileIO> io;
    bool writable = false;
    if (permission != fsRdPerm) {
      io = OpenDiskMovieFile(spec->path, FileAccess::readWrite);
      writable = io != nullptr;
      if (!io && wantsWrite) return Fail(permErr);
    }
    if (!io) io = OpenDiskMovieFile(spec->path, FileAccess::readOnly);
    if (!io) return Fail(permErr);
    const int16_t refNum = NextRefNum();
    if (refNum == 0) return Fail(tmfoErr);
    OpenFiles().emplace(refNum, std::make_shared<MovieFileData>(spec->path, std::move(io), writable));
    *resRefNum = refNum;
    return Succeed();
  });
}

OSErr NewMovieFromFile(::Movie* theMovie, int16_t resRefNum, int16_t* resId, StringPtr resName,
                       int16_t /*newMovieFlags*/, Boolean* dataRefWasChanged) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    if (theMovie == nullptr) return Fail(paramErr);
    *theMovie = nullptr;
    if (dataRefWasChanged != nullptr) *dataRefWasChanged = 0;
    const std::shared_ptr<MovieFileData> file = FileOf(resRefNum);
    if (!file) return Fail(fnOpnErr);
    qtl::Movie model;
    if (const OSErr err = file->ReadMovie(model); err != noErr) return Fail(err);
    OwnedMovie movie = MakeMovie(std::move(model));
    movie->dataFile = file;
    if (resId != nullptr) *resId = kMovieInDataForkResID;
    if (resName != nullptr) resName[0] = 0;
    *theMovie = movie.release();
    return Succeed();
  });
}

OSErr AddMovieResource(::Movie theMovie, int16_t resRefNum, int16_t* resId,
                       ConstStringPtr /*resName*/) noexcept {
  const OSErr err = SaveMovie(theMovie, resRefNum, false, AddMovieAtom);
  if (err == noErr && resId != nullptr) *resId = kMovieInDataForkResID;
  return err;
}

OSErr UpdateMovieResource(::Movie theMovie, int16_t resRefNum, int16_t /*resId*/,
                          ConstStringPtr /*resName*/) noexcept {
  return SaveMovie(theMovie, resRefNum, true, UpdateMovieAtom);
}

OSErr CloseMovieFile(int16_t resRefNum) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    if (OpenFiles().erase(resRefNum) == 0) return Fail(fnOpnErr);
    return Succeed();
  });
}

OSErr DeleteMovieFile(const FSSpec* spec) noexcept {
  return Guarded<OSErr>(memFullErr, [&] {
    if (!ValidSpec(spec)) return Fail(paramErr);
    std::error_code error;
    if (!fs::is_regular_file(spec->path, error)) return Fail(fnfErr);
    if (InUse(spec->path)) return Fail(fBsyErr);
    if (!fs::remove(spec->path, error)) return Fail(permErr);
    return Succeed();
  });
}

}  // namespace qtl
