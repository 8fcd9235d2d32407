// kinetar's binding of the media library: the loader that runs while the library is not yet
// bound, one call wrapper per routine of the dispatch table, the two version flags and the
// four-char code conversions.
//
// Every wrapper first makes sure the library is bound. Until it is, a routine does nothing and
// returns -2095 (qtlNotBound) when its result is a result code; other results are then null or 0.
#pragma once

#include <type_traits>

#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

// The media library's routine table, running the loader while it is pending; null until the
// library is bound and its table has the version and size this plug-in was built against.
const QTDispatchTable* MediaTable() noexcept;

// Set at start-up from the media library's version (QuickTime 2.1 and 3.0 levels).
extern bool HasQT21;
extern bool HasQT30;
// Asks Gestalt for the version and sets both flags; on error both stay clear.
void ReadMediaVersion() noexcept;

// Up to the first four characters of `s` in reading order, space padded; four spaces for nil.
OSType FourCharCodeFromString(xolm::StringRef s) noexcept;
// A new host string of exactly four characters, most significant byte first.
xolm::StringRef StringFromFourCharCode(OSType code) noexcept;

namespace qt {

template <auto Member>
struct Routine;

template <typename R, typename... P, R (QTL_CALL* QTDispatchTable::*Member)(P...)>
struct Routine<Member> {
  static R Call(P... args) noexcept {
    const QTDispatchTable* table = MediaTable();
    if (table != nullptr) return (table->*Member)(args...);
    if constexpr (std::is_same_v<R, OSErr>) return qtlNotBound;
    else if constexpr (!std::is_void_v<R>) return R{};
  }
};

// qt::Name(args...) calls the table's routine Name.
#define KINETAR_ROUTINE(name) inline constexpr auto name = &Routine<&QTDispatchTable::name>::Call;
KINETAR_ROUTINE(Gestalt)
KINETAR_ROUTINE(GetMoviesError)
KINETAR_ROUTINE(NewHandle)
KINETAR_ROUTINE(DisposeHandle)
KINETAR_ROUTINE(GetHandleSize)
KINETAR_ROUTINE(SetHandleSize)
KINETAR_ROUTINE(HLock)
KINETAR_ROUTINE(HUnlock)
KINETAR_ROUTINE(BlockMoveData)
KINETAR_ROUTINE(MemError)
KINETAR_ROUTINE(NativePathNameToFSSpec)
KINETAR_ROUTINE(CreateMovieFile)
KINETAR_ROUTINE(OpenMovieFile)
KINETAR_ROUTINE(NewMovieFromFile)
KINETAR_ROUTINE(AddMovieResource)
KINETAR_ROUTINE(UpdateMovieResource)
KINETAR_ROUTINE(CloseMovieFile)
KINETAR_ROUTINE(DisposeMovie)
KINETAR_ROUTINE(GetMovieTimeScale)
KINETAR_ROUTINE(SetMovieTimeScale)
KINETAR_ROUTINE(GetMovieDuration)
KINETAR_ROUTINE(GetMovieTimeBase)
KINETAR_ROUTINE(GetMovieTrackCount)
KINETAR_ROUTINE(GetMovieIndTrack)
KINETAR_ROUTINE(GetMovieDataSize)
KINETAR_ROUTINE(GetMovieUserData)
// Frames of movies.
KINETAR_ROUTINE(GetMoviePict)
KINETAR_ROUTINE(GetMovieDIB)
KINETAR_ROUTINE(GetMoviePosterPict)
KINETAR_ROUTINE(GetTrackMovie)
KINETAR_ROUTINE(GetTrackMedia)
KINETAR_ROUTINE(GetTrackID)
KINETAR_ROUTINE(GetTrackEnabled)
KINETAR_ROUTINE(SetTrackEnabled)
KINETAR_ROUTINE(GetTrackDuration)
KINETAR_ROUTINE(GetTrackOffset)
KINETAR_ROUTINE(SetTrackOffset)
KINETAR_ROUTINE(GetTrackDataSize)
KINETAR_ROUTINE(GetTrackNextInterestingTime)
KINETAR_ROUTINE(GetMediaTimeScale)
KINETAR_ROUTINE(SetMediaTimeScale)
KINETAR_ROUTINE(GetMediaDuration)
KINETAR_ROUTINE(GetMediaHandlerDescription)
KINETAR_ROUTINE(CountUserDataType)
KINETAR_ROUTINE(GetUserData)
KINETAR_ROUTINE(AddUserData)
KINETAR_ROUTINE(RemoveUserData)
KINETAR_ROUTINE(GetUserDataText)
KINETAR_ROUTINE(AddUserDataText)
KINETAR_ROUTINE(MCGetIndMovie)
KINETAR_ROUTINE(MCGetCurrentTime)
KINETAR_ROUTINE(MCDoAction)
// Pictures and offscreen worlds.
KINETAR_ROUTINE(KillPicture)
KINETAR_ROUTINE(SetRect)
KINETAR_ROUTINE(NewGWorld)
KINETAR_ROUTINE(DisposeGWorld)
KINETAR_ROUTINE(GetGWorldPixMap)
KINETAR_ROUTINE(LockPixels)
KINETAR_ROUTINE(UnlockPixels)
KINETAR_ROUTINE(GetPixelsState)
KINETAR_ROUTINE(GetPixBounds)
KINETAR_ROUTINE(GetGWorld)
KINETAR_ROUTINE(SetGWorld)
KINETAR_ROUTINE(EraseRect)
KINETAR_ROUTINE(DrawPicture)
KINETAR_ROUTINE(CopyBits)
KINETAR_ROUTINE(NewPictureFromDIB)
KINETAR_ROUTINE(NewDIBFromPicture)
// Sound formats, sound headers and the standard sound dialog.
KINETAR_ROUTINE(HGetState)
KINETAR_ROUTINE(HSetState)
KINETAR_ROUTINE(GetCompressionInfo)
KINETAR_ROUTINE(ParseSndHeader)
KINETAR_ROUTINE(OpenDefaultComponent)
KINETAR_ROUTINE(CloseComponent)
KINETAR_ROUTINE(SCSetInfo)
KINETAR_ROUTINE(SCGetInfo)
KINETAR_ROUTINE(SCRequestImageSettings)
// The sound converter.
KINETAR_ROUTINE(SoundConverterOpen)
KINETAR_ROUTINE(SoundConverterClose)
KINETAR_ROUTINE(SoundConverterGetBufferSizes)
KINETAR_ROUTINE(SoundConverterBeginConversion)
KINETAR_ROUTINE(SoundConverterConvertBuffer)
KINETAR_ROUTINE(SoundConverterEndConversion)
// Graphics exporters.
KINETAR_ROUTINE(OpenADefaultComponent)
KINETAR_ROUTINE(ComponentFunctionImplemented)
KINETAR_ROUTINE(GraphicsExportSetInputPicture)
KINETAR_ROUTINE(GraphicsExportSetInputGWorld)
KINETAR_ROUTINE(GraphicsExportSetOutputFile)
KINETAR_ROUTINE(GraphicsExportDoExport)
KINETAR_ROUTINE(GraphicsExportRequestSettings)
KINETAR_ROUTINE(GraphicsExportSetCompressionQuality)
KINETAR_ROUTINE(GraphicsExportGetCompressionQuality)
KINETAR_ROUTINE(GraphicsExportSetTargetDataSize)
KINETAR_ROUTINE(GraphicsExportGetTargetDataSize)
KINETAR_ROUTINE(GraphicsExportGetDefaultFileNameExtension)
KINETAR_ROUTINE(GraphicsExportGetOutputFileTypeAndCreator)
KINETAR_ROUTINE(GraphicsExportSetOutputFileTypeAndCreator)
// Atom containers, time bases and effects.
KINETAR_ROUTINE(NewHandleClear)
KINETAR_ROUTINE(QTNewAtomContainer)
KINETAR_ROUTINE(QTDisposeAtomContainer)
KINETAR_ROUTINE(QTInsertChild)
KINETAR_ROUTINE(QTCopyAtom)
KINETAR_ROUTINE(QTNewGWorld)
KINETAR_ROUTINE(GetGWorldDevice)
KINETAR_ROUTINE(GetPixBaseAddr)
KINETAR_ROUTINE(MakeImageDescriptionForPixMap)
KINETAR_ROUTINE(NewTimeBase)
KINETAR_ROUTINE(DisposeTimeBase)
KINETAR_ROUTINE(SetTimeBaseRate)
KINETAR_ROUTINE(SetTimeBaseValue)
KINETAR_ROUTINE(DecompressSequenceBeginS)
KINETAR_ROUTINE(CDSequenceNewDataSource)
KINETAR_ROUTINE(CDSequenceSetSourceData)
KINETAR_ROUTINE(CDSequenceSetTimeBase)
KINETAR_ROUTINE(DecompressSequenceFrameWhen)
KINETAR_ROUTINE(CDSequenceEnd)
// New video tracks: tracks and media, media samples, image compression (CDSequenceEnd is above)
// and the standard image compression dialog.
KINETAR_ROUTINE(NewMovieTrack)
KINETAR_ROUTINE(NewTrackMedia)
KINETAR_ROUTINE(GetTrackDimensions)
KINETAR_ROUTINE(BeginMediaEdits)
KINETAR_ROUTINE(EndMediaEdits)
KINETAR_ROUTINE(AddMediaSample)
KINETAR_ROUTINE(InsertMediaIntoTrack)
KINETAR_ROUTINE(GetMaxCompressionSize)
KINETAR_ROUTINE(CompressSequenceBegin)
KINETAR_ROUTINE(CompressSequenceFrame)
KINETAR_ROUTINE(SCRequestSequenceSettings)
KINETAR_ROUTINE(SCCompressSequenceBegin)
KINETAR_ROUTINE(SCCompressSequenceFrame)
KINETAR_ROUTINE(SCCompressSequenceEnd)
#undef KINETAR_ROUTINE

}  // namespace qt
}  // namespace kinetar
