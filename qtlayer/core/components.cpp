#include "qtlayer/core/components.h"

#include <memory>
#include <unordered_set>

#include "qtlayer/core/errors.h"

namespace qtl {
namespace {

struct ComponentKind {
  OSType type;
  OSType subType;
};

// Every component the library offers.
constexpr ComponentKind kComponents[] = {
    {StandardCompressionType, StandardCompressionSubTypeSound},
    {StandardCompressionType, StandardCompressionSubType},
};

std::unordered_set<QTLComponent*>& LiveComponents() {
  static std::unordered_set<QTLComponent*> components;
  return components;
}

}  // namespace

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) noexcept {
  return Guarded<ComponentInstance>(nullptr, [&]() -> ComponentInstance {
    for (const ComponentKind& kind : kComponents) {
      if (kind.type != componentType || (componentSubType != 0 && kind.subType != componentSubType))
        continue;
      auto component = std::make_unique<QTLComponent>();
      component->type = kind.type;
      component->subType = kind.subType;
      LiveComponents().insert(component.get());
      SetMoviesError(noErr);
      return component.release();
    }
    SetMoviesError(cantFindHandler);
    return nullptr;
  });
}

OSErr CloseComponent(ComponentInstance ci) noexcept {
  QTLComponent* component = LiveComponent(ci);
  const OSErr err = component ? OSErr{noErr} : OSErr{invalidComponentID};
  if (component) {
    if (component->releaseResources != nullptr) component->releaseResources(*component);
    LiveComponents().erase(component);
    delete component;
  }
  SetMoviesError(err);
  return err;
}

QTLComponent* LiveComponent(ComponentInstance ci) noexcept {
  return ci != nullptr && LiveComponents().count(ci) != 0 ? ci : nullptr;
}

QTLComponent* LiveComponentOf(ComponentInstance ci, OSType type, OSType subType) noexcept {
  QTLComponent* component = LiveComponent(ci);
  return component && component->type == type && component->subType == subType ? component : nullptr;
}

}  // namespace qtl
