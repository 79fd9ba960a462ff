// tarno-admin: the data folder without the screen. Checks the data file and its index,
// makes the index again, moves the records out to CSV or JSON lines and back in, and
// tells what a folder holds. See docs/admin.md and tarno-admin(1).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "admin/batch_front_end.h"
#include "admin/commands.h"
#include "admin/data_set.h"
#include "admin/text_io.h"
#include "app/startup.h"
#include "engine/errors.h"
#include "platform/exit.h"
#include "platform/version.h"
#include "support/dos_paths.h"

namespace {

using namespace tarno;
using namespace tarno::admin;

constexpr char kProgram[] = "tarno-admin";

// One row of the command table. FindCommand matches name, BadUsage prints usage after the
// program's name, and Help lists name with what.
struct CommandUsage {
  const char* name;
  const char* usage;
  const char* what;
};

// ParseArguments and Run compare these names again as plain strings. A new command therefore needs
// a row here, its line in kUsage and a branch in Run; with the row alone, Run would fall through
// its chain and end with kExitOk, having done nothing.
constexpr CommandUsage kCommands[] = {
    {"verify", "verify [DATA]", "check the data file and its index, record by record"},
    {"rebuild-index", "rebuild-index [DATA]", "make the index again from the data file alone"},
    {"export", "export [--json] [-o FILE] [DATA]", "write every record as CSV or JSON lines"},
    {"import", "import [--skip-bad] [--replace] FILE [DATA]",
     "bring in the rows of a CSV or JSON lines FILE (- reads standard input)"},
    {"info", "info [DATA]", "the counts, sizes and depth of the files, the settings in force"},
};

constexpr char kUsage[] =
    "usage: tarno-admin verify [DATA]\n"
    "       tarno-admin rebuild-index [DATA]\n"
    "       tarno-admin export [--json] [-o FILE] [DATA]\n"
    "       tarno-admin import [--skip-bad] [--replace] FILE [DATA]\n"
    "       tarno-admin info [DATA]\n"
    "       tarno-admin --help | --version\n";

std::string Help() {
  std::string text = kUsage;
  text +=
      "\nWorks on a data folder of tarno (TARNO1.DAT and TARNO1.K1) without the screen.\n"
      "DATA is the folder; the current folder when it is left out. See tarno-admin(1).\n"
      "\nCommands:\n";
  // The command list comes from the table, while the usage lines above it are fixed text. The name
  // column is 14 wide: "rebuild-index" has 13 letters, so two blanks still part it from its
  // description.
  for (const CommandUsage& c : kCommands) {
    char line[160];
    // snprintf cuts a line that does not fit, so a description too long for the 160 bytes would
    // lose its tail and its line end.
    std::snprintf(line, sizeof line, "  %-14s %s\n", c.name, c.what);
    text += line;
  }
  text +=
      "\nOptions:\n"
      "  --json         export: JSON lines, one object a record, instead of CSV\n"
      "  -o FILE        export: write FILE (whole or not at all) instead of standard output\n"
      "  --skip-bad     import: import the rows that pass and report the others\n"
      "  --replace      import: a name already in the data file replaces that record\n"
      "  --help         show this text\n"
      "  --version      show the name and version\n"
      "\nThe import reads CSV with a header line naming the columns (NAME, PEAK, M, CHARGE,\n"
      "DIAM, FRICTION, VEL, X, CASELENGTH, SEAT_DEPTH; A, B and V1 to V30 are worked out,\n"
      "never read) or JSON lines; numbers are written with a point.\n"
      "\nExit codes:\n"
      "  0  done; verify: no problem found\n"
      "  1  verify: damage found; any other command: it failed (nothing was imported)\n"
      "  2  bad command line, or a folder or file that cannot be used (nothing was done)\n"
      "  3  another program has the data folder open (nothing was done)\n";
  return text;
}

// The match is exact and minds upper and lower case. The pointer leads into the constant table, so
// it may be kept for the whole run; null means no such command.
const CommandUsage* FindCommand(std::string_view name) {
  for (const CommandUsage& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Standard output or error, through stdio.
class StdioSink : public TextSink {
 public:
  // The stream is borrowed: neither Close nor the end of the object closes it.
  explicit StdioSink(std::FILE* file) : file_(file) {}
  bool Put(std::string_view text) override {
    // stdio may only have buffered the text, so true here does not yet mean that it was written
    // out. Close gives the final answer.
    return std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  }
  // The flush brings out errors still hidden in the buffer; ferror adds those of earlier writes,
  // which a good flush would not show.
  bool Close() { return std::fflush(file_) == 0 && !std::ferror(file_); }

 private:
  std::FILE* file_;
};

// Every line behind the program's name.
class MessageSink : public TextSink {
 public:
  bool Put(std::string_view text) override {
    // Text may arrive in pieces, and the program's name belongs once before each whole line. After
    // "a\nb", the line "a" is printed and "b" waits for its own line end, so a message must end in
    // "\n" to appear.
    pending_.append(text);
    size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
      // The precision stops the print at the line end, as pending_ may already hold the start of
      // the next line.
      std::fprintf(stderr, "%s: %.*s\n", kProgram, static_cast<int>(end), pending_.data());
      pending_.erase(0, end + 1);
    }
    return true;
  }

 private:
  std::string pending_;
};

// Standard input for an import of "-".
class StdinSource : public ByteSource {
 public:
  int Read(char* buffer, size_t size, size_t* got) override {
    *got = std::fread(buffer, 1, size, stdin);
    // fread gives a short count both at the end of input and on an error; ferror tells them apart.
    // The end shows as a zero count with return value 0.
    return std::ferror(stdin) ? tarno::engine::kErrDiskRead : 0;
  }
};

// ParseArguments fills this and Run reads it. Once ParseArguments has returned -1, command is set
// and the number of operands fits that command.
struct Parsed {
  const CommandUsage* command = nullptr;
  bool json = false;
  bool skip_bad = false;
  bool replace = false;
  std::string output;
  std::vector<std::string> operands;
};

// Returns the exit code so that a caller can report and leave in one statement. A null command
// means none was recognised, and the usage of all of them is shown.
int BadUsage(const CommandUsage* command, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
  if (command != nullptr) {
    std::fprintf(stderr, "usage: %s %s\n", kProgram, command->usage);
  } else {
    std::fputs(kUsage, stderr);
  }
  return kExitUnusable;
}

// -1 when the command shall run, else the exit code to end with.
int ParseArguments(int argc, char** argv, Parsed* p) {
  if (argc < 2) return BadUsage(nullptr, "no command given");
  const std::string first = argv[1];
  // The command has to be the first argument, because the options accepted further on depend on
  // it.
  p->command = FindCommand(first);
  if (p->command == nullptr) return BadUsage(nullptr, "unknown command \"" + first + "\"");
  const std::string name = p->command->name;
  bool options_end = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is an operand, which import takes as standard input. After "--" everything is an
    // operand, so a file named "-x.csv" can be given.
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      p->operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (name == "export" && arg == "--json") {
      p->json = true;
    } else if (name == "export" && arg == "-o") {
      // The next argument is taken whatever it looks like: "-o --json" names a file "--json". When
      // -o is repeated, the last one counts.
      if (++i >= argc) return BadUsage(p->command, arg + " wants a file name");
      p->output = argv[i];
    } else if (name == "import" && arg == "--skip-bad") {
      p->skip_bad = true;
    } else if (name == "import" && arg == "--replace") {
      p->replace = true;
    } else {
      return BadUsage(p->command, "unknown option \"" + arg + "\" for " + name);
    }
  }
  // import takes FILE and perhaps DATA, so one or two operands; the other commands take none or
  // one.
  const size_t wanted_min = name == "import" ? 1 : 0;
  const size_t wanted_max = wanted_min + 1;
  if (p->operands.size() < wanted_min) return BadUsage(p->command, "no file to import given");
  if (p->operands.size() > wanted_max) {
    // Quotes the first operand too many: for "verify a b" wanted_max is 1 and the message names
    // "b".
    return BadUsage(p->command, "too many arguments: \"" + p->operands[wanted_max] + "\"");
  }
  return -1;
}

// The export's file must not be one of the set's own.
bool OutputIsOwnFile(const std::string& output, const std::string& data) {
  DataSetPaths paths;
  std::string why;
  // When the folder cannot be resolved there is nothing to compare with, and the export command,
  // which gets the same folder, is left to deal with it.
  if (!ResolveDataSet(data, &paths, &why)) return false;
  const std::string target = support::NormalizePath(output);
  return target == paths.data || target == paths.index;
}

int Run(const Parsed& p) {
  const std::string name = p.command->name;
  // FILE comes first for import, so its DATA is the second operand; for the others it is the
  // first.
  const std::string data = name == "import" ? (p.operands.size() > 1 ? p.operands[1] : "")
                                            : (p.operands.empty() ? "" : p.operands[0]);
  // Results go to standard output and messages to standard error, so a redirected export holds no
  // messages.
  StdioSink out(stdout);
  MessageSink err;
  int rc = kExitOk;
  if (name == "verify") {
    rc = VerifyCommand(data, out, err);
  } else if (name == "rebuild-index") {
    rc = RebuildIndexCommand(data, out, err);
  } else if (name == "info") {
    rc = InfoCommand(data, out, err);
  } else if (name == "export") {
    ExportOptions options;
    options.json = p.json;
    // "-o -" means the same as no -o at all.
    if (p.output.empty() || p.output == "-") {
      rc = ExportCommand(data, options, out, err);
    } else if (OutputIsOwnFile(p.output, data)) {
      return BadUsage(p.command, "-o " + p.output + " names a file of the data set itself");
    } else {
      FileSink file;
      const int created = file.Create(p.output);
      if (created != 0) {
        err.Put(p.output + " cannot be written: " + DosErrorText(created) + "\n");
        return kExitUnusable;
      }
      rc = ExportCommand(data, options, file, err);
      // Only a good export is finished. After a failed one the 0 keeps rc as the export command
      // gave it.
      const int finished = rc == kExitOk ? file.Finish() : 0;
      if (finished != 0) {
        err.Put(p.output + " cannot be written: " + DosErrorText(finished) + "\n");
        rc = kExitFailed;
      }
    }
  } else if (name == "import") {
    ImportOptions options;
    options.skip_bad = p.skip_bad;
    options.replace = p.replace;
    // ParseArguments has refused an import without operands, so the first one exists.
    const std::string& input = p.operands[0];
    if (input == "-") {
      StdinSource source;
      rc = ImportCommand(source, "(standard input)", data, options, out, err);
    } else {
      FileSource source;
      const int opened = source.Open(input);
      if (opened != 0) {
        err.Put(input + " cannot be read: " + DosErrorText(opened) + "\n");
        return kExitUnusable;
      }
      rc = ImportCommand(source, input, data, options, out, err);
    }
  }
  // Close stands first in the test so that the flush happens even after a failure. An exit code
  // already set is kept rather than replaced by the output error.
  if (!out.Close() && rc == kExitOk) {
    err.Put("standard output cannot be written\n");
    rc = kExitFailed;
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to run before ParseArguments, which would reject "--help" as an unknown command. A
  // negative answer means that neither was asked for.
  const int answered = platform::AnswerHelpOrVersion(argc, argv, kProgram, Help());
  if (answered >= 0) return answered;
  Parsed parsed;
  const int early = ParseArguments(argc, argv, &parsed);
  if (early >= 0) return early;
  // No screen: a fatal engine error is written to standard error and ends the run with 1.
  app::BindStartupTable();
  // Stands before Run so that the fatal error handling is in place when the first command touches
  // the engine.
  StartBatchRun(kProgram, kExitFailed);
  platform::ExitProgram(Run(parsed));
}
