// BinaryStream: the bytes of one file, read and written at a position. A stream holds the file's
// bytes while it is open; one that may write puts them into a new file beside the original
// under a temporary name and renames it over the original at Close (or when the stream goes),
// so that the file is never seen half written and a failed write leaves it as it was.
#include "xolmhost/classes/binary_stream.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

#include "xolmhost/classes/folder_item.h"
#include "xolmhost/host.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLongestStream = std::numeric_limits<int32_t>::max();

struct StreamPayload : NativePayload {
  std::string path;   // the file the stream reads and, at Close, replaces
  std::string bytes;  // its contents as the stream sees them
  size_t position = 0;
  bool writable = false;
  bool open = true;

  ~StreamPayload() override { close(); }

  // Writes the bytes to a temporary file beside the target and renames it into place; the
  // temporary file is removed when any step fails.
  bool commit() const {
    static std::atomic<unsigned> serial{0};
    const fs::path target(path);
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".xolm-" +
                                                       std::to_string(serial++) + ".part");
    std::error_code ec;
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) {
        fs::remove(temporary, ec);
        return false;
      }
    }
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
  }

  void close() {
    if (open && writable) commit();
    open = false;
  }
};

StreamPayload* PayloadOf(const Object& self) {
  return self.isNil() ? nullptr : dynamic_cast<StreamPayload*>(self.get()->payload);
}

// The open stream of `self`, or nil after Close.
StreamPayload* OpenStream(const Object& self) {
  StreamPayload* stream = PayloadOf(self);
  return stream && stream->open ? stream : nullptr;
}

Object NewStream(Host& host, const std::string& path, std::string bytes, bool writable) {
  Object stream = host.newObject("BinaryStream");
  auto payload = new StreamPayload;
  payload->path = path;
  payload->bytes = std::move(bytes);
  payload->writable = writable;
  stream.get()->payload = payload;
  return stream;
}

// A new, empty file at the item's path (a file there is replaced at Close); nil for an item
// without a path or in a folder that does not exist.
Value CreateBinaryFile(Host& host, const Object& self, std::vector<Value>&) {
  const std::string path = FolderItemPath(self);
  std::error_code ec;
  if (path.empty() || !fs::is_directory(fs::path(path).parent_path(), ec) || fs::is_directory(path, ec))
    return Value{Object{}};
  return Value{NewStream(host, path, std::string(), true)};
}

// The file's bytes for reading, and with `write` for changing too; nil when it is no readable file.
Value OpenAsBinaryFile(Host& host, const Object& self, std::vector<Value>& args) {
  const std::string path = FolderItemPath(self);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return Value{Object{}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Value{Object{}};
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || bytes.size() > kLongestStream) return Value{Object{}};
  return Value{NewStream(host, path, std::move(bytes), args.at(0).b())};
}

// Up to `count` bytes from the position on; "" at the end, for a count below 1, or after Close.
Value Read(Host& host, const Object& self, std::vector<Value>& args) {
  StreamPayload* stream = OpenStream(self);
  const int32_t count = args.at(0).i();
  if (!stream || count <= 0) return Value{host.str("")};
  const std::string taken = stream->bytes.substr(std::min(stream->position, stream->bytes.size()),
                                                 static_cast<size_t>(count));
  stream->position += taken.size();
  return Value{host.str(taken)};
}

// Writes the bytes at the position, over what is there and on past the end; a stream opened
// for reading, or closed, writes nothing.
Value Write(Host&, const Object& self, std::vector<Value>& args) {
  StreamPayload* stream = OpenStream(self);
  const std::string data = args.at(0).bytes();
  if (!stream || !stream->writable || data.size() > kLongestStream - stream->position) return Value{};
  if (stream->bytes.size() < stream->position) stream->bytes.resize(stream->position, '\0');
  stream->bytes.replace(stream->position, std::min(data.size(), stream->bytes.size() - stream->position), data);
  stream->position += data.size();
  return Value{};
}

Value Position(Host&, const Object& self, std::vector<Value>&) {
  StreamPayload* stream = OpenStream(self);
  return Value{stream ? static_cast<int32_t>(stream->position) : 0};
}

// Moves the position, kept within 0 .. Length.
void SetPosition(Host&, const Object& self, std::vector<Value>&, const Value& value) {
  StreamPayload* stream = OpenStream(self);
  if (!stream) return;
  stream->position = static_cast<size_t>(std::clamp<int64_t>(value.i(), 0, static_cast<int64_t>(stream->bytes.size())));
}

Value Length(Host&, const Object& self, std::vector<Value>&) {
  StreamPayload* stream = OpenStream(self);
  return Value{stream ? static_cast<int32_t>(stream->bytes.size()) : 0};
}

Value AtEnd(Host&, const Object& self, std::vector<Value>&) {
  StreamPayload* stream = OpenStream(self);
  return Value{!stream || stream->position >= stream->bytes.size()};
}

Value Close(Host&, const Object& self, std::vector<Value>&) {
  if (StreamPayload* stream = PayloadOf(self)) stream->close();
  return Value{};
}

}  // namespace

void InstallBinaryStream(Host& host) {
  host.addHostClass("BinaryStream");
  host.addNativeMethod("BinaryStream", "Read(count As Integer) As String", Read);
  host.addNativeMethod("BinaryStream", "Write(data As String)", Write);
  host.addNativeProperty("BinaryStream", "Position", "Integer", Position, SetPosition);
  host.addNativeProperty("BinaryStream", "Length", "Integer", Length);
  host.addNativeProperty("BinaryStream", "EOF", "Boolean", AtEnd);
  host.addNativeMethod("BinaryStream", "Close()", Close);
  host.addNativeMethod("FolderItem", "CreateBinaryFile() As BinaryStream", CreateBinaryFile);
  host.addNativeMethod("FolderItem", "OpenAsBinaryFile(write As Boolean) As BinaryStream", OpenAsBinaryFile);
}

}  // namespace xolmhost
