#include "xolmhost/script_run.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "xolmhost/dynamic_library.h"
#include "xolmhost/host.h"
#include "xolmhost/script_interpreter.h"
#include "xolmhost/script_lexer.h"
#include "xolmhost/script_parser.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: xolmhost run [--plugins DIR] [--plugin FILE]... SCRIPT.bas\n"
    "       xolmhost run [options] -        (the script from standard input)\n"
    "\n"
    "Loads every plug-in DIR/*.so (default: the plugins folder beside the bin folder of this\n"
    "program), runs the script and prints what it prints. Files named test_* (test plug-ins) and\n"
    "lib* (support libraries) in DIR are skipped; --plugin loads a file explicitly, test_* ones\n"
    "included.\n"
    "\n"
    "Exit status: 0 after a clean run; 1 after a parse or run-time error, printed as\n"
    "SCRIPT.bas:LINE: message; 2 when the host finds a reference leak or a double release at\n"
    "the end (the list goes to standard error).\n";

struct Options {
  std::string pluginDir;
  bool pluginDirGiven = false;
  std::vector<std::string> plugins;
  std::string script;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--plugins" || a == "--plugin") && i + 1 < argc) {
      (a == "--plugins" ? o.pluginDir : o.plugins.emplace_back()) = argv[++i];
      o.pluginDirGiven = o.pluginDirGiven || a == "--plugins";
    } else if (a == "-" || (a[0] != '-' && o.script.empty())) {
      if (!o.script.empty()) return false;
      o.script = a;
    } else {
      return false;
    }
  }
  if (o.pluginDir.empty()) {
    std::string exe = ExecutableDirectory();
    if (!exe.empty()) o.pluginDir = (fs::path(exe).parent_path() / "plugins").string();
  }
  return !o.script.empty();
}

// The plug-ins of the folder in name order, without test plug-ins and support libraries.
std::vector<std::string> PluginsIn(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != kPluginSuffix || name.rfind("test_", 0) == 0 || name.rfind("lib", 0) == 0 ||
        name == kMediaLibraryFile)
      continue;
    files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadScript(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void Report(const std::string& name, const script::ScriptError& e) {
  std::cerr << name << ":";
  if (e.line > 0) std::cerr << e.line << ":";
  std::cerr << " " << e.what() << "\n";
}

}  // namespace

int RunScript(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string name = options.script == "-" ? "stdin" : options.script;
  std::string source;
  if (!ReadScript(options.script, source)) {
    std::cerr << "xolmhost: cannot read " << name << "\n";
    return 1;
  }

  std::error_code ec;
  if (options.pluginDirGiven && !fs::is_directory(options.pluginDir, ec)) {
    std::cerr << "xolmhost: no plug-in folder " << options.pluginDir << "\n";
    return 1;
  }
  Host host;
  std::vector<std::string> plugins = PluginsIn(options.pluginDir);
  plugins.insert(plugins.end(), options.plugins.begin(), options.plugins.end());
  std::set<fs::path> loaded;  // a file named twice is loaded once
  try {
    for (const std::string& p : plugins) {
      if (loaded.insert(fs::weakly_canonical(p, ec)).second) host.load(p);
    }
  } catch (const HostError& e) {
    std::cerr << "xolmhost: " << e.what() << "\n";
    return 1;
  }

  int status = 0;
  try {
    script::Program program = script::Parse(source, host);
    host.markBaseline();  // what the plug-ins made while loading is theirs, not the script's
    script::Interpreter interpreter(host, program, std::cout);
    interpreter.run();
  } catch (const script::ScriptError& e) {
    std::cout.flush();
    Report(name, e);
    status = 1;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << name << ": " << e.what() << "\n";
    status = 1;
  }
  std::cout.flush();

  std::string report = host.accountingReport();
  if (report.empty()) return status;
  std::cerr << name << ": reference accounting at the end of the run:\n" << report;
  // Reported once: the host's own shutdown check stays quiet.
  host.clearFaults();
  host.markBaseline();
  return status ? status : 2;
}

}  // namespace xolmhost
