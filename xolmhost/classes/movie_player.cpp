#include "xolmhost/classes/movie_player.h"
#include "xolmhost/service_entry.h"

#include <filesystem>

#include "xolmhost/dynamic_library.h"
#include "xolmhost/classes/dialog_responder.h"
#include "xolmhost/classes/folder_item.h"
#include "xolmhost/host.h"

namespace xolmhost {
namespace {

// What a MoviePlayer owns: the movie file, its movie and the controller over it.
struct MoviePlayerPayload : NativePayload {
  const QTDispatchTable* table = nullptr;
  int16_t fileRefNum = 0;
  Movie movie = nullptr;
  MovieController controller = nullptr;
  ~MoviePlayerPayload() override {
    if (controller) table->DisposeMovieController(controller);
    if (movie) table->DisposeMovie(movie);
    if (fileRefNum) table->CloseMovieFile(fileRefNum);
  }
};

MoviePlayerPayload* PayloadOf(const ObjectValue* o) {
  return o ? dynamic_cast<MoviePlayerPayload*>(o->payload) : nullptr;
}

// The table of a library handle, if it is one this host was built for.
const QTDispatchTable* TableOf(void* library) {
  auto dispatcher = reinterpret_cast<QTDispatcherProc>(LibrarySymbol(library, "theQuickTimeDispatcher"));
  const QTDispatchTable* table = dispatcher ? dispatcher() : nullptr;
  if (!table || table->version != QTL_DISPATCH_VERSION || table->size < sizeof(QTDispatchTable))
    return nullptr;
  return table;
}

void* OpenMediaLibrary(Host& host) {
  if (void* loaded = LoadedLibrary(kMediaLibraryFile)) return loaded;
  for (const auto& plugin : host.plugins()) {
    std::filesystem::path beside = std::filesystem::path(plugin->path).parent_path() / kMediaLibraryFile;
    std::string error;
    if (void* library = OpenLibrary(beside.string(), error)) return library;
  }
  return nullptr;
}

// The host's movie start: binds the media library and starts it. Non-zero when usable.
int32_t XOLMenterMovies() {
  return Serve("XOLMenterMovies", int32_t{0}, [](Host& host) -> int32_t {
    const QTDispatchTable* table = HostMediaTable(host);
    return table && table->EnterMovies() == noErr ? 1 : 0;
  });
}

void* GetMoviePlayerController(ObjectValue* player) {
  return Serve("getMoviePlayerController", static_cast<void*>(nullptr), [&](Host& host) -> void* {
    if (player && !host.isLiveObject(player)) {
      host.fault("getMoviePlayerController of a dead object");
      return nullptr;
    }
    MoviePlayerPayload* payload = PayloadOf(player);
    return payload ? payload->controller : nullptr;
  });
}

// Scripts: OpenMoviePlayer(f) and the controller's time, in the units of its movie.
Value OpenMoviePlayerGlobal(Host& host, const Object&, std::vector<Value>& args) {
  std::string path = args.at(0).isNil() ? std::string() : FolderItemPath(args.at(0).obj());
  if (path.empty()) return Value{Object{}};
  return Value{OpenMoviePlayer(host, path)};
}

Value ControllerTime(Host& host, const Object& self, std::vector<Value>&) {
  MovieController controller = PlayerController(self);
  const QTDispatchTable* table = HostMediaTable(host);
  if (!controller || !table) return Value{0};
  TimeScale scale = 0;
  return Value{static_cast<int32_t>(table->MCGetCurrentTime(controller, &scale))};
}

Value ControllerTimeScale(Host& host, const Object& self, std::vector<Value>&) {
  MovieController controller = PlayerController(self);
  const QTDispatchTable* table = HostMediaTable(host);
  if (!controller || !table) return Value{0};
  TimeScale scale = 0;
  table->MCGetCurrentTime(controller, &scale);
  return Value{static_cast<int32_t>(scale)};
}

}  // namespace

const QTDispatchTable* HostMediaTable(Host& host) {
  static const QTDispatchTable* table = nullptr;
  if (table) return table;
  void* library = OpenMediaLibrary(host);
  if (!library) return nullptr;
  table = TableOf(library);
  if (!table) CloseLibrary(library);
  if (table) AnswerDialogsOf(*table);
  // A bound library stays loaded for the life of the process: its table is static.
  return table;
}

Object OpenMoviePlayer(Host& host, const std::string& path) {
  const QTDispatchTable* table = HostMediaTable(host);
  if (!table || table->EnterMovies() != noErr) return Object{};
  auto payload = std::make_unique<MoviePlayerPayload>();
  payload->table = table;
  FSSpec spec;
  if (table->NativePathNameToFSSpec(path.c_str(), &spec, 0) != noErr) return Object{};
  if (table->OpenMovieFile(&spec, &payload->fileRefNum, fsRdPerm) != noErr) return Object{};
  int16_t resourceId = 0;
  if (table->NewMovieFromFile(&payload->movie, payload->fileRefNum, &resourceId, nullptr,
                              newMovieActive, nullptr) != noErr)
    return Object{};
  const Rect bounds{0, 0, 240, 320};
  payload->controller = table->NewMovieController(payload->movie, &bounds, 0);
  if (!payload->controller) return Object{};
  Object player = host.newObject("MoviePlayer");
  player.get()->payload = payload.release();
  return player;
}

MovieController PlayerController(const Object& player) {
  MoviePlayerPayload* payload = PayloadOf(player.get());
  return payload ? payload->controller : nullptr;
}

void InstallMoviePlayer(Host& host) {
  host.addHostClass("MoviePlayer");
  host.addNativeProperty("MoviePlayer", "ControllerTime", "Integer", ControllerTime);
  host.addNativeProperty("MoviePlayer", "ControllerTimeScale", "Integer", ControllerTimeScale);
  host.addNativeGlobal("OpenMoviePlayer(f as FolderItem) as MoviePlayer", OpenMoviePlayerGlobal);
  host.addService("XOLMenterMovies", reinterpret_cast<void*>(&XOLMenterMovies));
  host.addService("getMoviePlayerController", reinterpret_cast<void*>(&GetMoviePlayerController));
}

}  // namespace xolmhost
