// The MoviePlayer host class and the host's movie services. A MoviePlayer plays one movie file
// through a movie controller of the media library (libqtlayer.so); plug-ins reach the controller
// through getMoviePlayerController, and XOLMenterMovies starts the host's movie support.
//
// The host binds the media library on first need: the copy the process already has, or else
// libqtlayer.so beside one of the loaded plug-ins.
#pragma once

#include <string>

#include "qtlayer/dispatch.h"

namespace xolmhost {

class Host;
class Object;

// Registers the class, its members, the OpenMoviePlayer global and the two movie services.
void InstallMoviePlayer(Host& host);

// The media library's routine table as the host binds it; null when there is none.
const QTDispatchTable* HostMediaTable(Host& host);

// A MoviePlayer playing the movie in the file at `path`, or nil when the media library is
// missing or the file holds no movie.
Object OpenMoviePlayer(Host& host, const std::string& path);

// The controller a MoviePlayer plays its movie with; null for one opened on nothing.
MovieController PlayerController(const Object& player);

}  // namespace xolmhost
