/* The routine table that libqtlayer.so hands to its callers.
 *
 * libqtlayer.so exports three names: _CallComponentFunctionWithStorage, _CallComponent and
 * theQuickTimeDispatcher. A caller binds all three, then calls theQuickTimeDispatcher() once and
 * keeps the table it returns; the table is static and valid for as long as the library stays
 * loaded. The table starts with its protocol version and its size in bytes, then function
 * pointers. Routines are only ever appended, so a caller checks
 *   table->version == QTL_DISPATCH_VERSION && table->size >= the size it was compiled against
 * and may then use every routine it knows about.
 *
 * All types are plain C. Integers keep the widths of the 32-bit interface (long == 32 bits);
 * structures that describe samples use 2-byte packing. Routines never throw and never abort:
 * failures are result codes (OSErr, 0 = success), nil references, and the last error that
 * GetMoviesError() / MemError() report. Everything is single-threaded: one caller thread.
 * References (movies, tracks, media, user data lists, handles) that are null, disposed of or not
 * made by the library are refused with an error (invalidMovie, invalidTrack, invalidMedia,
 * paramErr for user data, nilHandleErr / memWZErr for handles) and never followed. No reference
 * the library makes ever has the value of one disposed of earlier, so a disposed one stays
 * refused for good.
 *
 * The header reads by area, each under a ==== heading: the shared types and result codes, then
 * the types of the core (handles, components, dialogs; qtlayer/core/), movies (qtlayer/movies/),
 * imaging (qtlayer/imaging/) and sound (qtlayer/sound/), graphics exporters, effects and image
 * compression, then the routine table. The table is one structure whose order is the interface,
 * so it stays whole: its first block (version 1: start, handles, files, movies, tracks, media,
 * user data, time bases, controllers) and each block appended since (pictures and worlds, frames
 * of movies, sound, graphics exporters, atom containers and effects, image compression) carry
 * their own ---- heading.
 */
#ifndef QTLAYER_DISPATCH_H
#define QTLAYER_DISPATCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define QTL_CALL __cdecl
#else
#define QTL_CALL
#endif

#define QTL_DISPATCH_VERSION 1u

/* ==== Shared: basic types, four-char codes, result codes ====================================== */

typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef int32_t ComponentResult;
typedef uint32_t OSType;         /* four-char code, first character in the most significant byte */
typedef int32_t Fixed;           /* 16.16 */
typedef int32_t Size;
typedef uint8_t Boolean;
typedef int8_t SignedByte;
typedef int16_t ScriptCode;
typedef char* Ptr;
typedef Ptr* Handle;             /* *h is the block's current address (it may move while unlocked) */
typedef unsigned char Str255[256];  /* length byte, then up to 255 bytes */
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;

typedef int32_t TimeValue;       /* signed count of time units */
typedef int32_t TimeScale;       /* units per second */

/* Opaque references: valid until disposed of by their owner. */
typedef struct QTLMovie* Movie;
typedef struct QTLTrack* Track;
typedef struct QTLMedia* Media;
typedef struct QTLUserData* UserData;
typedef struct QTLTimeBase* TimeBase;
typedef struct QTLMovieController* MovieController;
typedef struct QTLComponent* ComponentInstance;

/* A 64-bit time value split in two words, low word first (little-endian order in memory). */
typedef struct CompTimeValue {
  uint32_t lo;
  int32_t hi;
} CompTimeValue;

typedef struct TimeRecord {
  CompTimeValue value;
  TimeScale scale;
  TimeBase base;
} TimeRecord;

typedef struct Rect {
  int16_t top, left, bottom, right;
} Rect;

#define QTL_FOUR_CC(a, b, c, d) \
  (((OSType)(uint8_t)(a) << 24) | ((OSType)(uint8_t)(b) << 16) | ((OSType)(uint8_t)(c) << 8) | (OSType)(uint8_t)(d))

enum {
  gestaltQuickTime = 0x7174696D,  /* 'qtim': the version, 0xMMmmb000 */
  VideoMediaType = 0x76696465,    /* 'vide' */
  SoundMediaType = 0x736F756E,    /* 'soun' */
  TextMediaType = 0x74657874      /* 'text' */
};

/* Result codes. */
enum {
  noErr = 0,
  paramErr = -50,
  dskFulErr = -34,
  ioErr = -36,
  fnOpnErr = -38,
  eofErr = -39,
  tmfoErr = -42,                  /* too many files open */
  fnfErr = -43,
  wPrErr = -44,
  fLckdErr = -45,
  fBsyErr = -47,                  /* file in use by an open movie file or movie */
  dupFNErr = -48,
  opWrErr = -49,
  permErr = -54,
  wrPermErr = -61,
  memFullErr = -108,
  nilHandleErr = -109,
  memWZErr = -111,
  dirNFErr = -120,
  userCanceledErr = -128,         /* a dialog the user cancelled */
  gestaltUndefSelectorErr = -5551,
  couldNotResolveDataRef = -2000,
  badImageDescription = -2001,
  badPublicMovieAtom = -2002,     /* a movie atom that does not parse */
  cantFindHandler = -2003,
  invalidMedia = -2008,
  invalidTrack = -2009,
  invalidMovie = -2010,
  invalidSampleTable = -2011,
  invalidDataRef = -2012,
  invalidDuration = -2014,
  invalidTime = -2015,
  badEditList = -2017,
  movieToolboxUninitialized = -2020,
  invalidEditState = -2023,       /* media edits not begun */
  userDataItemNotFound = -2026,
  maxSizeToGrowTooSmall = -2027,
  badTrackIndex = -2028,
  timeNotInTrack = -2031,
  timeNotInMedia = -2032,
  internalQuickTimeError = -2034,
  invalidSampleNum = -2037,
  invalidSampleDescIndex = -2039,
  invalidSampleDescription = -2041,
  dataNotOpenForRead = -2042,
  dataNotOpenForWrite = -2043,
  noMovieFound = -2048,
  featureUnsupported = -2053,
  badComponentSelector = -2070,   /* component call we do not implement */
  qtlNotBound = -2095,            /* the caller's own: the library is not (yet) bound */
  fileChangedErr = -2096          /* another program changed or replaced the file since it was
                                     opened: nothing is written into it */
};

/* Decompression results (frames of movies). */
enum {
  codecErr = -8960,               /* a sample that does not decode */
  noCodecErr = -8961              /* no decoder for the sample's codec */
};

/* ==== Core: handles =========================================================================== */

/* HGetState / HSetState bits. */
enum { kHandleIsLockedBit = 0x80 };

/* ==== Core: atom containers =================================================================== */

/* An atom container is a handle: a 12-byte header (zero), then one root atom of type 'sean' and
 * id 1. Atoms have 20-byte big-endian headers (size with everything inside, type, id, reserved,
 * child count, reserved) and hold either data or child atoms. A QTAtom is the offset of an atom's
 * header in its container; kParentAtomIsContainer names the root. Ids are unique among the
 * siblings of one type; indexes count the siblings of one type from 1. */
typedef Handle QTAtomContainer;
typedef int32_t QTAtom;
typedef OSType QTAtomType;
typedef int32_t QTAtomID;
enum { kParentAtomIsContainer = 0 };
enum {
  invalidAtomErr = -2111,             /* no atom there, or a leaf that holds data as a parent */
  invalidAtomContainerErr = -2112,    /* sizes, counts or nesting that do not hold together */
  duplicateAtomTypeAndIDErr = -2113
};

/* ==== Movies: files, sample descriptions, flags =============================================== */

/* A file specification: on this platform simply the native path of the file. The directory
 * that holds it exists; the file itself need not. */
#define QTL_MAX_PATH 1024
typedef struct FSSpec {
  char path[QTL_MAX_PATH]; /* zero-terminated native path */
} FSSpec;

#pragma pack(push, 2)
/* Sample descriptions live in handles in native byte order; the file writer converts them.
 * Bytes past the fixed fields (extension atoms, codec data) are kept as the file has them. */
typedef struct SampleDescription {
  int32_t descSize;      /* whole description in bytes */
  OSType dataFormat;     /* codec / sound format four-char code */
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;  /* 1 */
} SampleDescription;

typedef struct ImageDescription {
  int32_t idSize;        /* 86 + extensions */
  OSType cType;
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int16_t version;
  int16_t revisionLevel;
  OSType vendor;
  uint32_t temporalQuality;
  uint32_t spatialQuality;
  int16_t width;
  int16_t height;
  Fixed hRes;
  Fixed vRes;
  int32_t dataSize;
  int16_t frameCount;
  unsigned char name[32]; /* Pascal string */
  int16_t depth;
  int16_t clutID;
} ImageDescription;

typedef struct SoundDescription {
  int32_t descSize;      /* 36 for version 0 */
  OSType dataFormat;
  int32_t resvd1;
  int16_t resvd2;
  int16_t dataRefIndex;
  int16_t version;
  int16_t revlevel;
  int32_t vendor;
  int16_t numChannels;
  int16_t sampleSize;
  int16_t compressionID;
  int16_t packetSize;
  Fixed sampleRate;      /* unsigned 16.16 */
} SoundDescription;
#pragma pack(pop)

typedef SampleDescription** SampleDescriptionHandle;
typedef ImageDescription** ImageDescriptionHandle;
typedef SoundDescription** SoundDescriptionHandle;

#ifdef __cplusplus
static_assert(sizeof(SampleDescription) == 16, "sample description header");
static_assert(sizeof(ImageDescription) == 86, "image description");
static_assert(sizeof(SoundDescription) == 36, "sound description");
#endif

/* File permissions for OpenMovieFile. */
enum { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };

/* newMovieFlags / createMovieFileFlags. */
enum {
  newMovieActive = 1 << 0,
  newMovieDontResolveDataRefs = 1 << 1,
  newMovieDontAskUnresolvedDataRefs = 1 << 2
};
#define createMovieFileDeleteCurFile ((int32_t)0x80000000)
#define createMovieFileDontCreateMovie ((int32_t)0x40000000)
#define createMovieFileDontOpenFile ((int32_t)0x20000000)

/* GetTrackNextInterestingTime / GetMediaNextInterestingTime flags. */
enum {
  nextTimeMediaSample = 1 << 0,
  nextTimeMediaEdit = 1 << 1,
  nextTimeTrackEdit = 1 << 2,
  nextTimeSyncSample = 1 << 3,
  nextTimeStep = 1 << 4,
  nextTimeEdgeOK = 1 << 14,
  nextTimeIgnoreActiveSegment = 1 << 15
};

/* AddMediaSample sampleFlags. */
enum { mediaSampleNotSync = 1 << 0 };

/* Movie controller actions (MCDoAction). */
enum {
  mcActionIdle = 1,
  mcActionDraw = 2,
  mcActionPlay = 8,             /* params: Fixed rate, passed by value in the pointer */
  mcActionGoToTime = 12,        /* params: const TimeRecord* */
  mcActionGetVolume = 14,
  mcActionSetVolume = 15,
  mcActionGetPlayRate = 19      /* params: Fixed* */
};

/* ==== Imaging: offscreen worlds and pictures ================================================== */

/* Offscreen worlds: NewGWorld flags, GetPixelsState bits and pixel formats. */
enum {
  pixelsLocked = 0x80,           /* GetPixelsState: the pixels are locked */
  useTempMem = 1 << 2            /* NewGWorld: take the pixels from temporary memory */
};
enum {
  k16BE555PixelFormat = 0x00000010, /* 16-bit: big-endian xRRRRRGG GGGBBBBB */
  k24RGBPixelFormat = 0x00000018,   /* 24-bit: bytes R, G, B */
  k32ARGBPixelFormat = 0x00000020,  /* 32-bit: bytes A, R, G, B */
  k24BGRPixelFormat = 0x32344247    /* '24BG': bytes B, G, R */
};

/* A picture: a handle (made by this library; NewHandle's rules apply) whose block starts with
 * the picture's size and frame. What follows the frame is the library's own: one bitmap of
 * 32-bit pixels at the frame's size. Pictures are made by the DIB conversion and by frames of
 * movies, and disposed of with KillPicture. */
typedef struct Picture {
  int16_t picSize;  /* low 16 bits of the block's size */
  Rect picFrame;    /* (0, 0) to (height, width) */
} Picture;
typedef Picture* PicPtr;
typedef PicPtr* PicHandle;

/* Offscreen worlds, their pixel maps and devices: references valid until DisposeGWorld. A world
 * is also a port; the current port and device are changed with SetGWorld. */
typedef struct QTLGWorld* GWorldPtr;
typedef GWorldPtr CGrafPtr;
typedef struct QTLPixMap* PixMapHandle;
typedef struct QTLGDevice* GDHandle;
typedef void* CTabHandle;        /* colour tables are not used: always null */
typedef uint32_t GWorldFlags;

/* ==== Sound, components and dialogs =========================================================== */

/* Sound formats (four-char codes) and the compression ids of compression information. */
enum {
  kOffsetBinary = 0x72617720,             /* 'raw ': 8-bit unsigned, 0x80 silence */
  kTwosComplement = 0x74776F73,           /* 'twos': 8- or 16-bit signed, big-endian */
  k16BitLittleEndianFormat = 0x736F7774,  /* 'sowt': 8- or 16-bit signed, little-endian */
  k24BitFormat = 0x696E3234,              /* 'in24' */
  k32BitFormat = 0x696E3332,              /* 'in32' */
  kFloat32Format = 0x666C3332,            /* 'fl32' */
  kFloat64Format = 0x666C3634,            /* 'fl64' */
  kULawCompression = 0x756C6177,          /* 'ulaw' */
  kALawCompression = 0x616C6177,          /* 'alaw' */
  kIMACompression = 0x696D6134,           /* 'ima4' */
  kMACE3Compression = 0x4D414333,         /* 'MAC3' */
  kMACE6Compression = 0x4D414336          /* 'MAC6' */
};
enum {
  notCompressed = 0,
  fixedCompression = -1,   /* the format field names the compression */
  variableCompression = -2,
  threeToOne = 3,          /* MACE 3:1 */
  sixToOne = 4             /* MACE 6:1 */
};

/* Sound results. */
enum {
  badFormat = -206,              /* a sound resource that does not parse */
  siInvalidCompression = -223,   /* a format this library does not know */
  invalidComponentID = -3000     /* a component instance not opened here, or closed */
};

/* Compression information: the packet figures of one format (GetCompressionInfo). */
#pragma pack(push, 2)
typedef struct CompressionInfo {
  int32_t recordSize;        /* 20 */
  OSType format;
  int16_t compressionID;
  uint16_t samplesPerPacket; /* frames one packet yields */
  uint16_t bytesPerPacket;   /* bytes of one channel's packet */
  uint16_t bytesPerFrame;    /* bytes of one packet of every channel */
  uint16_t bytesPerSample;   /* 1 for 8-bit samples, else 2 */
  int16_t futureUse1;
} CompressionInfo;
#pragma pack(pop)

/* One side of a sound: what ParseSndHeader reports and what a sound converter is opened with. */
typedef struct SoundComponentData {
  int32_t flags;
  OSType format;
  int16_t numChannels;
  int16_t sampleSize;      /* bits of one decoded sample */
  uint32_t sampleRate;     /* unsigned 16.16 */
  int32_t sampleCount;
  uint8_t* buffer;
  int32_t reserved;
} SoundComponentData;

#ifdef __cplusplus
static_assert(sizeof(CompressionInfo) == 20, "compression information");
static_assert(sizeof(SoundComponentData) == 28, "sound component data");
#endif

/* Components, opened by type and subtype. */
enum {
  StandardCompressionType = 0x73636469,          /* 'scdi': the standard settings dialogs */
  StandardCompressionSubTypeSound = 0x736F756E   /* 'soun' */
};
/* Settings of the standard sound dialog (SCSetInfo / SCGetInfo); `info` points at the field. */
enum {
  scSoundSampleRateType = 0x73737274,    /* 'ssrt': uint32_t, unsigned 16.16 */
  scSoundSampleSizeType = 0x73737373,    /* 'ssss': int16_t bits */
  scSoundChannelCountType = 0x73736363,  /* 'sscc': int16_t */
  scSoundCompressionType = 0x73736374    /* 'ssct': OSType */
};
/* SCRequestImageSettings and SCRequestSequenceSettings: 0 confirmed, scUserCancelled cancelled,
 * negative an error. */
enum { scUserCancelled = 1 };

/* The host's answer to a modal dialog. The library calls it with the dialog's name and the
 * settings the dialog opens with, as text: name=value pairs separated by spaces. To confirm, the
 * responder writes the chosen settings in the same form into `chosen` (zero-terminated, at most
 * `chosenCapacity` bytes with the zero) and returns 1; names it leaves out keep their preset
 * values. To cancel it returns 0. With no responder installed every dialog is cancelled. */
typedef Boolean (QTL_CALL *DialogResponderProc)(void* refCon, const char* dialogName,
                                                const char* presetSettings, char* chosen,
                                                int32_t chosenCapacity);

/* A converter made by SoundConverterOpen; valid until SoundConverterClose. */
typedef struct QTLSoundConverter* SoundConverter;

/* ==== Graphics exporters ===================================================================== */

/* Graphics exporters: components of type 'grex', one per image file format, the subtype naming
 * the format: 'PNGf', 'JPEG', 'BMPf', 'TIFF', 'GIFf', 'TPIC' (Targa), 'PICT', 'qtif' (QuickTime
 * Image) and 'WEBP'. Compression qualities run from codecMinQuality to codecMaxQuality, and
 * codecLosslessQuality above them. */
enum { GraphicsExporterComponentType = 0x67726578 /* 'grex' */ };
typedef uint32_t CodecQ;
enum {
  codecMinQuality = 0,
  codecLowQuality = 0x100,
  codecNormalQuality = 0x200,
  codecHighQuality = 0x300,
  codecMaxQuality = 0x3FF,
  codecLosslessQuality = 0x400
};
/* The exporter calls by number, for ComponentFunctionImplemented. */
enum {
  kGraphicsExportSetInputPictureSelect = 1,
  kGraphicsExportSetInputGWorldSelect = 2,
  kGraphicsExportSetOutputFileSelect = 3,
  kGraphicsExportDoExportSelect = 4,
  kGraphicsExportRequestSettingsSelect = 5,
  kGraphicsExportSetCompressionQualitySelect = 6,
  kGraphicsExportGetCompressionQualitySelect = 7,
  kGraphicsExportSetTargetDataSizeSelect = 8,
  kGraphicsExportGetTargetDataSizeSelect = 9,
  kGraphicsExportGetDefaultFileNameExtensionSelect = 10,
  kGraphicsExportGetOutputFileTypeAndCreatorSelect = 11,
  kGraphicsExportSetOutputFileTypeAndCreatorSelect = 12
};

/* ==== Effects: decompression sequences ======================================================== */

/* Decompression sequences render two-source effects ('dslv' the cross dissolve; 'smpt', 'smp2',
 * 'smp3', 'smp4' the SMPTE wipes) into a port. Sequences and their data sources are numbers,
 * 0 for none. */
typedef int32_t ImageSequence;
typedef int32_t ImageSequenceDataSource;
typedef uint32_t CodecFlags;
typedef void* MatrixRecordPtr;             /* not used: always null */
typedef void* RgnHandle;                   /* not used: always null */
typedef ComponentInstance DecompressorComponent;  /* null: any */

/* When a frame is shown: value / scale, and with icmFrameTimeHasVirtualStartTimeAndDuration
 * within virtualStartTime and virtualDuration (both in scale units). */
typedef struct ICMFrameTimeRecord {
  CompTimeValue value;
  TimeScale scale;
  TimeBase base;
  int32_t duration;
  Fixed rate;
  int32_t recordSize;  /* 48 */
  int32_t frameNumber;
  int32_t flags;
  CompTimeValue virtualStartTime;
  int32_t virtualDuration;
} ICMFrameTimeRecord;
#ifdef __cplusplus
static_assert(sizeof(ICMFrameTimeRecord) == 48, "frame time record");
#endif
enum { icmFrameTimeHasVirtualStartTimeAndDuration = 1 << 0 };
enum { ditherCopy = 64 };

/* ==== Codecs: image compression and its standard dialog ====================================== */

/* Compressor types: 'raw ' (uncompressed), 'jpeg', 'png ', 'avc1' (H.264, when the build includes
 * it) and 'mp4v' (MPEG-4 part 2). There is one compressor per type, so a CompressorComponent
 * names nothing more: any value, null (anyCodec) included, selects it. Compression sequences are
 * ImageSequence numbers as decompression sequences are, never the same number as a running one
 * of either kind; CDSequenceEnd ends both. */
typedef OSType CodecType;
typedef void* CompressorComponent;

/* The standard image compression dialog (StandardCompressionType, StandardCompressionSubType)
 * and its settings (SCGetInfo / SCSetInfo). */
enum {
  StandardCompressionSubType = 0x696D6167,  /* 'imag' */
  scSpatialSettingsType = 0x7370746C,       /* 'sptl': SCSpatialSettings */
  scTemporalSettingsType = 0x7470726C       /* 'tprl': SCTemporalSettings */
};
#pragma pack(push, 2)
typedef struct SCSpatialSettings {
  CodecType codecType;
  CompressorComponent codec;
  int16_t depth;           /* of the frames compressed: 16, 24 or 32 */
  CodecQ spatialQuality;
} SCSpatialSettings;
typedef struct SCTemporalSettings {
  CodecQ temporalQuality;
  Fixed frameRate;         /* frames per second, 16.16; 0: as the frames come */
  int32_t keyFrameRate;    /* a key frame every so many frames; 0: only where needed */
} SCTemporalSettings;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(SCSpatialSettings) == 10 + sizeof(void*), "spatial settings");
static_assert(sizeof(SCTemporalSettings) == 12, "temporal settings");
#endif

/* ==== The routine table ======================================================================= */

typedef struct QTDispatchTable {
  uint32_t version; /* QTL_DISPATCH_VERSION */
  uint32_t size;    /* sizeof the table as built into the library */

  /* ---- Start, handles, files and movies (the first version) ---- */

  /* Start and stop. EnterMovies is the host's movie start; every routine also works without it. */
  OSErr (QTL_CALL *EnterMovies)(void);
  void (QTL_CALL *ExitMovies)(void);
  OSErr (QTL_CALL *Gestalt)(OSType selector, int32_t* response);
  OSErr (QTL_CALL *GetMoviesError)(void);

  /* Handles and memory. Blocks are owned by whoever made them and freed with DisposeHandle. */
  Handle (QTL_CALL *NewHandle)(Size byteCount);
  Handle (QTL_CALL *NewHandleClear)(Size byteCount);
  void (QTL_CALL *DisposeHandle)(Handle h);
  Size (QTL_CALL *GetHandleSize)(Handle h);
  void (QTL_CALL *SetHandleSize)(Handle h, Size newSize);  /* MemError: memFullErr, memWZErr... */
  void (QTL_CALL *HLock)(Handle h);
  void (QTL_CALL *HUnlock)(Handle h);
  SignedByte (QTL_CALL *HGetState)(Handle h);
  void (QTL_CALL *HSetState)(Handle h, SignedByte flags);
  void (QTL_CALL *BlockMove)(const void* src, void* dst, Size byteCount);     /* overlap allowed */
  void (QTL_CALL *BlockMoveData)(const void* src, void* dst, Size byteCount); /* overlap allowed */
  OSErr (QTL_CALL *PtrToHand)(const void* src, Handle* dstHandle, int32_t size);
  OSErr (QTL_CALL *PtrAndHand)(const void* src, Handle h, int32_t size);
  OSErr (QTL_CALL *MemError)(void);

  /* Files. File reference numbers are positive; 0 means none. The creator code is accepted and
   * has no meaning on this platform. A movie's samples live in the file it was made in or read
   * from; it saves only into that file (invalidDataRef otherwise). A file opened with fsRdPerm
   * becomes writable when a movie is saved into it or samples are added (wrPermErr when the
   * system refuses). NewMovieFromFile and AddMovieResource report resId -1: the movie atom is in
   * the file's data, and UpdateMovieResource ignores the id it is given. */
  /* The directory must exist (dirNFErr); the file need not. Relative paths become absolute. */
  OSErr (QTL_CALL *NativePathNameToFSSpec)(const char* path, FSSpec* spec, int32_t flags);
  /* createMovieFileDeleteCurFile replaces an existing file (dupFNErr without it); the movie is
   * empty, time scale 600. Movies have no inactive state here: newMovieActive is accepted and
   * changes nothing. A controller draws nothing, so its rectangle is not kept either. */
  OSErr (QTL_CALL *CreateMovieFile)(const FSSpec* spec, OSType creator, ScriptCode scriptTag,
                                    int32_t createMovieFileFlags, int16_t* resRefNum,
                                    Movie* newMovie);
  OSErr (QTL_CALL *OpenMovieFile)(const FSSpec* spec, int16_t* resRefNum, SignedByte permission);
  OSErr (QTL_CALL *NewMovieFromFile)(Movie* theMovie, int16_t resRefNum, int16_t* resId,
                                     StringPtr resName, int16_t newMovieFlags,
                                     Boolean* dataRefWasChanged);
  OSErr (QTL_CALL *AddMovieResource)(Movie theMovie, int16_t resRefNum, int16_t* resId,
                                     ConstStringPtr resName);
  OSErr (QTL_CALL *UpdateMovieResource)(Movie theMovie, int16_t resRefNum, int16_t resId,
                                        ConstStringPtr resName);
  OSErr (QTL_CALL *CloseMovieFile)(int16_t resRefNum);
  OSErr (QTL_CALL *DeleteMovieFile)(const FSSpec* spec);

  /* Movies. A movie owns its tracks, media, user data and time base. Its duration is its longest
   * track's, each track's the sum of its edits (its whole media when it has no edit list). */
  void (QTL_CALL *DisposeMovie)(Movie theMovie);
  TimeScale (QTL_CALL *GetMovieTimeScale)(Movie theMovie);
  /* Converts the movie's edit durations, poster, preview and selection times to the new scale. */
  void (QTL_CALL *SetMovieTimeScale)(Movie theMovie, TimeScale timeScale);
  TimeValue (QTL_CALL *GetMovieDuration)(Movie theMovie);
  TimeBase (QTL_CALL *GetMovieTimeBase)(Movie theMovie);
  TimeValue (QTL_CALL *GetMovieTime)(Movie theMovie, TimeRecord* currentTime); /* may be null */
  void (QTL_CALL *SetMovieTime)(Movie theMovie, const TimeRecord* newTime);
  void (QTL_CALL *SetMovieTimeValue)(Movie theMovie, TimeValue newTime);
  int32_t (QTL_CALL *GetMovieTrackCount)(Movie theMovie);
  Track (QTL_CALL *GetMovieIndTrack)(Movie theMovie, int32_t index);        /* 1-based */
  Track (QTL_CALL *GetMovieTrack)(Movie theMovie, int32_t trackID);
  int32_t (QTL_CALL *GetMovieDataSize)(Movie theMovie, TimeValue startTime, TimeValue duration);
  UserData (QTL_CALL *GetMovieUserData)(Movie theMovie);
  TimeValue (QTL_CALL *GetMoviePosterTime)(Movie theMovie);
  void (QTL_CALL *SetMoviePosterTime)(Movie theMovie, TimeValue posterTime);
  Fixed (QTL_CALL *GetMoviePreferredRate)(Movie theMovie);
  void (QTL_CALL *SetMoviePreferredRate)(Movie theMovie, Fixed rate);
  /* The earliest answer of GetTrackNextInterestingTime over the enabled tracks whose media type is
   * one of whichMediaTypes (every type when numMediaTypes is 0). */
  void (QTL_CALL *GetMovieNextInterestingTime)(Movie theMovie, int16_t interestingTimeFlags,
                                               int16_t numMediaTypes, const OSType* whichMediaTypes,
                                               TimeValue time, Fixed rate,
                                               TimeValue* interestingTime,
                                               TimeValue* interestingDuration);

  /* Tracks. */
  Track (QTL_CALL *NewMovieTrack)(Movie theMovie, Fixed width, Fixed height, int16_t trackVolume);
  void (QTL_CALL *DisposeMovieTrack)(Track theTrack);
  Movie (QTL_CALL *GetTrackMovie)(Track theTrack);
  Media (QTL_CALL *GetTrackMedia)(Track theTrack);
  int32_t (QTL_CALL *GetTrackID)(Track theTrack);
  Boolean (QTL_CALL *GetTrackEnabled)(Track theTrack);
  void (QTL_CALL *SetTrackEnabled)(Track theTrack, Boolean isEnabled);
  void (QTL_CALL *GetTrackDimensions)(Track theTrack, Fixed* width, Fixed* height);
  void (QTL_CALL *SetTrackDimensions)(Track theTrack, Fixed width, Fixed height);
  int16_t (QTL_CALL *GetTrackVolume)(Track theTrack);
  void (QTL_CALL *SetTrackVolume)(Track theTrack, int16_t volume);
  TimeValue (QTL_CALL *GetTrackDuration)(Track theTrack);                   /* movie units */
  TimeValue (QTL_CALL *GetTrackOffset)(Track theTrack);
  void (QTL_CALL *SetTrackOffset)(Track theTrack, TimeValue movieOffsetTime);
  int32_t (QTL_CALL *GetTrackDataSize)(Track theTrack, TimeValue startTime, TimeValue duration);
  UserData (QTL_CALL *GetTrackUserData)(Track theTrack);
  /* Writes *interestingTime (and *interestingDuration when asked) only when there is a next
   * interesting time; when there is none both are left untouched and no error is set. Times are
   * mapped through the edit list: a sample's time is the first track time at which it shows, and
   * the start of each edit that shows media counts as a sample time. Searches go forward; a
   * negative rate is paramErr. Each call costs O(log n) in samples and edits. */
  void (QTL_CALL *GetTrackNextInterestingTime)(Track theTrack, int16_t interestingTimeFlags,
                                               TimeValue time, Fixed rate,
                                               TimeValue* interestingTime,
                                               TimeValue* interestingDuration);
  TimeValue (QTL_CALL *TrackTimeToMediaTime)(TimeValue value, Track theTrack); /* -1: none */
  /* trackStart -1 means the end of the track. A track without an edit list (which plays its whole
   * media) gets its first edit list from the first insertion. */
  OSErr (QTL_CALL *InsertMediaIntoTrack)(Track theTrack, TimeValue trackStart,
                                         TimeValue mediaTime, TimeValue mediaDuration,
                                         Fixed mediaRate);
  OSErr (QTL_CALL *InsertEmptyTrackSegment)(Track dstTrack, TimeValue dstIn,
                                            TimeValue dstDuration);
  OSErr (QTL_CALL *DeleteTrackSegment)(Track theTrack, TimeValue startTime, TimeValue duration);

  /* Media. dataRef must be null: the media data goes into the movie's own file. A time scale of 0
   * takes the movie's. One media per track. */
  Media (QTL_CALL *NewTrackMedia)(Track theTrack, OSType mediaType, TimeScale timeScale,
                                  Handle dataRef, OSType dataRefType);
  void (QTL_CALL *DisposeTrackMedia)(Media theMedia);
  Track (QTL_CALL *GetMediaTrack)(Media theMedia);
  TimeScale (QTL_CALL *GetMediaTimeScale)(Media theMedia);
  void (QTL_CALL *SetMediaTimeScale)(Media theMedia, TimeScale timeScale);
  TimeValue (QTL_CALL *GetMediaDuration)(Media theMedia);
  /* Any out-argument may be null. */
  void (QTL_CALL *GetMediaHandlerDescription)(Media theMedia, OSType* mediaType,
                                              StringPtr creatorName, OSType* creatorManufacturer);
  /* AddMediaSample needs BeginMediaEdits first (invalidEditState); the bytes go into the movie
   * file's media data at once. */
  OSErr (QTL_CALL *BeginMediaEdits)(Media theMedia);
  OSErr (QTL_CALL *EndMediaEdits)(Media theMedia);
  /* Copies `size` bytes from dataIn at inOffset into the movie's data; numberOfSamples samples of
   * equal size size/numberOfSamples, each durationPerSample long. sampleDescriptionH may be null
   * after the first sample (the previous sample's description is used). */
  OSErr (QTL_CALL *AddMediaSample)(Media theMedia, Handle dataIn, int32_t inOffset,
                                   uint32_t size, TimeValue durationPerSample,
                                   SampleDescriptionHandle sampleDescriptionH,
                                   int32_t numberOfSamples, int16_t sampleFlags,
                                   TimeValue* sampleTime);
  int32_t (QTL_CALL *GetMediaSampleCount)(Media theMedia);
  int32_t (QTL_CALL *GetMediaSampleDescriptionCount)(Media theMedia);
  /* Resizes descH to the description at index (1-based) and fills it. */
  void (QTL_CALL *GetMediaSampleDescription)(Media theMedia, int32_t index,
                                             SampleDescriptionHandle descH);
  /* Reads the one sample covering `time` into dataOut (resized; may be null); out-arguments may
   * be null. *numberOfSamples is always 1. */
  OSErr (QTL_CALL *GetMediaSample)(Media theMedia, Handle dataOut, int32_t maxSizeToGrow,
                                   int32_t* size, TimeValue time, TimeValue* sampleTime,
                                   TimeValue* durationPerSample,
                                   SampleDescriptionHandle sampleDescriptionH,
                                   int32_t* sampleDescriptionIndex, int32_t maxNumberOfSamples,
                                   int32_t* numberOfSamples, int16_t* sampleFlags);
  void (QTL_CALL *GetMediaNextInterestingTime)(Media theMedia, int16_t interestingTimeFlags,
                                               TimeValue time, Fixed rate,
                                               TimeValue* interestingTime,
                                               TimeValue* interestingDuration);
  /* Sample numbers are 1-based. */
  void (QTL_CALL *MediaTimeToSampleNum)(Media theMedia, TimeValue time, int32_t* sampleNum,
                                        TimeValue* sampleTime, TimeValue* sampleDuration);
  void (QTL_CALL *SampleNumToMediaTime)(Media theMedia, int32_t logicalSampleNum,
                                        TimeValue* sampleTime, TimeValue* sampleDuration);
  int32_t (QTL_CALL *GetMediaDataSize)(Media theMedia, TimeValue startTime, TimeValue duration);

  /* User data. Indexes count the items of one type from 1. Text items (types that begin with
   * 0xA9) hold one text per region code. GetUserData of a text item gives its entries in the
   * file's form ({u16 length, u16 region, text}...); AddUserData of a text type takes bytes of
   * that form, and other bytes become the item's text for region 0. */
  UserData (QTL_CALL *NewUserData)(void);
  OSErr (QTL_CALL *DisposeUserData)(UserData theUserData);  /* only lists made by NewUserData */
  int16_t (QTL_CALL *CountUserDataType)(UserData theUserData, OSType udType);
  OSType (QTL_CALL *GetNextUserDataType)(UserData theUserData, OSType udType); /* 0: first */
  OSErr (QTL_CALL *GetUserData)(UserData theUserData, Handle data, OSType udType, int32_t index);
  OSErr (QTL_CALL *AddUserData)(UserData theUserData, Handle data, OSType udType);
  OSErr (QTL_CALL *RemoveUserData)(UserData theUserData, OSType udType, int32_t index);
  OSErr (QTL_CALL *GetUserDataText)(UserData theUserData, Handle data, OSType udType,
                                    int32_t index, int16_t itlRegionTag);
  /* Sets the text of one region in the item at index; index count+1 adds a new item. */
  OSErr (QTL_CALL *AddUserDataText)(UserData theUserData, Handle data, OSType udType,
                                    int32_t index, int16_t itlRegionTag);
  OSErr (QTL_CALL *RemoveUserDataText)(UserData theUserData, OSType udType, int32_t index,
                                       int16_t itlRegionTag);

  /* Time bases. A movie's time base belongs to the movie. There is no clock: a time base's time
   * moves only when it is set; its rate is recorded. */
  TimeValue (QTL_CALL *GetTimeBaseTime)(TimeBase tb, TimeScale s, TimeRecord* tr);
  void (QTL_CALL *SetTimeBaseTime)(TimeBase tb, const TimeRecord* tr);
  void (QTL_CALL *SetTimeBaseValue)(TimeBase tb, TimeValue t, TimeScale s);
  Fixed (QTL_CALL *GetTimeBaseRate)(TimeBase tb);
  void (QTL_CALL *SetTimeBaseRate)(TimeBase tb, Fixed r);

  /* Movie controllers (the host's movie player). A controller does not own its movie, except one
   * made by OpenMovieController. mcActionGoToTime keeps the time within [0, duration]. */
  MovieController (QTL_CALL *NewMovieController)(Movie theMovie, const Rect* movieRect,
                                                 int32_t someFlags);
  void (QTL_CALL *DisposeMovieController)(MovieController mc);
  Movie (QTL_CALL *MCGetIndMovie)(MovieController mc, int16_t index);       /* 0: the movie */
  TimeValue (QTL_CALL *MCGetCurrentTime)(MovieController mc, TimeScale* scale);
  ComponentResult (QTL_CALL *MCDoAction)(MovieController mc, int16_t action, void* params);
  ComponentResult (QTL_CALL *MCSetMovie)(MovieController mc, Movie theMovie,
                                         void* movieWindow, int32_t where);
  /* For the host: opens the movie in the file at `path` (read, saved nowhere) and makes a
   * controller that owns it; DisposeMovieController disposes of the movie and closes the file. */
  OSErr (QTL_CALL *OpenMovieController)(const char* path, MovieController* mc);

  /* Appended by later versions, each area in its own block below: pictures and offscreen
   * worlds, frames of movies, sound, then image compression, exporters, atom containers and
   * effects. */

  /* ---- Pictures and offscreen worlds ---- */
  void (QTL_CALL *KillPicture)(PicHandle picture);
  /* Rect fields are top, left, bottom, right; SetRect takes them as left, top, right, bottom. */
  void (QTL_CALL *SetRect)(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
  /* Depths 16 (k16BE555PixelFormat), 24 (k24RGBPixelFormat) and 32 (k32ARGBPixelFormat);
   * QTNewGWorld takes those formats and k24BGRPixelFormat. Rows are padded to 16 bytes and the
   * new pixels are 0. The colour table and device are not used; every flag is accepted
   * (useTempMem changes nothing). paramErr for another depth or an empty rectangle. */
  OSErr (QTL_CALL *NewGWorld)(GWorldPtr* offscreenGWorld, int16_t pixelDepth,
                              const Rect* boundsRect, CTabHandle cTable, GDHandle aGDevice,
                              GWorldFlags flags);
  OSErr (QTL_CALL *QTNewGWorld)(GWorldPtr* offscreenGWorld, OSType pixelFormat,
                                const Rect* boundsRect, CTabHandle cTable, GDHandle aGDevice,
                                GWorldFlags flags);
  /* Disposing of the current port makes none current (and the main device). */
  void (QTL_CALL *DisposeGWorld)(GWorldPtr offscreenGWorld);
  PixMapHandle (QTL_CALL *GetGWorldPixMap)(GWorldPtr offscreenGWorld);
  GDHandle (QTL_CALL *GetGWorldDevice)(GWorldPtr offscreenGWorld);
  /* Pixels never move; the lock is a state that GetPixelsState reports as pixelsLocked. */
  Boolean (QTL_CALL *LockPixels)(PixMapHandle pm);
  void (QTL_CALL *UnlockPixels)(PixMapHandle pm);
  GWorldFlags (QTL_CALL *GetPixelsState)(PixMapHandle pm);
  Ptr (QTL_CALL *GetPixBaseAddr)(PixMapHandle pm);
  int32_t (QTL_CALL *GetPixRowBytes)(PixMapHandle pm);
  void (QTL_CALL *GetPixBounds)(PixMapHandle pm, Rect* bounds);
  OSType (QTL_CALL *GetPixPixelFormat)(PixMapHandle pm);
  /* The current port (a world, or null for none) and device. Setting a world makes its own
   * device current whatever gdh says. */
  void (QTL_CALL *GetGWorld)(CGrafPtr* port, GDHandle* gdh);
  void (QTL_CALL *SetGWorld)(CGrafPtr port, GDHandle gdh);
  /* Fills the rectangle (clipped to the current port) with white. */
  void (QTL_CALL *EraseRect)(const Rect* r);
  /* A new 86-byte description of the pixel map: 'raw ' at its depth ('24BG' for that format),
   * dataSize its rows' bytes (row bytes times height). */
  OSErr (QTL_CALL *MakeImageDescriptionForPixMap)(PixMapHandle pixmap, ImageDescriptionHandle* idh);
  /* Draws the picture scaled to fill dstRect of the current port (clipped to its bounds): an
   * area filter when a side shrinks, bilinear when both grow, exact when the sizes match. */
  void (QTL_CALL *DrawPicture)(PicHandle myPicture, const Rect* dstRect);
  /* Copies srcRect (inside the source's bounds) to dstRect, scaled as DrawPicture; every mode
   * copies and the mask is not used. */
  void (QTL_CALL *CopyBits)(PixMapHandle srcBits, PixMapHandle dstBits, const Rect* srcRect,
                            const Rect* dstRect, int16_t mode, void* maskRgn);
  /* Device-independent bitmaps in handles: BITMAPINFOHEADER, optional colour table, BI_RGB rows
   * at 16 (5-5-5), 24 or 32 bits, bottom-up or top-down, padded to 4 bytes. A bitmap whose
   * header or rows do not fit its handle is refused with paramErr. NewDIBFromPicture writes a
   * bottom-up bitmap at depth 16, 24 or 32. The caller owns what is made. */
  OSErr (QTL_CALL *NewPictureFromDIB)(Handle dib, PicHandle* picture);
  OSErr (QTL_CALL *NewDIBFromPicture)(PicHandle picture, int16_t depth, Handle* dib);

  /* ---- Frames of movies ---- */
  /* The picture the movie shows at `time` (GetMoviePosterPict: at its poster time), owned by the
   * caller (KillPicture): every enabled video track that shows a sample then, composed into the
   * movie's box (the union of those tracks' rectangles, each at its dimensions moved by its
   * matrix's translation), lower layers on top, white where no track lies. Null with noErr when no
   * track shows a sample (the movie's end, a movie without video); null with codecErr for a
   * sample that does not decode and noCodecErr for a codec nothing here decodes. A walk forward
   * through the movie decodes each sample once. */
  PicHandle (QTL_CALL *GetMoviePict)(Movie theMovie, TimeValue time);
  PicHandle (QTL_CALL *GetMoviePosterPict)(Movie theMovie);

  /* ---- Sound ---- */

  /* Packet figures of a format (compressionID fixedCompression: named by `format`; the other ids
   * as a sound header gives them). An unknown format is siInvalidCompression with a record of
   * that format whose four figures are 0; a channel count below 1, or one whose bytesPerFrame
   * passes 65535, is paramErr with bytesPerFrame 0. */
  OSErr (QTL_CALL *GetCompressionInfo)(int16_t compressionID, OSType format, int16_t numChannels,
                                       int16_t sampleSize, CompressionInfo* cp);
  /* Reads a format 1 or format 2 'snd ' resource: its sampled sound's description (sampleCount
   * the number of frames; flags, buffer and reserved 0), the number of frames (for packet formats
   * the packets of every channel) and the offset of the first sample byte within the handle. The
   * samples lie wholly inside the handle; anything else is badFormat (siInvalidCompression for a
   * compressed header of an unknown format). Out-arguments may be null. */
  OSErr (QTL_CALL *ParseSndHeader)(Handle sndHandle, SoundComponentData* sndInfo,
                                   uint32_t* numFrames, uint32_t* dataOffset);

  /* Components. A subtype of 0 takes the first of the type; null when there is none. The
   * standard settings dialog's sound subtype opens at 44100 Hz, 16 bits, 2 channels, 'twos'. */
  ComponentInstance (QTL_CALL *OpenDefaultComponent)(OSType componentType,
                                                     OSType componentSubType);
  OSErr (QTL_CALL *CloseComponent)(ComponentInstance ci);
  /* The standard settings dialog (StandardCompressionType). `info` points at a field of the
   * info type's width; unknown types are badComponentSelector. */
  ComponentResult (QTL_CALL *SCSetInfo)(ComponentInstance ci, OSType infoType, void* info);
  ComponentResult (QTL_CALL *SCGetInfo)(ComponentInstance ci, OSType infoType, void* info);
  /* Shows the dialog through the dialog responder ("Sound Settings": rate, size, channels,
   * compression). Confirmed settings replace the preset ones when a dialog could offer them (a
   * rate in (0, 65536), 1 to 32767 channels, a known format at a size it is stored in; a format
   * of one size takes that size); otherwise paramErr and the preset stays. */
  ComponentResult (QTL_CALL *SCRequestImageSettings)(ComponentInstance ci);

  /* Dialogs: the host installs its responder (null removes it). */
  void (QTL_CALL *SetDialogResponder)(DialogResponderProc responder, void* refCon);

  /* Sound converter. Frames are sample frames of the decoded sound; for 'ima4' one packet group
   * (34 bytes per channel) holds 64 frames, and its input comes in whole groups (paramErr
   * otherwise). A conversion runs between BeginConversion and EndConversion (paramErr outside
   * one); EndConversion writes what the resampler and a partly filled 'ima4' group still hold,
   * the group padded with silence. An output buffer of the outputBytes that GetBufferSizes gave
   * holds what ConvertBuffer makes of at most its inputFrames, and what EndConversion writes.
   * Channel counts change by averaging (fewer) or repeating (more) channels; sample rates
   * through a band-limited resampler. Open refuses formats it cannot read or write (unknown
   * formats and sizes, MACE, 'ima4' beyond two channels: siInvalidCompression), channel counts
   * outside 1..16, a rate of 0 and rates more than 256 times apart (paramErr). */
  OSErr (QTL_CALL *SoundConverterOpen)(const SoundComponentData* inputFormat,
                                       const SoundComponentData* outputFormat,
                                       SoundConverter* sc);
  OSErr (QTL_CALL *SoundConverterClose)(SoundConverter sc);
  OSErr (QTL_CALL *SoundConverterGetBufferSizes)(SoundConverter sc, uint32_t inputBytesTarget,
                                                 uint32_t* inputFrames, uint32_t* inputBytes,
                                                 uint32_t* outputBytes);
  OSErr (QTL_CALL *SoundConverterBeginConversion)(SoundConverter sc);
  OSErr (QTL_CALL *SoundConverterConvertBuffer)(SoundConverter sc, const void* inputPtr,
                                                uint32_t inputFrames, void* outputPtr,
                                                uint32_t* outputFrames, uint32_t* outputBytes);
  OSErr (QTL_CALL *SoundConverterEndConversion)(SoundConverter sc, void* outputPtr,
                                                uint32_t* outputFrames, uint32_t* outputBytes);

  /* ---- Graphics exporters ---- */
  /* OpenDefaultComponent with the result as a code: noErr, or cantFindHandler (and null). */
  OSErr (QTL_CALL *OpenADefaultComponent)(OSType componentType, OSType componentSubType,
                                          ComponentInstance* ci);
  /* 1 when the instance implements the call of that number, 0 when it does not (or is not open). */
  ComponentResult (QTL_CALL *ComponentFunctionImplemented)(ComponentInstance ci, int16_t ftnNumber);
  /* Every call answers invalidComponentID for an instance that is not an open exporter, and
   * badComponentSelector for an option its format does not have (ComponentFunctionImplemented
   * says which). The input is the picture or world last set (each replaces the other); it is read
   * when DoExport runs and must still be live then (paramErr otherwise). */
  ComponentResult (QTL_CALL *GraphicsExportSetInputPicture)(ComponentInstance ci, PicHandle picture);
  ComponentResult (QTL_CALL *GraphicsExportSetInputGWorld)(ComponentInstance ci, GWorldPtr world);
  ComponentResult (QTL_CALL *GraphicsExportSetOutputFile)(ComponentInstance ci, const FSSpec* spec);
  /* Writes the whole file under a temporary name in the target's folder and renames it over the
   * target once complete; on failure the target is as it was and no temporary file is left:
   * paramErr without an input or output file, codecErr when the format cannot hold the picture,
   * permErr for a target that is a folder or device, dirNFErr, wrPermErr, dskFulErr, ioErr.
   * actualSizeWritten (may be null) gets the file's size. */
  ComponentResult (QTL_CALL *GraphicsExportDoExport)(ComponentInstance ci, uint32_t* actualSizeWritten);
  /* The format's settings through the dialog responder ("NAME Export Settings": quality=N for
   * JPEG and WebP, dither=on|off for GIF): noErr when confirmed with settings the dialog offers,
   * userCanceledErr when cancelled, paramErr for other settings (the preset stays). The filter
   * procedure and its reference value are not used. */
  ComponentResult (QTL_CALL *GraphicsExportRequestSettings)(ComponentInstance ci, void* filterProc,
                                                            void* refCon);
  /* JPEG and WebP; WebP is lossless from codecMaxQuality. Default codecNormalQuality. */
  ComponentResult (QTL_CALL *GraphicsExportSetCompressionQuality)(ComponentInstance ci, CodecQ quality);
  ComponentResult (QTL_CALL *GraphicsExportGetCompressionQuality)(ComponentInstance ci, CodecQ* quality);
  /* JPEG: a nonzero size chooses the best quality whose file is at most that many bytes (the
   * smallest file when none is), in place of the compression quality. Default 0. */
  ComponentResult (QTL_CALL *GraphicsExportSetTargetDataSize)(ComponentInstance ci, uint32_t targetDataSize);
  ComponentResult (QTL_CALL *GraphicsExportGetTargetDataSize)(ComponentInstance ci, uint32_t* targetDataSize);
  /* The extension's characters in a four-char code, zero-padded when shorter ('png\0'). */
  ComponentResult (QTL_CALL *GraphicsExportGetDefaultFileNameExtension)(ComponentInstance ci,
                                                                        OSType* extension);
  /* Kept per instance (file type = subtype, creator 'ogle'; 'ttxt' for PICT); this platform's
   * files have no place for them. */
  ComponentResult (QTL_CALL *GraphicsExportGetOutputFileTypeAndCreator)(ComponentInstance ci,
                                                                        OSType* fileType,
                                                                        OSType* fileCreator);
  ComponentResult (QTL_CALL *GraphicsExportSetOutputFileTypeAndCreator)(ComponentInstance ci,
                                                                        OSType fileType,
                                                                        OSType fileCreator);

  /* ---- Atom containers, time bases and effects ---- */

  /* Atom containers (the layout above). Every routine first checks the whole container and
   * refuses one whose sizes, counts or nesting (more than 64 levels) do not hold together with
   * invalidAtomContainerErr. QTInsertChild adds a child of `parentAtom` with a copy of the data:
   * id 0 takes the next free id of the type; index 0 (or one more than the type's count) puts it
   * after the parent's last child, index k before the k-th child of its type. QTCopyAtom makes a
   * new container (the caller's): the whole container for the root, else one whose root holds a
   * copy of the atom. Lookups give 0 for no atom; QTGetAtomDataPtr points into the container,
   * valid until it next changes. */
  OSErr (QTL_CALL *QTNewAtomContainer)(QTAtomContainer* atomData);
  OSErr (QTL_CALL *QTDisposeAtomContainer)(QTAtomContainer atomData);
  OSErr (QTL_CALL *QTInsertChild)(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType,
                                  QTAtomID id, int16_t index, int32_t dataSize, const void* data,
                                  QTAtom* newAtom);
  OSErr (QTL_CALL *QTCopyAtom)(QTAtomContainer container, QTAtom atom, QTAtomContainer* targetContainer);
  int16_t (QTL_CALL *QTCountChildrenOfType)(QTAtomContainer container, QTAtom parentAtom,
                                            QTAtomType childType);  /* type 0: every child */
  QTAtom (QTL_CALL *QTFindChildByID)(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType,
                                     QTAtomID id, int16_t* index);
  QTAtom (QTL_CALL *QTFindChildByIndex)(QTAtomContainer container, QTAtom parentAtom,
                                        QTAtomType atomType, int16_t index, QTAtomID* id);
  OSErr (QTL_CALL *QTGetAtomDataPtr)(QTAtomContainer container, QTAtom atom, int32_t* dataSize,
                                     Ptr* atomData);

  /* Time bases of their own (not a movie's), until DisposeTimeBase; disposing of another is
   * paramErr and changes nothing. */
  TimeBase (QTL_CALL *NewTimeBase)(void);
  void (QTL_CALL *DisposeTimeBase)(TimeBase tb);

  /* Effects. DecompressSequenceBeginS takes the effect's image description (its cType the
   * effect) and the effect description's bytes: "what" the effect type, "src " 1 and 2 the
   * types of the data sources for its two inputs, "wpID" the wipe number (a number the SMPTE
   * tables do not name renders as wipe 1). The port is a world whose pixels have one byte per
   * channel ('24BG', 24- or 32-bit); frames fill it whole. noCodecErr for another cType, codecErr
   * for a description that does not parse. A data source's description is 'raw ' or '24BG'
   * pixels; its rows are dataSize / height bytes apart. Its pixels are read when they are set
   * (CDSequenceSetSourceData), scaled to the port's size. DecompressSequenceFrameWhen renders at
   * (value - virtualStartTime) / virtualDuration of the frame time (value / duration without the
   * virtual flag), clamped to [0, 1]; 0 gives the first source exactly and 1 the second; the
   * data, when given, replaces the description. The time base is recorded only. */
  OSErr (QTL_CALL *DecompressSequenceBeginS)(ImageSequence* seqID, ImageDescriptionHandle desc, Ptr data,
                                             int32_t dataSize, CGrafPtr port, GDHandle gdh,
                                             const Rect* srcRect, MatrixRecordPtr matrix, int16_t mode,
                                             RgnHandle mask, CodecFlags flags, CodecQ accuracy,
                                             DecompressorComponent codec);
  OSErr (QTL_CALL *CDSequenceNewDataSource)(ImageSequence seqID, ImageSequenceDataSource* sourceID,
                                            OSType sourceType, int32_t sourceInputNumber,
                                            Handle dataDescription, void* transferProc, void* refCon);
  OSErr (QTL_CALL *CDSequenceSetSourceData)(ImageSequenceDataSource sourceID, void* data, int32_t dataSize);
  OSErr (QTL_CALL *CDSequenceSetTimeBase)(ImageSequence seqID, TimeBase base);
  OSErr (QTL_CALL *DecompressSequenceFrameWhen)(ImageSequence seqID, Ptr data, int32_t dataSize,
                                                CodecFlags inFlags, CodecFlags* outFlags,
                                                void* asyncCompletionProc,
                                                const ICMFrameTimeRecord* frameTime);
  OSErr (QTL_CALL *CDSequenceEnd)(ImageSequence seqID);

  /* ---- Image compression ---- */
  /* The largest compressed size of one frame of srcRect (inside the pixel map's bounds; null:
   * the bounds) at colorDepth (0: the pixel map's) in cType: noCodecErr for a type nothing here
   * compresses ('raw ' compresses at 16, 24 or 32 bits), paramErr for another rectangle. */
  OSErr (QTL_CALL *GetMaxCompressionSize)(PixMapHandle src, const Rect* srcRect, int16_t colorDepth,
                                          CodecQ quality, CodecType cType,
                                          CompressorComponent codec, int32_t* size);
  /* Begins a sequence of frames of srcRect's size and fills desc (resized) with their image
   * description: the 86 bytes in native byte order, then the codec's extension atoms ('avcC' for
   * H.264, 'esds' for MPEG-4) as a movie file holds them. Key frames come every keyFrameRate
   * frames (0: the first only). H.264 and MPEG-4 need even sides (paramErr). prev, prevRect,
   * ctable and flags are not used: a frame depends only on the frames the sequence compressed. */
  OSErr (QTL_CALL *CompressSequenceBegin)(ImageSequence* seqID, PixMapHandle src, PixMapHandle prev,
                                          const Rect* srcRect, const Rect* prevRect,
                                          int16_t colorDepth, CodecType cType,
                                          CompressorComponent codec, CodecQ spatialQuality,
                                          CodecQ temporalQuality, int32_t keyFrameRate,
                                          CTabHandle ctable, CodecFlags flags,
                                          ImageDescriptionHandle desc);
  /* Compresses the next frame (srcRect of the sequence's size) into data, which holds the
   * GetMaxCompressionSize bytes of such a frame. *similarity (may be null) is 0 for a key frame,
   * which depends on no other, and 128 for any other frame. codecErr when the encoder fails. */
  OSErr (QTL_CALL *CompressSequenceFrame)(ImageSequence seqID, PixMapHandle src,
                                          const Rect* srcRect, CodecFlags flags, Ptr data,
                                          int32_t* dataSize, uint8_t* similarity,
                                          void* asyncCompletionProc);

  /* The standard image compression dialog: "Compression Settings" through the dialog responder
   * (codec, depth, quality, keyframes, rate). It opens at 'raw ', 16 bits, quality 512, a key
   * frame every 16 frames, rate 0. Confirmed settings replace the preset when the dialog could
   * offer them (a codec of this build; raw at 16, 24 or 32 bits, png at 24 or 32, the others at
   * 24; quality 0 to 1023; keyframes 0 or more; a rate from 0 to below 65536); otherwise
   * paramErr and the preset stays. */
  ComponentResult (QTL_CALL *SCRequestSequenceSettings)(ComponentInstance ci);
  /* Begins a sequence with the component's settings; *desc is its image description, owned by
   * the component until the sequence ends. */
  ComponentResult (QTL_CALL *SCCompressSequenceBegin)(ComponentInstance ci, PixMapHandle src,
                                                      const Rect* srcRect,
                                                      ImageDescriptionHandle* desc);
  /* Compresses the next frame: *data is a handle owned by the component, holding *dataSize
   * bytes until the next frame; *notSyncFlag is mediaSampleNotSync for a frame that is not a key
   * frame, else 0. */
  ComponentResult (QTL_CALL *SCCompressSequenceFrame)(ComponentInstance ci, PixMapHandle src,
                                                      const Rect* srcRect, Handle* data,
                                                      int32_t* dataSize, int16_t* notSyncFlag);
  /* Ends the sequence (also done by CloseComponent and by the next SCCompressSequenceBegin). */
  ComponentResult (QTL_CALL *SCCompressSequenceEnd)(ComponentInstance ci);

  /* ---- Open components ---- */
  /* How many component instances of this type are open (type 0: of every type), for a caller
   * that checks it left none open. */
  int32_t (QTL_CALL *CountOpenComponents)(OSType componentType);

  /* ---- Frames as bitmaps ---- */
  /* The frame GetMoviePict gives at `time`, as a new top-down 32-bit device-independent bitmap
   * (rows of B, G, R, 0xFF, width * 4 bytes; the pixels NewDIBFromPicture gives of that picture)
   * at *dib, owned by the caller (DisposeHandle). Without the picture in between: the frame of a
   * single upright track at its own size is converted straight into the bitmap's rows. noErr
   * with *dib null when no track shows a sample; otherwise the errors of GetMoviePict. */
  OSErr (QTL_CALL *GetMovieDIB)(Movie theMovie, TimeValue time, Handle* dib);

} QTDispatchTable;

/* The three exports. Only theQuickTimeDispatcher does real work; the two component calls exist
 * so that a caller can bind all three names, and answer badComponentSelector. */
typedef const QTDispatchTable* (QTL_CALL *QTDispatcherProc)(void);
typedef ComponentResult (QTL_CALL *QTCallComponentFunctionWithStorageProc)(Handle storage,
                                                                             void* params,
                                                                             void* function);
typedef ComponentResult (QTL_CALL *QTCallComponentProc)(ComponentInstance ci, void* params);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QTLAYER_DISPATCH_H */
