#include "xolmhost/script/platform.h"

namespace xolmhost::script {

const bool kTargetWindows = true;

}  // namespace xolmhost::script
