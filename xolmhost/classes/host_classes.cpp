// The host classes every host starts with, in the order they are installed.
#include "xolmhost/classes/binary_stream.h"
#include "xolmhost/classes/dialog_responder.h"
#include "xolmhost/classes/folder_item.h"
#include "xolmhost/classes/memory_block.h"
#include "xolmhost/classes/memory_block_members.h"
#include "xolmhost/classes/movie_player.h"
#include "xolmhost/classes/picture.h"
#include "xolmhost/classes/sound.h"
#include "xolmhost/host.h"

namespace xolmhost {

void Host::installHostClasses() {
  InstallMemoryBlock(*this);
  InstallMemoryBlockMembers(*this);
  InstallFolderItem(*this);
  InstallBinaryStream(*this);
  InstallMoviePlayer(*this);
  InstallPicture(*this);
  InstallSound(*this);
  InstallDialogResponder(*this);
}

}  // namespace xolmhost
