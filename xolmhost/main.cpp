// xolmhost: the reference host's command line.
//   xolmhost inspect PLUGIN...   list what each plug-in registers
//   xolmhost run SCRIPT.bas       run a host-language script (xolmhost run --help)
#include <cstring>
#include <iostream>

#include "xolmhost/registration_listing.h"
#include "xolmhost/script_run.h"

namespace {

int Usage() {
  std::cerr << "usage: xolmhost inspect PLUGIN...\n"
               "       xolmhost run [--plugins DIR] [--plugin FILE]... SCRIPT.bas|-\n";
  return 2;
}

int Inspect(int argc, char** argv) {
  if (argc < 3) return Usage();
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    xolmhost::Host host;
    try {
      const xolmhost::Plugin& plugin = host.load(argv[i]);
      xolmhost::PrintRegistrations(plugin, host, std::cout);
      if (i + 1 < argc) std::cout << "\n";
    } catch (const xolmhost::HostError& e) {
      std::cerr << "xolmhost: " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  xolmhost::UseBinaryStandardStreams();
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "inspect") == 0) return Inspect(argc, argv);
  if (std::strcmp(argv[1], "run") == 0) return xolmhost::RunScript(argc, argv);
  return Usage();
}
