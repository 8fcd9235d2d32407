#include "xolmhost/script/run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "xolmhost/dynamic_library.h"
#include "xolmhost/host.h"
#include "xolmhost/script/interpreter.h"
#include "xolmhost/script/lexer.h"
#include "xolmhost/script/parser.h"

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
    "The script language (statements, types, built-ins, host classes) is described in\n"
    "examples/README.md of the sources, and the host in docs/xolmhost.md.\n"
    "\n"
    "Exit status: 0 after a clean run; 1 after a parse or run-time error, printed as\n"
    "SCRIPT.bas:LINE: message, or when the command line or the script cannot be used; 2 when\n"
    "the host finds a reference leak or a double release at the end (the list goes to\n"
    "standard error).\n";

struct Options {
  std::string pluginDir;
  bool pluginDirGiven = false;
  std::vector<std::string> plugins;
  std::string script;
};

// Reads the command line into `o`; on a mistake, the message that names it.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // --plugins=DIR and --plugin=FILE are the same as the two-word forms.
    std::optional<std::string> attached;
    if (const size_t equals = a.find('='); a.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = a.substr(equals + 1);
      a.erase(equals);
    }
    if (a == "--plugins" || a == "--plugin") {
      if (!attached && i + 1 == argc) return a + " needs a " + (a == "--plugins" ? "folder" : "file");
      (a == "--plugins" ? o.pluginDir : o.plugins.emplace_back()) = attached ? *attached : argv[++i];
      o.pluginDirGiven = o.pluginDirGiven || a == "--plugins";
    } else if (attached) {
      return "run has no option " + std::string(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return "run has no option " + a;
    } else if (!o.script.empty()) {
      return "one script at a time: " + o.script + " and " + a + " were given";
    } else {
      o.script = a;
    }
  }
  if (o.script.empty()) return std::string("no script given (- reads it from standard input)");
  if (o.pluginDir.empty()) {
    std::string exe = ExecutableDirectory();
    if (!exe.empty()) o.pluginDir = (fs::path(exe).parent_path() / "plugins").string();
  }
  return std::nullopt;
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

// The script's text; on failure, why it cannot be read. Only a file (or a pipe) holds a
// script: a folder or a device is refused before any byte is read.
std::optional<std::string> ReadScript(const std::string& path, std::string& text) {
  std::istream* in = &std::cin;
  std::ifstream file;
  if (path != "-") {
    std::error_code ec;
    const fs::file_status status = ScriptPathStatus(path, ec);
    if (ec) return ec.message();
    if (fs::is_directory(status)) return std::string("is a folder, not a script");
    if (!fs::is_regular_file(status) && !fs::is_fifo(status)) return std::string("is a device, not a script");
    file.open(path, std::ios::binary);
    if (!file) return std::string(std::strerror(errno));
    in = &file;
  }
  try {
    text.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    // The stream library reports a read error (EISDIR, EIO ...) by throwing from the iterator.
    return std::string("read error");
  }
  if (in->bad()) return std::string("read error");
  return std::nullopt;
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
  if (auto mistake = ParseOptions(argc, argv, options)) {
    std::cerr << "xolmhost: " << *mistake << " (xolmhost run --help shows the usage)\n";
    return 1;
  }
  const std::string name = options.script == "-" ? "stdin" : options.script;
  std::string source;
  if (auto why = ReadScript(options.script, source)) {
    std::cerr << "xolmhost: cannot read " << name << ": " << *why << "\n";
    return 1;
  }

  std::error_code ec;
  if (options.pluginDirGiven && !fs::is_directory(options.pluginDir, ec)) {
    std::cerr << "xolmhost: no plug-in folder " << options.pluginDir << "\n";
    return 1;
  }
  Host host;
  std::vector<std::string> plugins = PluginsIn(options.pluginDir);
  // Worth one line: the script then knows the host's own classes only.
  if (plugins.empty()) std::cerr << "xolmhost: warning: no plug-in in " << options.pluginDir << "\n";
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
