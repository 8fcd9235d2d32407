// The in-memory form of a movie: what a QuickTime-format movie atom holds, as plain structures.
//
// The reader (movie_reader.h) fills it from a file, the writer (movie_writer.h) turns it back into
// a movie atom, and the movie routines edit it in between. Numbers are host values: the file's
// big-endian fields are converted on the way in and out. Sample descriptions are the one exception:
// they stay the bytes of the file (big-endian), because their layout depends on the media; the
// movie routines convert them to and from the native-order handles they hand out.
//
// The writer recomputes the fields that follow from others (marked "derived"): what the reader
// stored there is what the file said, which a caller may compare, but it never overrides the
// edits and samples it is derived from. A duration is the one exception: while what the writer
// derives is what it derived when the duration was read or last written (`derivedWhenStored`),
// the stored one is written back, so that a save that changed nothing it depends on keeps the
// file's own rounding.
#ifndef QTLAYER_MOVIE_MODEL_H
#define QTLAYER_MOVIE_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "qtlayer/movies/sample_table.h"

namespace qtl {

using FourCC = uint32_t;  // four-char code, first character in the most significant byte

constexpr FourCC MakeFourCC(char a, char b, char c, char d) {
  return (FourCC(uint8_t(a)) << 24) | (FourCC(uint8_t(b)) << 16) | (FourCC(uint8_t(c)) << 8) |
         FourCC(uint8_t(d));
}

// A 3x3 transformation: a b u / c d v / x y w, row by row; a b c d x y are 16.16, u v w 2.30.
struct Matrix {
  int32_t values[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};  // identity
};

// One entry of a track's edit list: which span of the media plays at which track time.
struct Edit {
  int64_t trackDuration = 0;  // length of the edit in the movie's time scale
  int64_t mediaTime = 0;      // where it starts in the media, media time scale; -1 = empty (a gap)
  int32_t mediaRate = 0x10000;  // 16.16 playback rate of the edit, 1.0 normally
};

// A sample description (an `stsd` entry) exactly as the file holds it: the entry's bytes from its
// own size field on, big-endian; `dataFormat` repeats bytes 4..7 for convenience.
struct SampleDescription {
  FourCC dataFormat = 0;       // codec or sound format ('raw ', 'png ', 'jpeg', 'twos', ...)
  std::vector<uint8_t> bytes;  // the whole entry, >= 16 bytes, size field included
};

// A handler reference (`hdlr`).
struct Handler {
  FourCC componentType = 0;     // 'mhlr' for a media handler; 0 when the file gave none
  FourCC componentSubtype = 0;  // the media type: 'vide', 'soun', ...
  FourCC manufacturer = 0;      // vendor code, usually 0
  uint32_t componentFlags = 0;  // as stored
  uint32_t componentFlagsMask = 0;  // as stored
  std::string name;             // handler name (the counted string's bytes, without the count)
  bool nameTerminated = false;  // the file gave the name zero-terminated instead of counted
};

// An atom the model does not interpret, kept as the file had it so that rewriting the movie keeps it
// in its place: after the interpreted sibling it followed in the file.
struct RawAtom {
  FourCC type = 0;               // the atom's type
  std::vector<uint8_t> payload;  // its bytes after the header
  FourCC after = 0;              // the interpreted sibling it followed; 0: where the writer puts
                                 // other atoms; kAtStart: before every interpreted one
};
inline constexpr FourCC kAtStart = 1;

// The `derivedWhenStored` of a duration that no file gave: the derived one is always written.
inline constexpr uint64_t kNotDerived = ~uint64_t(0);

// The atom that a part of the movie was read from (or last saved as), so that a save tells what
// changed and writes back what did not exactly as the file holds it.
struct AtomSource {
  std::vector<uint8_t> original;   // the atom in the file, header included; empty: none (new)
  std::vector<uint8_t> rebuilt;    // what the writer makes of the model as read, unless
  bool rebuiltIsOriginal = false;  // it makes `original` itself
};

// A track's media: its time base, handler and sample table.
struct Media {
  uint64_t creationTime = 0;      // seconds since 1904-01-01
  uint64_t modificationTime = 0;  // seconds since 1904-01-01
  uint32_t timeScale = 600;       // media time units per second
  uint64_t duration = 0;          // derived: sum of the sample durations, media time scale
  uint64_t derivedWhenStored = kNotDerived;
  uint16_t language = 0;          // Mac language code (< 0x400) or packed ISO-639-2/T code
  uint16_t quality = 0;           // playback quality, as stored
  Handler handler;                // the media handler; handler.componentSubtype is the media type
  uint16_t graphicsMode = 0;      // video media header (`vmhd`): transfer mode
  uint16_t opColor[3] = {0, 0, 0};  // video media header: red, green, blue operand colour
  int16_t balance = 0;            // sound media header (`smhd`): 8.8 stereo balance, 0 = centre
  std::vector<uint8_t> baseMediaHeader;  // other media: the `gmhd` payload as read; empty = default
  uint8_t headerVersion = 0;      // of the `mdhd` as read; the writer keeps it
  std::vector<RawAtom> otherAtoms;        // other `mdia` atoms (`elng`, ...), in order
  // A media read from a file keeps all of `minf` but the sample table as it was (media header,
  // data reference); one made here gets the writer's.
  bool informationAsRead = false;
  std::vector<RawAtom> informationAtoms;  // the other `minf` atoms when informationAsRead
  std::vector<RawAtom> sampleTableAtoms;  // other `stbl` atoms (`sdtp`, `sgpd`, `sbgp`, ...)
  // The `stbl` atom as read. Only adding samples (and with them descriptions) changes a media's
  // sample table, so while the counts are those read, the writer puts back these bytes.
  std::vector<uint8_t> sampleTableAsRead;
  size_t samplesAsRead = 0;
  size_t descriptionsAsRead = 0;
  std::vector<SampleDescription> descriptions;  // the `stsd` entries; samples index them from 1
  SampleTable samples;            // every sample in decoding order, in runs; sample number = index + 1
};

// One user data item: its type and its payload exactly as the file has it (or as a program
// gave it). Types whose first byte is 0xA9 (the copyright sign) are international text items,
// whose payload is a list of text entries (text_entries.h); it is decoded only when a text is
// asked for, so an item nobody edits is written back byte for byte, whatever it holds.
struct UserDataItem {
  FourCC type = 0;             // the item's atom type
  std::vector<uint8_t> bytes;  // the item's payload
};

// A user data list (`udta`): items in file order; an item's index counts items of its type from 1.
struct UserDataList {
  std::vector<UserDataItem> items;
};

// A track: its header, edit list, media and user data.
struct Track {
  uint32_t id = 0;                // track ID, >= 1, unique in the movie
  bool enabled = true;            // track header flag 0x1
  uint32_t otherFlags = 0xE;      // the other track header flags: 0x2 in movie, 0x4 in preview,
                                  // 0x8 in poster (bit 0x1 is `enabled`)
  uint64_t creationTime = 0;      // seconds since 1904-01-01
  uint64_t modificationTime = 0;  // seconds since 1904-01-01
  uint64_t duration = 0;          // derived: sum of the edit durations (or of the media, converted
                                  // to the movie time scale, when there are no edits)
  uint64_t derivedWhenStored = kNotDerived;
  int16_t layer = 0;              // drawing order, lower in front
  int16_t alternateGroup = 0;     // 0 = none
  int16_t volume = 0;             // 8.8, 0x100 for sound, 0 for video
  Matrix matrix;                  // track transformation
  int32_t width = 0;              // 16.16 track width
  int32_t height = 0;             // 16.16 track height
  std::vector<Edit> edits;        // the edit list; empty = the whole media plays from time 0
  std::vector<RawAtom> editAtoms;  // other `edts` atoms (`uuid`, ...), in order
  Media media;                    // the track's media
  UserDataList userData;          // track-level user data
  std::vector<RawAtom> otherAtoms;  // other track atoms (track references `tref`, ...), in order
  uint8_t headerVersion = 0;        // of the `tkhd` as read; the writer keeps it
  AtomSource source;                // the `trak` atom read or last saved
};

// A movie: the movie header, its tracks and its user data.
struct Movie {
  uint64_t creationTime = 0;      // seconds since 1904-01-01
  uint64_t modificationTime = 0;  // seconds since 1904-01-01
  uint32_t timeScale = 600;       // movie time units per second
  uint64_t duration = 0;          // derived: the longest track duration, movie time scale
  uint64_t derivedWhenStored = kNotDerived;
  int32_t preferredRate = 0x10000;   // 16.16
  int16_t preferredVolume = 0x100;   // 8.8
  Matrix matrix;                  // movie transformation
  uint32_t previewTime = 0;       // movie time units
  uint32_t previewDuration = 0;   // movie time units
  uint32_t posterTime = 0;        // movie time units
  uint32_t selectionTime = 0;     // movie time units
  uint32_t selectionDuration = 0; // movie time units
  uint32_t currentTime = 0;       // movie time units, as stored
  uint32_t nextTrackId = 1;       // derived: the largest track ID + 1
  std::vector<Track> tracks;      // in file order; track index = position + 1
  UserDataList userData;          // movie-level user data
  std::vector<RawAtom> otherAtoms;  // other movie atoms (`meta`, ...), in order
  uint8_t headerVersion = 0;        // of the `mvhd` as read; the writer keeps it
  AtomSource userDataSource;        // the movie's `udta` atoms read (one after another) or the
                                    // one last saved
  // The movie atom that the writer makes of the movie as read or last saved: while it makes the
  // same bytes, the file holds the movie as it is. Empty for a movie not in a file yet.
  std::vector<uint8_t> savedForm;
};

}  // namespace qtl

#endif  // QTLAYER_MOVIE_MODEL_H
