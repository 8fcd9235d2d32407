#include "qtlayer/component_kinds.h"

#include <memory>

#include "qtlayer/core/components.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/graphics_exporters.h"

namespace qtl {
namespace {

// The components other than the exporters, whose subtypes are their formats'.
struct ComponentKind {
  OSType type;
  OSType subType;
};
constexpr ComponentKind kComponents[] = {
    {StandardCompressionType, StandardCompressionSubTypeSound},
    {StandardCompressionType, StandardCompressionSubType},
};

std::unique_ptr<QTLComponent> NewComponent(OSType type, OSType subType) {
  if (type == GraphicsExporterComponentType) {
    const ExportFormat* format = FindExportFormat(subType);
    if (!format) return nullptr;
    auto component = std::make_unique<QTLComponent>();
    component->type = type;
    component->subType = SubTypeOf(*format);
    StartExporter(*component, *format);
    return component;
  }
  for (const ComponentKind& kind : kComponents) {
    if (kind.type != type || (subType != 0 && kind.subType != subType)) continue;
    auto component = std::make_unique<QTLComponent>();
    component->type = kind.type;
    component->subType = kind.subType;
    return component;
  }
  return nullptr;
}

}  // namespace

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) noexcept {
  return Guarded<ComponentInstance>(nullptr, [&]() -> ComponentInstance {
    std::unique_ptr<QTLComponent> component = NewComponent(componentType, componentSubType);
    SetMoviesError(component ? noErr : cantFindHandler);
    return component ? AddLiveComponent(std::move(component)) : nullptr;
  });
}

OSErr OpenADefaultComponent(OSType componentType, OSType componentSubType, ComponentInstance* ci) noexcept {
  if (ci == nullptr) return Fail(paramErr);
  *ci = OpenDefaultComponent(componentType, componentSubType);
  return GetMoviesError();
}

}  // namespace qtl
