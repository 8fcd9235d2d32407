// Host strings and objects: making them, locking and releasing them, destructors in class
// order, and the accounting that reports dead releases and live values.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "xolmhost/host.h"

namespace xolmhost {
namespace {

// Freed values are kept a while before their memory returns to the allocator, so that a late
// release of a dead value is recognised instead of landing on a new value at the same address.
constexpr size_t kQuarantine = 4096;
// ... and no more bytes than this, so that large strings do not pile up (the last one stays).
constexpr size_t kQuarantineBytes = size_t{64} << 20;

// A lock or release may go ahead: not nil, and alive (a dead value is a fault, reported at once).
bool Usable(Host& host, const void* value, bool live, const char* deadFault) {
  if (!value) return false;
  if (!live) host.fault(deadFault);
  return live;
}

}  // namespace

// --- strings ---

StringValue* Host::buildString(const void* bytes, int32_t length) {
  if (length < 0) return nullptr;
  auto* s = static_cast<StringValue*>(std::malloc(sizeof(StringValue) + static_cast<size_t>(length) + 2));
  if (!s) return nullptr;
  s->refs = 1;
  s->textBefore = reinterpret_cast<uint8_t*>(s + 1);
  s->serial = ++serial_;
  s->length = length;
  uint8_t* text = s->textBefore + 1;
  s->textBefore[0] = 0;
  if (bytes) std::memcpy(text, bytes, static_cast<size_t>(length));
  else std::memset(text, 0, static_cast<size_t>(length));
  text[length] = 0;
  strings_.insert(s);
  return s;
}

String Host::str(std::string_view bytes) {
  return String::Adopt(buildString(bytes.data(), static_cast<int32_t>(bytes.size())));
}

void Host::lockString(StringValue* s) {
  if (Usable(*this, s, isLiveString(s), "lock of a dead string")) ++s->refs;
}

void Host::unlockString(StringValue* s) {
  if (!Usable(*this, s, isLiveString(s), "release of a dead string")) return;
  if (--s->refs > 0) return;
  strings_.erase(s);
  baselineStrings_.erase(s);
  quarantine(s, sizeof(StringValue) + static_cast<size_t>(s->length));
}

const char* Host::cString(StringValue* s) {
  if (!s) return "";
  if (!isLiveString(s)) {
    fault("StringGetCString of a dead string");
    return "";
  }
  return reinterpret_cast<const char*>(s->textBefore + 1);
}

// --- objects ---

ObjectValue* Host::newInstance(const char* className) {
  ClassInfo* cls = className ? findClass(className) : nullptr;
  if (!cls) return nullptr;
  auto* o = static_cast<ObjectValue*>(std::calloc(1, static_cast<size_t>(cls->totalSize)));
  if (!o) return nullptr;
  o->refs = 1;
  o->cls = cls;
  o->serial = ++serial_;
  try {
    objects_.insert(o);
  } catch (...) {
    std::free(o);
    throw;
  }
  try {
    std::vector<ClassInfo*> chain;
    for (ClassInfo* c = cls; c; c = c->super) chain.insert(chain.begin(), c);
    // Constructors run base class first.
    for (ClassInfo* c : chain) {
      if (c->hostInit) c->hostInit(*this, o);
      if (c->record && c->record->constructor)
        FunctionAt<void (*)(ObjectValue*)>(c->record->constructor)(o);
    }
  } catch (...) {
    // A host class that cannot set up its object: the object goes away as if released.
    o->refs = 0;
    destroy(o);
    throw;
  }
  return o;
}

Object Host::newObject(std::string_view className) {
  ObjectValue* o = newInstance(std::string(className).c_str());
  if (!o) throw HostError("no class named " + std::string(className));
  return Object::Adopt(o);
}

Object Host::create(std::string_view className, std::vector<Arg> args) {
  Object o = newObject(className);
  if (!args.empty()) invoke(o, o.className(), std::move(args));
  return o;
}

void Host::lockObject(ObjectValue* o) {
  if (Usable(*this, o, isLiveObject(o), "lock of a dead object")) ++o->refs;
}

void Host::unlockObject(ObjectValue* o) {
  if (!Usable(*this, o, isLiveObject(o), "release of a dead object")) return;
  if (o->dying) {
    // A destructor may lock and release the object around a use; that does not end it again.
    if (o->refs <= 0) return fault("release of an object whose destructors run");
    --o->refs;
    return;
  }
  if (--o->refs > 0) return;
  destroy(o);
}

void Host::quarantine(void* value, size_t bytes) {
  quarantine_.emplace_back(value, bytes);
  quarantineBytes_ += bytes;
  while (quarantine_.size() > kQuarantine || (quarantineBytes_ > kQuarantineBytes && quarantine_.size() > 1)) {
    std::free(quarantine_.front().first);
    quarantineBytes_ -= quarantine_.front().second;
    quarantine_.pop_front();
  }
}

void Host::destroy(ObjectValue* o) {
  o->dying = 1;
  // Destructors run subclass first; each releases what its own area holds.
  for (ClassInfo* c = o->cls; c; c = c->super) {
    if (c->record && c->record->destructor)
      FunctionAt<void (*)(ObjectValue*)>(c->record->destructor)(o);
    if (c->hostFinalize) c->hostFinalize(*this, o);
  }
  if (o->refs > 0) fault("a " + o->cls->name + " object kept a reference to itself in its destructor");
  delete o->payload;
  o->payload = nullptr;
  objects_.erase(o);
  baselineObjects_.erase(o);
  quarantine(o, sizeof(ObjectValue));
}

// --- accounting ---

void Host::markBaseline() {
  baselineStrings_ = strings_;
  baselineObjects_ = objects_;
}

std::string Host::accountingReport() const {
  std::ostringstream out;
  for (const std::string& f : faults_) out << "fault: " << f << "\n";
  size_t shown = 0;
  for (StringValue* s : strings_) {
    if (baselineStrings_.count(s)) continue;
    if (++shown > 20) { out << "...\n"; break; }
    std::string text(reinterpret_cast<const char*>(s->textBefore + 1), static_cast<size_t>(std::min(s->length, 40)));
    out << "live string #" << s->serial << " refs " << s->refs << " length " << s->length << " \"" << text << "\"\n";
  }
  shown = 0;
  for (ObjectValue* o : objects_) {
    if (baselineObjects_.count(o)) continue;
    if (++shown > 20) { out << "...\n"; break; }
    out << "live object #" << o->serial << " " << o->cls->name << " refs " << o->refs << "\n";
  }
  for (ObjectValue* o : objects_) {
    const std::string issue = o->payload ? o->payload->accountingIssue() : std::string();
    if (!issue.empty()) out << "object #" << o->serial << " " << o->cls->name << ": " << issue << "\n";
  }
  return out.str();
}

}  // namespace xolmhost
