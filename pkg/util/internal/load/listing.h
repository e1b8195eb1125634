// The package loader: the list operation over its argument forms, loading
// packages and their imports through the caches of a run, vendor
// resolution, dependency closure, errors, install targets and staleness.
//
// WHAT A LISTING DOES
//
// A listing takes arguments the way the Go tool's package listing does (an
// import path, a local directory such as "./x", a pattern with "...", one of
// "all", "std" or "cmd", a "cmd/" command, or Go files named on the command
// line) and returns one package record per distinct package they name. Each
// record is loaded with its whole import closure: every import is resolved
// (through vendor directories where they apply), loaded in turn, checked
// against its importer, and folded into the importer's Deps. A package that
// cannot be loaded is still a record: its Error says why, and every package
// that reaches it carries that error among its DepsErrors. Only five
// conditions end the run instead, printing their message and exiting as the
// Go tool does: a Go file named on the command line that cannot be
// examined ("stat F: ..."), or that is a directory; a tree whose layout
// does not fit its import paths ("unexpected directory layout"); a missing
// compiler or linker (status 2); and a standard runtime/internal/sys whose
// zversion.go cannot be read. Running out of memory ends any run as well
// ("lumbra: out of memory", status 1, nothing of the report written).
//
// THE ORDER OF CALLS
//
//   load::Settings s = ...;                  // load::ReadSettings (settings.h)
//   load::RunContext run(std::move(s));      // one per run (context.h)
//   std::vector<load::PackagePublic*> pkgs = load::PackagesAndErrors(run, {"ex/app"});
//   pkgs[0]->TestImports = load::VendoredImportPaths(run, pkgs[0], pkgs[0]->TestImports);
//
// Settings first: they are fixed when the run context is made. Then any
// number of listings through the same context; each sees what earlier ones
// loaded. Records belong to the context and stay valid, and shared, while it
// lives: a second listing of the same path hands out the same record, so a
// change one holder makes (as VendoredImportPaths' caller does) every holder
// sees. Nothing in the loader keeps state outside the context, so two
// contexts (two tests, say) share nothing.
//
// THE CACHES (all in the run context; each is kept for the whole run)
//
//   - run.fs (pkg/base/fscache.h): every status, link status and directory
//     listing, asked for once. The project walk fills it first; the loader
//     then finds its directories without asking the system again.
//   - run.build_ids (buildid.h): the identifier recorded in each installed
//     target, read once per path, and the content of the standard
//     runtime/internal/sys's zversion.go.
//   - Loader::scans_: the scan of a directory (dirscan.h's DirScan: its
//     files, classified under the build constraints, and what their heads
//     say) made ahead of its load by a pattern's walk, handed over to that
//     load and then dropped.
//   - Loader::modules_ (modpath.h): for the major-version rule, whether an
//     importing directory is in a module, the module path each go.mod
//     declares, and what each versioned path resolves to.
//   - Loader::cache_ and cmd_cache_: the record of every import path (and of
//     every "cmd/" command listed) loaded so far. Records made from named
//     files are never cached.
//   - Loader::fold_: the case-folded form of every import path loaded, for
//     the case-insensitive import collision check.
//   - Loader::closures_: for a standard package, the standard packages it
//     imports directly or indirectly, for the implicit dependencies.
//   - run.stale (stale.h) and each record's StaleState: what the staleness
//     evaluation settled, so that a later listing does not evaluate the same
//     package at full cost again.
//
// The first two, like the scans and modules_ (given the settings), are pure
// functions of the file system; the rest depend on which listings ran.
//
// THREADS: WHO OWNS WHAT
//
// One thread, the thread of control (the one that makes the listings),
// owns every decision: it loads each package, makes every error and every
// record, and writes every line of the report, in the order a run with one
// thread would. The workers of run.readahead (readahead.h; none with
// GOMAXPROCS=1, fewer where the process's limits allow fewer) only compute
// ahead what the thread of control would otherwise compute itself, and
// only what is a pure function of the file system and the settings: the
// statuses and listings of run.fs, the directory scans, the whole-file
// parses of the reports. The thread of control takes such an answer in its
// own order, exactly as if it had computed it at that moment. So the output
// cannot depend on the thread count: whoever computes an answer, it is the
// same answer, and whether it was ready decides only when, never what. What
// would break that is an answer that says something of the moment rather
// than of the files: a descriptor or memory a worker could not have, a file
// nested deeper than a worker's stack holds. A worker that meets one keeps
// nothing (pkg/base/ahead.h): it gives the task up, and the thread of
// control computes the answer when it gets there, under the same limits as
// a run without workers. The caches a worker fills are the first two above
// and the scans; everything else in the context is the thread of
// control's alone.
//
// THE LIFE OF ONE PACKAGE ON THE WORK STACK (loader.cc)
//
// Loading never recurses: the imports being loaded are frames on an explicit
// stack, so no import chain, however long, deepens the call stack. For each
// import (or listed path):
//
//   Begin    pushes the path on the import chain, resolves it (local
//            directory, vendor directory, or as written) and looks it up. A
//            path met before goes straight to End (through Reuse, which
//            marks an import cycle when the record is still loading). A new
//            path gets a record in the cache, is located in GOROOT or a
//            GOPATH tree, and has its directory scanned.
//   Launch   stops at an error of the package's own (End at once), or
//            (StartImports) sets its install target and load-time staleness
//            and pushes a frame with the imports to load: those written,
//            then the implicit ones (ImplicitImports).
//   Drive    the loop over the stack: it begins the top frame's next import
//            (skipping "C"), which may push a frame of its own; when a frame
//            has none left, it finishes the frame, pops it and ends it.
//   Accept   takes each loaded import into its importer's frame: the
//            standard-imports-standard check, the import written as
//            resolved, and the import with its dependencies merged into the
//            frame's dependency list (kept sorted, merged in batches).
//   Finish   completes the package: imports, Deps and DepsErrors, the
//            per-directory checks (file-name case collisions, C files
//            without cgo), the import-path case collision, and the build
//            identifier.
//   End      gives a new package's error the position of the import, makes
//            the checks that depend on the importer (PostChecks: internal
//            and vendor visibility, vendor paths written out, programs and
//            local packages imported; a failure yields a copy of the record
//            carrying that import's error, or from release 21 the
//            importer's own error) and pops the import chain. The implicit
//            imports are exempt from these checks.
//
// WHERE EACH RECORD FIELD IS FILLED
//
//   Dir, Root, Goroot, ConflictDir   Locate / LocateLocal (loadlocate.cc)
//   ImportPath                       Begin, LoadArg, LoadFiles
//   Standard                         Begin (and LoadArg, LoadFiles)
//   Name, ImportComment, Doc, BinaryOnly, every file list, the Cgo*
//     lists, Imports as written, TestImports, XTestImports
//                                    the directory scan (dirscan.cc),
//                                    copied in by Scan
//   Imports (resolved)               Accept
//   (build_imports, from release 20) Accept, without the imports that
//                                    Reuse found closing a cycle
//   Target                           ComputeTarget (target.cc), from
//                                    StartImports and LoadFiles
//   Stale, StaleReason               InitStaleAtLoad from StartImports, then
//                                    ComputeStale after each listing
//                                    (stale.cc)
//   Deps, DepsErrors                 Finish
//   Incomplete                       Launch, Accept, Reuse, End, WithError
//   Error                            wherever the check that fails is made
//                                    (SetError keeps the import chain)
//   Shlib                            never (no shared-library build mode)
//   TestImports, XTestImports resolved: VendoredImportPaths, by the caller.
#ifndef LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_
#define LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_

#include <string>
#include <vector>

#include "pkg/util/internal/load/context.h"
#include "pkg/util/internal/load/record.h"
#include "pkg/util/internal/load/settings.h"

namespace load {

// The list operation on a list of arguments: one record per distinct package
// that the arguments name, possibly none. Records are owned by `run`, shared
// with its caches. May end the run (the loader's fatal conditions); a
// missing toolchain tool (NoSuchToolError) ends it here, with its message
// alone on standard error and status 2.
std::vector<PackagePublic*> PackagesAndErrors(RunContext& run, const std::vector<std::string>& args);

// Vendor resolution of `paths` for the package `pkg`, a record of `run`: each
// path resolved (a path that no vendor directory serves by the major-version
// rule), the first occurrence of each kept, sorted; an empty input
// yields an absent list.
StringList VendoredImportPaths(RunContext& run, PackagePublic* pkg, const StringList& paths);

// Sets pkg's TestImports and XTestImports to their VendoredImportPaths, once
// per record: a record listed again keeps the lists resolved the first time.
void VendorTestImports(RunContext& run, PackagePublic* pkg);

}  // namespace load

#endif  // LUMBRA_PKG_UTIL_INTERNAL_LOAD_LISTING_H_
