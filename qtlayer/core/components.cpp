#include "qtlayer/core/components.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "qtlayer/core/errors.h"

namespace qtl {
namespace {

std::unordered_set<QTLComponent*>& LiveComponents() {
  static std::unordered_set<QTLComponent*> components;
  return components;
}

}  // namespace

ComponentInstance AddLiveComponent(std::unique_ptr<QTLComponent> component) {
  LiveComponents().insert(component.get());
  return component.release();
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

int32_t CountOpenComponents(OSType componentType) noexcept {
  return static_cast<int32_t>(std::count_if(LiveComponents().begin(), LiveComponents().end(),
                                            [componentType](const QTLComponent* component) {
                                              return componentType == 0 || component->type == componentType;
                                            }));
}

QTLComponent* LiveComponent(ComponentInstance ci) noexcept {
  return ci != nullptr && LiveComponents().count(ci) != 0 ? ci : nullptr;
}

QTLComponent* LiveComponentOf(ComponentInstance ci, OSType type, OSType subType) noexcept {
  QTLComponent* component = LiveComponent(ci);
  return component && component->type == type && component->subType == subType ? component : nullptr;
}

}  // namespace qtl
