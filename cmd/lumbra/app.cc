// The front end: the loader's start-up, the command line and its decisions,
// the action (validation, ignore rules, collection, one report) and the
// error path.
#include "cmd/lumbra/app.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cmd/lumbra/options.h"
#include "cmd/lumbra/output.h"
#include "cmd/lumbra/reports.h"
#include "pkg/base/ahead.h"
#include "pkg/base/workpool.h"
#include "pkg/cli/command_line.h"
#include "pkg/golang/quote.h"
#include "pkg/util/run.h"
#include "pkg/util/util.h"

namespace lumbra {

namespace {

void Write(std::FILE* stream, const std::string& text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

// The run context of this process's run. It is never freed: the process
// returns its memory at exit all at once, where freeing a large workspace's
// records and caches piece by piece would lengthen every run.
load::RunContext* process_run = nullptr;

// Validates, builds the ignore rules, the run context and the collector,
// walks the project and runs the report of the first report switch that is
// on.
ErrorPtr RunAction(util::SettingsPtr settings, const Options& o) {
  if (ErrorPtr err = Validate(o)) return err;
  Result<util::Ignore> ignore = BuildIgnore(o);
  if (!ignore.ok()) return ignore.error;
  if (o.tags) {
    if (ErrorPtr err = util::SetBuildTags(*settings, *o.tags)) return err;
  }
  process_run = util::StartRun(std::move(settings)).release();
  util::PackageInfoCollector c(*process_run, ignore.value, o.extensions);
  c.allPlatforms = o.all_platforms;
  c.parseDuringWalk = o.json || (o.provided && !o.tests);
  if (ErrorPtr err = c.CollectPackageInfos(o.package_path)) return err;
  ReportSwitches s;
  s.all_deps = o.all_deps;
  s.skip_self = o.skip_self;
  s.tests = o.tests;
  s.show_main = o.show_main;
  s.json_records = o.json_records;
  if (o.json) return RunJsonReport(c);
  if (o.provided) return RunProvidedReport(c, s);
  if (o.imported) return RunImportedReport(c, s);
  return RunToInstallReport(c);
}

// The run's status once everything is out: a report, help screen or version
// line that could not be written fails the run whatever it was to end with.
int Finish(int status) {
  FlushOutput();
  if (int err = OutputError()) {
    Write(stderr, OutputErrorMessage(err) + "\n");
    return 1;
  }
  return status;
}

int RunMain(int argc, char** argv) {
  // A closed pipe on either stream is a failed write, not the end of the
  // process.
  ::signal(SIGPIPE, SIG_IGN);
  // The loader reads its settings before anything else; a failure ends the
  // run.
  util::SettingsPtr settings = util::ReadRunSettings();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  CommandLine cl(Application(InvocationName(argc > 0 ? argv[0] : nullptr)), OptionTable(),
                 [](std::string_view s) { return golang::Quote(s); });
  Decision d = cl.Run(args);
  WriteOutput(d.out);
  FlushOutput();
  Write(stderr, d.err);
  if (!d.run_action) return Finish(d.status);
  ErrorPtr err = RunAction(std::move(settings), ReadOptions(cl.flags()));
  if (err) {
    FlushOutput();
    Write(stderr, err->Message() + "\n");
    return 1;
  }
  return Finish(0);
}

}  // namespace

int Main(int argc, char** argv) {
  // Running out of memory ends the run with a message and status 1, from
  // wherever the thread of control asks for memory.
  InstallOutOfMemoryHandler();
  int status = RunMain(argc, argv);
  // The run context is never freed, but no worker reading ahead for it may
  // outlive the run: the process's own teardown follows.
  StopWorkPools();
  return status;
}

}  // namespace lumbra
