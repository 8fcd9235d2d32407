#include "xolmhost/script/platform.h"

namespace xolmhost::script {

const bool kTargetWindows = false;

}  // namespace xolmhost::script
