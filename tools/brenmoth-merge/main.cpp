// brenmoth-merge BASE OURS THEIRS --output OUT: two mods' data files in one.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "tools/brenmoth-table/merge_report.h"

int main(int argc, char** argv) {
  using brenmoth::table::kMergeFailed;
  using brenmoth::table::Prefer;
  // Whatever happens, the program ends with 0, 1 or 2 and says why.
  try {
    CLI::App app{
        "Combines two mods' anim-group data files (Brenmoth.dat): the changes OURS and THEIRS "
        "each make to BASE (usually the template the game writes), in one file.\nExit status: 0 "
        "written, 1 conflicts (nothing written), 2 a file cannot be read, does not read as it "
        "looks, or OUT cannot be written."};
    // RELEASE_VERSION has to be a string literal, as it is joined to the text before it at compile
    // time.
    app.set_version_flag("--version", "brenmoth-merge " RELEASE_VERSION);
    // The options below are bound to this object's fields and to prefer, so both must stay alive
    // until parsing is done.
    brenmoth::table::MergeRequest request;
    app.add_option("BASE", request.base, "The file both mods started from")->required();
    app.add_option("OURS", request.ours, "One mod's data file")->required();
    app.add_option("THEIRS", request.theirs, "The other mod's data file")->required();
    app.add_option("--output,-o", request.output, "The file to write")->required();
    std::string prefer;
    app.add_option("--prefer", prefer,
                   "Settle every conflict with this side's version: ours or theirs")
        ->check(CLI::IsMember({"ours", "theirs"}))
        ->type_name("SIDE");
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      // --help and --version end up here as well, since CLI11 throws for them too, with exit code
      // 0. Any other code it gives becomes 2, so that 1 keeps meaning conflicts.
      return app.exit(error) == 0 ? 0 : kMergeFailed;
    }
    // Without --prefer the request stays at Neither, and conflicts stop the merge. The check above
    // lets only two words through, so what is not "ours" here is "theirs".
    if (!prefer.empty()) request.prefer = prefer == "ours" ? Prefer::Ours : Prefer::Theirs;
    const brenmoth::table::MergeReport report = brenmoth::table::ReportMerge(request);
    // Not printed as a format, since the paths in the text may hold a percent sign.
    std::fputs(report.text.c_str(), stdout);
    return report.status;
  } catch (const std::bad_alloc&) {
    std::fputs("brenmoth-merge: out of memory; nothing written\n", stdout);
  } catch (const std::exception& error) {
    std::printf("brenmoth-merge: %s; nothing written\n", error.what());
  }
  return kMergeFailed;
}
