#include "qtlayer/core/components.h"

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
    LiveComponents().erase(component);
    delete component;
  }
  SetMoviesError(err);
  return err;
}

QTLComponent* LiveComponent(ComponentInstance ci) noexcept {
  return ci != nullptr && LiveComponents().count(ci) != 0 ? ci : nullptr;
}

}  // namespace qtl
