// A loadable library that is not a plug-in: it has no entry point.
extern "C" __attribute__((visibility("default"))) int NotAPlugIn() { return 0; }
