#include "xolmhost/registration_listing.h"

namespace xolmhost {
namespace {

void PrintProperty(const PropertyRecord& p, std::ostream& out) {
  const bool field = p.getter == xolm::kFieldAccess;
  const bool writable = p.setter != nullptr;
  out << "  property " << p.name << " as " << p.type << ": " << (field ? "field" : "accessor") << ", "
      << (writable ? "writable" : "read-only") << ", flags " << p.flags;
  if (field) out << ", offset " << p.param;
  out << "\n";
}

void PrintMethods(const ClassRecord& c, std::ostream& out) {
  for (int32_t i = 0; i < c.methodCount; ++i) {
    const MethodRecord& m = c.methods[i];
    out << "  method " << m.declaration;
    if (m.setter) out << " [assignable]";
    if (c.constructor && m.function == c.constructor) out << " [constructor]";
    out << "\n";
  }
}

}  // namespace

void PrintRegistrations(const Plugin& plugin, const Host&, std::ostream& out) {
  out << plugin.path << "\n";
  for (const Registration& r : plugin.registrations) {
    switch (r.kind) {
      case Registration::Version: out << "interface version " << r.version << "\n"; break;
      case Registration::Global:
        out << "global " << r.method->declaration << (r.method->setter ? " [assignable]" : "") << "\n";
        break;
      case Registration::Extension:
        out << "extension " << r.cls->name << "\n";
        for (int32_t i = 0; i < r.cls->propertyCount; ++i) PrintProperty(r.cls->properties[i], out);
        PrintMethods(*r.cls, out);
        break;
      case Registration::Class:
        out << "class " << r.cls->name;
        if (r.cls->superName) out << " inherits " << r.cls->superName;
        out << ": instance data " << r.cls->dataSize << " bytes, constructor "
            << (r.cls->constructor ? "yes" : "no") << ", destructor " << (r.cls->destructor ? "yes" : "no") << "\n";
        for (int32_t i = 0; i < r.cls->propertyCount; ++i) PrintProperty(r.cls->properties[i], out);
        PrintMethods(*r.cls, out);
        break;
    }
  }
}

}  // namespace xolmhost
