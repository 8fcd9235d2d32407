// xolmhost: the reference host's command line.
//   xolmhost inspect PLUGIN...   list what each plug-in registers
//   xolmhost run SCRIPT.bas       run a host-language script (xolmhost run --help)
//   xolmhost help                 the usage, as --help
#include <cstring>
#include <iostream>
#include <string>

#include "xolmhost/registration_listing.h"
#include "xolmhost/script/run.h"

namespace {

constexpr const char* kUsage =
    "usage: xolmhost inspect PLUGIN...\n"
    "       xolmhost run [--plugins DIR] [--plugin FILE]... SCRIPT.bas|-\n"
    "       xolmhost help | --help | --version\n"
    "\n"
    "  inspect   lists what each plug-in file registers, in registration order\n"
    "  run       runs a script of the host language against the plug-ins (xolmhost run --help)\n";

constexpr const char* kInspectUsage =
    "usage: xolmhost inspect PLUGIN...\n"
    "\n"
    "Loads each plug-in file (a path: charset.so means the file in the current folder) into a\n"
    "host of its own and lists its interface version, global methods, class extensions and\n"
    "classes with their properties and methods, in registration order.\n"
    "\n"
    "A file that loads but is no plug-in (a support library such as the media library) is named\n"
    "as such in the listing and does not fail it.\n"
    "\n"
    "Exit status: 0 when every plug-in registers well-formed records and leaves the host's\n"
    "reference accounting clean; 1 otherwise (the reason on standard error), and for a command\n"
    "line the tool cannot use.\n";

bool IsHelp(const char* a) { return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0; }

// A command line the tool cannot use: what was wrong, and where to read more. Status 1, as run's
// own mistakes, since run gives 2 for a reference leak.
int Misuse(const std::string& what, const char* helpCommand) {
  std::cerr << "xolmhost: " << what << " (" << helpCommand << " shows the usage)\n";
  return 1;
}

int Inspect(int argc, char** argv) {
  if (argc == 3 && IsHelp(argv[2])) {
    std::cout << kInspectUsage;
    return 0;
  }
  if (argc < 3) return Misuse("inspect needs at least one plug-in file", "xolmhost inspect --help");
  for (int i = 2; i < argc; ++i)
    if (argv[i][0] == '-') return Misuse(std::string("inspect has no option ") + argv[i], "xolmhost inspect --help");
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    xolmhost::Host host;
    try {
      const xolmhost::Plugin& plugin = host.load(argv[i]);
      xolmhost::PrintRegistrations(plugin, host, std::cout);
      if (i + 1 < argc) std::cout << "\n";
    } catch (const xolmhost::NotAPlugin& e) {
      std::cout << e.what() << "\n";
      if (i + 1 < argc) std::cout << "\n";
    } catch (const xolmhost::HostError& e) {
      std::cerr << "xolmhost: " << e.what() << "\n";
      status = 1;
    }
    const std::string report = host.accountingReport();
    if (!report.empty()) {
      std::cerr << "xolmhost: " << argv[i] << ": reference accounting after registration:\n" << report;
      // Reported once: the host's own shutdown check stays quiet.
      host.clearFaults();
      host.markBaseline();
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  xolmhost::UseBinaryStandardStreams();
  xolmhost::ShowPluginDiagnostics();
  if (argc < 2) return Misuse("no command given", "xolmhost --help");
  const std::string command = argv[1];
  if (IsHelp(argv[1]) || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "xolmhost " XOLM_VERSION " (plug-in interface version 5)\n";
    return 0;
  }
  if (command == "inspect") return Inspect(argc, argv);
  if (command == "run") return xolmhost::RunScript(argc, argv);
  return Misuse((command[0] == '-' ? "no option " : "no command ") + command, "xolmhost --help");
}
