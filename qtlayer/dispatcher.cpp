// The routine table and the library's three exported entry points.
#include "qtlayer/dispatch.h"
#include "qtlayer/core/atom_containers.h"
#include "qtlayer/decompression_sequences.h"

#include "qtlayer/imaging/dib_conversion.h"
#include "qtlayer/imaging/drawing.h"
#include "qtlayer/component_kinds.h"
#include "qtlayer/core/components.h"
#include "qtlayer/sound/compression_info.h"
#include "qtlayer/core/dialog_responder.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/graphics_exporters.h"
#include "qtlayer/movies/media.h"
#include "qtlayer/movies/movie_controllers.h"
#include "qtlayer/movies/movie_files.h"
#include "qtlayer/codecs/movie_frames.h"
#include "qtlayer/movies/movies.h"
#include "qtlayer/imaging/pictures.h"
#include "qtlayer/imaging/quickdraw.h"
#include "qtlayer/sound/sound_converter.h"
#include "qtlayer/sound/sound_headers.h"
#include "qtlayer/standard_compression.h"
#include "qtlayer/standard_image_compression.h"
#include "qtlayer/codecs/image_compression.h"
#include "qtlayer/core/startup.h"
#include "qtlayer/movies/time_bases.h"
#include "qtlayer/movies/tracks.h"
#include "qtlayer/movies/user_data.h"

namespace {

constexpr QTDispatchTable kTable = {
    .version = QTL_DISPATCH_VERSION,
    .size = sizeof(QTDispatchTable),
    .EnterMovies = qtl::EnterMovies,
    .ExitMovies = qtl::ExitMovies,
    .Gestalt = qtl::Gestalt,
    .GetMoviesError = qtl::GetMoviesError,
    .NewHandle = qtl::NewHandle,
    .NewHandleClear = qtl::NewHandleClear,
    .DisposeHandle = qtl::DisposeHandle,
    .GetHandleSize = qtl::GetHandleSize,
    .SetHandleSize = qtl::SetHandleSize,
    .HLock = qtl::HLock,
    .HUnlock = qtl::HUnlock,
    .HGetState = qtl::HGetState,
    .HSetState = qtl::HSetState,
    .BlockMove = qtl::BlockMove,
    .BlockMoveData = qtl::BlockMoveData,
    .PtrToHand = qtl::PtrToHand,
    .PtrAndHand = qtl::PtrAndHand,
    .MemError = qtl::MemError,
    .NativePathNameToFSSpec = qtl::NativePathNameToFSSpec,
    .CreateMovieFile = qtl::CreateMovieFile,
    .OpenMovieFile = qtl::OpenMovieFile,
    .NewMovieFromFile = qtl::NewMovieFromFile,
    .AddMovieResource = qtl::AddMovieResource,
    .UpdateMovieResource = qtl::UpdateMovieResource,
    .CloseMovieFile = qtl::CloseMovieFile,
    .DeleteMovieFile = qtl::DeleteMovieFile,
    .DisposeMovie = qtl::DisposeMovie,
    .GetMovieTimeScale = qtl::GetMovieTimeScale,
    .SetMovieTimeScale = qtl::SetMovieTimeScale,
    .GetMovieDuration = qtl::GetMovieDuration,
    .GetMovieTimeBase = qtl::GetMovieTimeBase,
    .GetMovieTime = qtl::GetMovieTime,
    .SetMovieTime = qtl::SetMovieTime,
    .SetMovieTimeValue = qtl::SetMovieTimeValue,
    .GetMovieTrackCount = qtl::GetMovieTrackCount,
    .GetMovieIndTrack = qtl::GetMovieIndTrack,
    .GetMovieTrack = qtl::GetMovieTrack,
    .GetMovieDataSize = qtl::GetMovieDataSize,
    .GetMovieUserData = qtl::GetMovieUserData,
    .GetMoviePosterTime = qtl::GetMoviePosterTime,
    .SetMoviePosterTime = qtl::SetMoviePosterTime,
    .GetMoviePreferredRate = qtl::GetMoviePreferredRate,
    .SetMoviePreferredRate = qtl::SetMoviePreferredRate,
    .GetMovieNextInterestingTime = qtl::GetMovieNextInterestingTime,
    .NewMovieTrack = qtl::NewMovieTrack,
    .DisposeMovieTrack = qtl::DisposeMovieTrack,
    .GetTrackMovie = qtl::GetTrackMovie,
    .GetTrackMedia = qtl::GetTrackMedia,
    .GetTrackID = qtl::GetTrackID,
    .GetTrackEnabled = qtl::GetTrackEnabled,
    .SetTrackEnabled = qtl::SetTrackEnabled,
    .GetTrackDimensions = qtl::GetTrackDimensions,
    .SetTrackDimensions = qtl::SetTrackDimensions,
    .GetTrackVolume = qtl::GetTrackVolume,
    .SetTrackVolume = qtl::SetTrackVolume,
    .GetTrackDuration = qtl::GetTrackDuration,
    .GetTrackOffset = qtl::GetTrackOffset,
    .SetTrackOffset = qtl::SetTrackOffset,
    .GetTrackDataSize = qtl::GetTrackDataSize,
    .GetTrackUserData = qtl::GetTrackUserData,
    .GetTrackNextInterestingTime = qtl::GetTrackNextInterestingTime,
    .TrackTimeToMediaTime = qtl::TrackTimeToMediaTime,
    .InsertMediaIntoTrack = qtl::InsertMediaIntoTrack,
    .InsertEmptyTrackSegment = qtl::InsertEmptyTrackSegment,
    .DeleteTrackSegment = qtl::DeleteTrackSegment,
    .NewTrackMedia = qtl::NewTrackMedia,
    .DisposeTrackMedia = qtl::DisposeTrackMedia,
    .GetMediaTrack = qtl::GetMediaTrack,
    .GetMediaTimeScale = qtl::GetMediaTimeScale,
    .SetMediaTimeScale = qtl::SetMediaTimeScale,
    .GetMediaDuration = qtl::GetMediaDuration,
    .GetMediaHandlerDescription = qtl::GetMediaHandlerDescription,
    .BeginMediaEdits = qtl::BeginMediaEdits,
    .EndMediaEdits = qtl::EndMediaEdits,
    .AddMediaSample = qtl::AddMediaSample,
    .GetMediaSampleCount = qtl::GetMediaSampleCount,
    .GetMediaSampleDescriptionCount = qtl::GetMediaSampleDescriptionCount,
    .GetMediaSampleDescription = qtl::GetMediaSampleDescription,
    .GetMediaSample = qtl::GetMediaSample,
    .GetMediaNextInterestingTime = qtl::GetMediaNextInterestingTime,
    .MediaTimeToSampleNum = qtl::MediaTimeToSampleNum,
    .SampleNumToMediaTime = qtl::SampleNumToMediaTime,
    .GetMediaDataSize = qtl::GetMediaDataSize,
    .NewUserData = qtl::NewUserData,
    .DisposeUserData = qtl::DisposeUserData,
    .CountUserDataType = qtl::CountUserDataType,
    .GetNextUserDataType = qtl::GetNextUserDataType,
    .GetUserData = qtl::GetUserData,
    .AddUserData = qtl::AddUserData,
    .RemoveUserData = qtl::RemoveUserData,
    .GetUserDataText = qtl::GetUserDataText,
    .AddUserDataText = qtl::AddUserDataText,
    .RemoveUserDataText = qtl::RemoveUserDataText,
    .GetTimeBaseTime = qtl::GetTimeBaseTime,
    .SetTimeBaseTime = qtl::SetTimeBaseTime,
    .SetTimeBaseValue = qtl::SetTimeBaseValue,
    .GetTimeBaseRate = qtl::GetTimeBaseRate,
    .SetTimeBaseRate = qtl::SetTimeBaseRate,
    .NewMovieController = qtl::NewMovieController,
    .DisposeMovieController = qtl::DisposeMovieController,
    .MCGetIndMovie = qtl::MCGetIndMovie,
    .MCGetCurrentTime = qtl::MCGetCurrentTime,
    .MCDoAction = qtl::MCDoAction,
    .MCSetMovie = qtl::MCSetMovie,
    .OpenMovieController = qtl::OpenMovieController,
    // Pictures and offscreen worlds.
    .KillPicture = qtl::KillPicture,
    .SetRect = qtl::SetRect,
    .NewGWorld = qtl::NewGWorld,
    .QTNewGWorld = qtl::QTNewGWorld,
    .DisposeGWorld = qtl::DisposeGWorld,
    .GetGWorldPixMap = qtl::GetGWorldPixMap,
    .GetGWorldDevice = qtl::GetGWorldDevice,
    .LockPixels = qtl::LockPixels,
    .UnlockPixels = qtl::UnlockPixels,
    .GetPixelsState = qtl::GetPixelsState,
    .GetPixBaseAddr = qtl::GetPixBaseAddr,
    .GetPixRowBytes = qtl::GetPixRowBytes,
    .GetPixBounds = qtl::GetPixBounds,
    .GetPixPixelFormat = qtl::GetPixPixelFormat,
    .GetGWorld = qtl::GetGWorld,
    .SetGWorld = qtl::SetGWorld,
    .EraseRect = qtl::EraseRect,
    .MakeImageDescriptionForPixMap = qtl::MakeImageDescriptionForPixMap,
    .DrawPicture = qtl::DrawPicture,
    .CopyBits = qtl::CopyBits,
    .NewPictureFromDIB = qtl::NewPictureFromDIB,
    .NewDIBFromPicture = qtl::NewDIBFromPicture,
    .GetMoviePict = qtl::GetMoviePict,
    .GetMoviePosterPict = qtl::GetMoviePosterPict,
    .GetCompressionInfo = qtl::GetCompressionInfo,
    .ParseSndHeader = qtl::ParseSndHeader,
    .OpenDefaultComponent = qtl::OpenDefaultComponent,
    .CloseComponent = qtl::CloseComponent,
    .SCSetInfo = qtl::SCSetInfo,
    .SCGetInfo = qtl::SCGetInfo,
    .SCRequestImageSettings = qtl::SCRequestImageSettings,
    .SetDialogResponder = qtl::SetDialogResponder,
    .SoundConverterOpen = qtl::SoundConverterOpen,
    .SoundConverterClose = qtl::SoundConverterClose,
    .SoundConverterGetBufferSizes = qtl::SoundConverterGetBufferSizes,
    .SoundConverterBeginConversion = qtl::SoundConverterBeginConversion,
    .SoundConverterConvertBuffer = qtl::SoundConverterConvertBuffer,
    .SoundConverterEndConversion = qtl::SoundConverterEndConversion,
    .OpenADefaultComponent = qtl::OpenADefaultComponent,
    .ComponentFunctionImplemented = qtl::ComponentFunctionImplemented,
    .GraphicsExportSetInputPicture = qtl::GraphicsExportSetInputPicture,
    .GraphicsExportSetInputGWorld = qtl::GraphicsExportSetInputGWorld,
    .GraphicsExportSetOutputFile = qtl::GraphicsExportSetOutputFile,
    .GraphicsExportDoExport = qtl::GraphicsExportDoExport,
    .GraphicsExportRequestSettings = qtl::GraphicsExportRequestSettings,
    .GraphicsExportSetCompressionQuality = qtl::GraphicsExportSetCompressionQuality,
    .GraphicsExportGetCompressionQuality = qtl::GraphicsExportGetCompressionQuality,
    .GraphicsExportSetTargetDataSize = qtl::GraphicsExportSetTargetDataSize,
    .GraphicsExportGetTargetDataSize = qtl::GraphicsExportGetTargetDataSize,
    .GraphicsExportGetDefaultFileNameExtension = qtl::GraphicsExportGetDefaultFileNameExtension,
    .GraphicsExportGetOutputFileTypeAndCreator = qtl::GraphicsExportGetOutputFileTypeAndCreator,
    .GraphicsExportSetOutputFileTypeAndCreator = qtl::GraphicsExportSetOutputFileTypeAndCreator,
    .QTNewAtomContainer = qtl::QTNewAtomContainer,
    .QTDisposeAtomContainer = qtl::QTDisposeAtomContainer,
    .QTInsertChild = qtl::QTInsertChild,
    .QTCopyAtom = qtl::QTCopyAtom,
    .QTCountChildrenOfType = qtl::QTCountChildrenOfType,
    .QTFindChildByID = qtl::QTFindChildByID,
    .QTFindChildByIndex = qtl::QTFindChildByIndex,
    .QTGetAtomDataPtr = qtl::QTGetAtomDataPtr,
    .NewTimeBase = qtl::NewTimeBase,
    .DisposeTimeBase = qtl::DisposeTimeBase,
    .DecompressSequenceBeginS = qtl::DecompressSequenceBeginS,
    .CDSequenceNewDataSource = qtl::CDSequenceNewDataSource,
    .CDSequenceSetSourceData = qtl::CDSequenceSetSourceData,
    .CDSequenceSetTimeBase = qtl::CDSequenceSetTimeBase,
    .DecompressSequenceFrameWhen = qtl::DecompressSequenceFrameWhen,
    .CDSequenceEnd = qtl::CDSequenceEnd,
    .GetMaxCompressionSize = qtl::GetMaxCompressionSize,
    .CompressSequenceBegin = qtl::CompressSequenceBegin,
    .CompressSequenceFrame = qtl::CompressSequenceFrame,
    .SCRequestSequenceSettings = qtl::SCRequestSequenceSettings,
    .SCCompressSequenceBegin = qtl::SCCompressSequenceBegin,
    .SCCompressSequenceFrame = qtl::SCCompressSequenceFrame,
    .SCCompressSequenceEnd = qtl::SCCompressSequenceEnd,
    .CountOpenComponents = qtl::CountOpenComponents,
    .GetMovieDIB = qtl::GetMovieDIB,
};

}  // namespace

#define QTL_EXPORT extern "C" __attribute__((visibility("default")))

QTL_EXPORT const QTDispatchTable* QTL_CALL theQuickTimeDispatcher() noexcept { return &kTable; }

// Component calls exist so that callers can bind them; no component selector is implemented.
QTL_EXPORT ComponentResult QTL_CALL _CallComponentFunctionWithStorage(Handle, void*, void*) noexcept {
  return badComponentSelector;
}

QTL_EXPORT ComponentResult QTL_CALL _CallComponent(ComponentInstance, void*) noexcept {
  return badComponentSelector;
}
