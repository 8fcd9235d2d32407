// What a script can learn of the platform it runs on: whether it is Windows (TargetWindows), for
// a script that must choose between the platforms' commands. One definition per platform
// (platform_posix.cpp, platform_win32.cpp).
#pragma once

namespace xolmhost::script {

extern const bool kTargetWindows;

}  // namespace xolmhost::script
