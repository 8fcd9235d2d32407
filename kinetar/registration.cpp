// kinetar's surface, registered in this order: the classes, then the extensions of the host's
// MoviePlayer, FolderItem and Sound, then the global methods. Before anything is registered the
// host's movie support is started and the media library's version read.
#include "host/plugin_main.h"
#include "kinetar/editable_movie.h"
#include "kinetar/effects.h"
#include "kinetar/graphics_exporter.h"
#include "kinetar/movie_pictures.h"
#include "kinetar/player_position.h"
#include "kinetar/quicktime.h"
#include "kinetar/sound.h"
#include "kinetar/sound_converter.h"
#include "kinetar/sound_format.h"
#include "kinetar/track.h"
#include "kinetar/user_data.h"
#include "kinetar/video_track.h"

namespace {
using xolm::ClassRecord;
using xolm::CountOf;
using xolm::Fn;
using xolm::MethodRecord;
using xolm::PropertyRecord;
using namespace kinetar;

PropertyRecord effectSequenceProperties[] = {
    {.name = "Image", .type = "Picture", .getter = Fn(&EffectSequenceImage), .setter = nullptr},
    {.name = "Frame", .type = "Integer", .getter = xolm::kFieldAccess, .setter = xolm::kFieldAccess,
     .param = kEffectSequenceFrameOffset},
};

MethodRecord effectSequenceMethods[] = {
    {Fn(&ConstructEffectSequence), nullptr,
     "QTEffectSequence(effect as QTEffect, image1 as Picture, image2 as Picture, frames as integer)"},
};

MethodRecord getSmpteEffect{Fn(&GetQTSMPTEEffect), nullptr, "GetQTSMPTEEffect(Id as integer) As QTEffect"};
MethodRecord getCrossFadeEffect{Fn(&GetQTCrossFadeEffect), nullptr, "GetQTCrossFadeEffect() As QTEffect"};

PropertyRecord soundFormatProperties[] = {
    {.name = "Rate", .type = "Double", .getter = Fn(&SoundFormatRate), .setter = Fn(&SetSoundFormatRate)},
    {.name = "SampleSize", .type = "Integer", .getter = Fn(&SoundFormatSampleSize), .setter = Fn(&SetSoundFormatSampleSize)},
    {.name = "ChannelCount", .type = "Integer", .getter = Fn(&SoundFormatChannelCount), .setter = Fn(&SetSoundFormatChannelCount)},
    {.name = "Compression", .type = "String", .getter = Fn(&SoundFormatCompression), .setter = Fn(&SetSoundFormatCompression)},
    {.name = "SamplesPerPacket", .type = "Integer", .getter = Fn(&SoundFormatSamplesPerPacket), .setter = nullptr},
    {.name = "BytesPerSample", .type = "Integer", .getter = Fn(&SoundFormatBytesPerSample), .setter = nullptr},
    {.name = "BytesPerFrame", .type = "Integer", .getter = Fn(&SoundFormatBytesPerFrame), .setter = nullptr},
    {.name = "BytesPerPacket", .type = "Integer", .getter = Fn(&SoundFormatBytesPerPacket), .setter = nullptr},
};

MethodRecord soundFormatMethods[] = {
    {Fn(&SelectSoundSettings), nullptr, "SelectSettings() As Boolean"},
    {Fn(&ConstructSoundFormat), nullptr,
     "SoundFormat(rate As Double, SampleSize As Integer, ChannelCount As Integer, compression As String)"},
};

MethodRecord soundConverterMethods[] = {
    {Fn(&ConvertSamples), nullptr, "Convert(samples As String) As String"},
};

MethodRecord userDataMethods[] = {
    {Fn(&UserDataCount), nullptr, "UserDataCount(udType As string) As Integer"},
    {Fn(&GetUserDataItem), nullptr,
     "GetUserData(udType As string, index As Integer, ByRef value As string) As Boolean"},
    {Fn(&AddUserDataItem), nullptr, "AddUserData(udType As string, value As string)"},
    {Fn(&RemoveUserDataItem), nullptr, "RemoveUserData(udType As string, index As Integer)"},
    {Fn(&GetUserDataTextItem), nullptr,
     "GetUserDataText(udType As string, index As Integer, ByRef value As string, region As Integer) As Boolean"},
    {Fn(&SetUserDataTextItem), nullptr,
     "SetUserDataText(udType As string, index As Integer, value As string, region As Integer)"},
};

PropertyRecord trackProperties[] = {
    {.name = "Duration", .type = "Double", .getter = Fn(&TrackDuration), .setter = nullptr},
    {.name = "Enabled", .type = "Boolean", .getter = Fn(&TrackEnabled), .setter = Fn(&SetTrackEnabled)},
    {.name = "MediaType", .type = "String", .getter = Fn(&TrackMediaType), .setter = nullptr},
    {.name = "TrackOffset", .type = "Integer", .getter = Fn(&TrackOffset), .setter = Fn(&SetTrackOffset)},
    {.name = "TimeScale", .type = "Integer", .getter = Fn(&TrackTimeScale), .setter = Fn(&SetTrackTimeScale)},
    {.name = "TimeDuration", .type = "Integer", .getter = Fn(&TrackTimeDuration), .setter = nullptr},
    {.name = "TrackID", .type = "Integer", .getter = Fn(&TrackID), .setter = nullptr},
};

MethodRecord trackMethods[] = {
    {Fn(&FindFirstSample), nullptr, "FindFirstSample()"},
    {Fn(&FindNextSample), nullptr, "FindNextSample()"},
    {Fn(&FindFirstKeyFrame), nullptr, "FindFirstKeyFrame()"},
    {Fn(&FindNextKeyFrame), nullptr, "FindNextKeyFrame()"},
    {Fn(&TrackDataSize), nullptr, "DataSize(startTime as integer, durationTime As Integer) As Integer"},
};

PropertyRecord exporterProperties[] = {
    {.name = "HasSettingsDialog", .type = "Boolean", .getter = Fn(&ExporterHasSettingsDialog), .setter = nullptr},
    {.name = "DefaultExtension", .type = "String", .getter = Fn(&ExporterDefaultExtension), .setter = nullptr},
    {.name = "SettingsDescription", .type = "String", .getter = Fn(&ExporterSettingsDescription), .setter = nullptr},
    {.name = "DesiredTargetDataSize", .type = "Integer", .getter = Fn(&ExporterDesiredTargetDataSize), .setter = Fn(&SetExporterDesiredTargetDataSize)},
    {.name = "CompressionQuality", .type = "Integer", .getter = Fn(&ExporterCompressionQuality), .setter = Fn(&SetExporterCompressionQuality)},
    {.name = "OutputFileType", .type = "String", .getter = Fn(&ExporterOutputFileType), .setter = Fn(&SetExporterOutputFileType)},
    {.name = "OutputFileCreator", .type = "String", .getter = Fn(&ExporterOutputFileCreator), .setter = Fn(&SetExporterOutputFileCreator)},
};

MethodRecord exporterMethods[] = {
    {Fn(&RequestExporterSettings), nullptr, "RequestSettings As Boolean"},
    {Fn(&SavePicture), nullptr, "SavePicture(location As FolderItem, image As Picture) As Boolean"},
};

PropertyRecord movieProperties[] = {
    {.name = "TrackCount", .type = "Integer", .getter = Fn(&MovieTrackCount), .setter = nullptr},
    {.name = "Position", .type = "Double", .getter = Fn(&MoviePosition), .setter = Fn(&SetMoviePosition)},
    {.name = "Duration", .type = "Double", .getter = Fn(&MovieDuration), .setter = nullptr},
    {.name = "EOF", .type = "Boolean", .getter = Fn(&MovieEOF), .setter = nullptr},
    {.name = "Picture", .type = "Picture", .getter = Fn(&MoviePicture), .setter = nullptr},
    {.name = "Poster", .type = "Picture", .getter = Fn(&MoviePoster), .setter = nullptr},
    {.name = "UserData", .type = "QTUserData", .getter = Fn(&MovieUserData), .setter = nullptr},
    {.name = "TimeScale", .type = "Integer", .getter = Fn(&MovieTimeScale), .setter = Fn(&SetMovieTimeScale)},
    {.name = "TimeValue", .type = "Integer", .getter = Fn(&MovieTimeValue), .setter = Fn(&SetMovieTimeValue)},
    {.name = "TimeDuration", .type = "Integer", .getter = Fn(&MovieTimeDuration), .setter = nullptr},
    {.name = "Handle", .type = "Integer", .getter = Fn(&MovieHandle), .setter = nullptr},
};

MethodRecord videoTrackMethods[] = {
    {Fn(&AppendPicture), nullptr, "AppendPicture(pic As Picture)"},
    {Fn(&SelectCompressionSettings), nullptr, "SelectCompressionSettings As Boolean"},
};

MethodRecord movieMethods[] = {
    {Fn(&MovieTrack), nullptr, "Track(index as integer) As QTTrack"},
    {Fn(&NewVideoTrack), nullptr,
     "NewVideoTrack(width as integer, height as integer, timeScale as integer) As QTVideoTrack"},
    {Fn(&MovieDataSize), nullptr, "DataSize(startTime as integer, durationTime As Integer) As Integer"},
};

PropertyRecord playerProperties[] = {
    {.name = "Position", .type = "Double", .getter = Fn(&PlayerPosition), .setter = Fn(&SetPlayerPosition)},
};

MethodRecord folderItemMethods[] = {
    {Fn(&CreateMovie), nullptr, "CreateMovie() As EditableMovie"},
    {Fn(&OpenEditableMovie), nullptr, "OpenEditableMovie() As EditableMovie"},
};

PropertyRecord soundProperties[] = {
    {.name = "SampleFormat", .type = "SoundFormat", .getter = Fn(&SoundSampleFormat), .setter = nullptr},
    {.name = "Samples", .type = "String", .getter = Fn(&SoundSamples), .setter = nullptr},
};

MethodRecord getGraphicsExporter{
    Fn(&GetQTGraphicsExporter), nullptr, "GetQTGraphicsExporter(format as string) As QTGraphicsExporter"};

MethodRecord getSoundConverter{
    Fn(&GetSoundConverter), nullptr,
    "GetSoundConverter(inputFormat As SoundFormat, outputFormat As SoundFormat) As SoundConverter"};

ClassRecord playerExtension{.name = "MoviePlayer",
                            .properties = playerProperties,
                            .propertyCount = CountOf(playerProperties)};
ClassRecord folderItemExtension{.name = "FolderItem",
                                .methods = folderItemMethods,
                                .methodCount = CountOf(folderItemMethods)};
ClassRecord soundExtension{.name = "Sound",
                           .properties = soundProperties,
                           .propertyCount = CountOf(soundProperties)};

}  // namespace

namespace kinetar {
ClassRecord kSoundFormatClass{.name = "SoundFormat",
                              .dataSize = sizeof(SoundFormatData),
                              .properties = soundFormatProperties,
                              .propertyCount = CountOf(soundFormatProperties),
                              .methods = soundFormatMethods,
                              .methodCount = CountOf(soundFormatMethods)};
ClassRecord kSoundConverterClass{.name = "SoundConverter",
                                 .dataSize = sizeof(SoundConverterData),
                                 .destructor = Fn(&DestroySoundConverter),
                                 .methods = soundConverterMethods,
                                 .methodCount = CountOf(soundConverterMethods)};
ClassRecord kEffectClass{.name = "QTEffect", .dataSize = sizeof(EffectData), .destructor = Fn(&DestroyEffect)};
ClassRecord kEffectSequenceClass{.name = "QTEffectSequence",
                                 .dataSize = sizeof(EffectSequenceData),
                                 .destructor = Fn(&DestroyEffectSequence),
                                 .properties = effectSequenceProperties,
                                 .propertyCount = CountOf(effectSequenceProperties),
                                 .methods = effectSequenceMethods,
                                 .methodCount = CountOf(effectSequenceMethods)};
ClassRecord kUserDataClass{.name = "QTUserData",
                           .dataSize = sizeof(UserDataData),
                           .methods = userDataMethods,
                           .methodCount = CountOf(userDataMethods)};
ClassRecord kTrackClass{.name = "QTTrack",
                        .dataSize = sizeof(TrackData),
                        .destructor = Fn(&DestroyTrack),
                        .properties = trackProperties,
                        .propertyCount = CountOf(trackProperties),
                        .methods = trackMethods,
                        .methodCount = CountOf(trackMethods)};
ClassRecord kVideoTrackClass{.name = "QTVideoTrack",
                             .superName = "QTTrack",
                             .dataSize = kVideoTrackDataSize,
                             .destructor = Fn(&DestroyVideoTrack),
                             .methods = videoTrackMethods,
                             .methodCount = CountOf(videoTrackMethods)};
ClassRecord kGraphicsExporterClass{.name = "QTGraphicsExporter",
                                   .dataSize = sizeof(GraphicsExporterData),
                                   .destructor = Fn(&DestroyGraphicsExporter),
                                   .properties = exporterProperties,
                                   .propertyCount = CountOf(exporterProperties),
                                   .methods = exporterMethods,
                                   .methodCount = CountOf(exporterMethods)};
ClassRecord kEditableMovieClass{.name = "EditableMovie",
                                .dataSize = sizeof(EditableMovieData),
                                .destructor = Fn(&DestroyEditableMovie),
                                .properties = movieProperties,
                                .propertyCount = CountOf(movieProperties),
                                .methods = movieMethods,
                                .methodCount = CountOf(movieMethods)};
}  // namespace kinetar

void xolm::RegisterDeliverable() {
  host::XOLMenterMovies();
  ReadMediaVersion();

  host::PluginRegisterClass(&kSoundFormatClass);
  host::PluginRegisterClass(&kSoundConverterClass);
  host::PluginRegisterClass(&kEffectClass);
  host::PluginRegisterClass(&kEffectSequenceClass);
  host::PluginRegisterClass(&kUserDataClass);
  host::PluginRegisterClass(&kTrackClass);
  host::PluginRegisterClass(&kVideoTrackClass);
  host::PluginRegisterClass(&kGraphicsExporterClass);
  host::PluginRegisterClass(&kEditableMovieClass);

  host::PluginRegisterClassExtension(&playerExtension);
  host::PluginRegisterClassExtension(&folderItemExtension);
  host::PluginRegisterClassExtension(&soundExtension);

  host::PluginRegisterMethod(&getGraphicsExporter);
  host::PluginRegisterMethod(&getSmpteEffect);
  host::PluginRegisterMethod(&getCrossFadeEffect);
  // After the three exporter and effect factories: the sound converter's factory, so that host
  // programs can reach SoundConverter at all.
  host::PluginRegisterMethod(&getSoundConverter);
}
