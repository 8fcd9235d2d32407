/*
 * Holds the single resolver pointer that every service binding reads, null until assigned.
 */
#include "services.h"

namespace xolm {

Resolver& StoredResolver() {
  static Resolver resolver = nullptr;
  return resolver;
}

}  // namespace xolm
