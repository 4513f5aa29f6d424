// publish-release: writes the tree an update server serves for a client
// release, and on request its offline package. See Usage() for the rules.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/path.h"
#include "tools/publish/publisher.h"
#include "tools/publish/release_files.h"
#include "tools/publish/release_signer.h"

namespace {

// Goes to stdout for --help, which exits 0, and to stderr for wrong usage, which exits 2.
void Usage(std::FILE* out) {
  std::fprintf(
      out,
      "usage: publish-release RELEASE OUT [options]\n"
      "       publish-release --generate-key SECRET_FILE PUBLIC_FILE\n"
      "\n"
      "RELEASE is a client release: the game root holding Bin, with Bin/LauncherCfg/NewUpdateCfg.xml\n"
      "(stamped by editionstamp). OUT receives xclient_unpack/, which an HTTP server serves as it is\n"
      "at the base URL named in UpdateInfoURL. Every name in it is lower case.\n"
      "\n"
      "options:\n"
      "  --previous DIR      the tree published before (default: OUT, when it holds one)\n"
      "  --launcher PATH     a launcher file, or a folder ending in /, below RELEASE; repeat it for\n"
      "                      more; replaces the default set: bin/launcher.exe, bin/fetcher.exe,\n"
      "                      bin/launchercfg/\n"
      "  --xpack FILE        also write an offline package (.xpack)\n"
      "  --xpack-from VER    the client version the package applies to (default: the previous tree's)\n"
      "                      with --deltas, a package for the previous tree's version carries client\n"
      "                      files as deltas from it where they are smaller\n"
      "  --twins             write the scrambled twin (.eml) beside every XML document\n"
      "  --deltas K          also publish binary deltas of changed files from their contents in the K\n"
      "                      releases before, and their index; earlier contents are kept in\n"
      "                      OUT/delta-bases\n"
      "  --full-package FILE also write the full client package: a 7z archive (made with the\n"
      "                      system's 7z) of the client folder Bin as the launcher installs this\n"
      "                      release, below Install/Tarn/\n"
      "  --sign-key FILE     sign the release with this secret key (from --generate-key): a signed\n"
      "                      statement, bin/launchercfg/releasestatement_N.txt, names the release's\n"
      "                      number, client version and the size and SHA-256 of its configuration,\n"
      "                      lists, server list and full package; the offline package carries it as\n"
      "                      ReleaseStatement.txt, the full package has it beside it as FILE.statement\n"
      "                      (and its own content list FullPackage.sha256 with .sig inside). The\n"
      "                      configurations carry the public key as Root/ReleaseKey. A launcher whose\n"
      "                      installed configuration holds a ReleaseKey believes only what a\n"
      "                      statement signed with it names.\n"
      "  --expires DAYS      with --sign-key: the statement expires DAYS days from now; launchers\n"
      "                      then refuse it, so a server that stops at an old release is noticed.\n"
      "                      Publish again before then.\n"
      "  --next-key FILE     with --sign-key: the configurations carry this public key instead, so\n"
      "                      launchers that install this release accept the next key from then on\n"
      "\n"
      "Which file goes where:\n"
      "  launcher files      listed in LauncherFileList; served as <folder>/<md5> and <path>.gz\n"
      "  other files in Bin  loose files (\"#..\\bin\\...\" in ClientFileList), written as files\n"
      "  files outside Bin   pack files (\"..\\data\\...\"), stored into the resource packs\n"
      "  Client files are served under their download names (data/a.pak.gz, bin/game.dll.gz).\n"
      "  Every served file is an update file: 4-byte little-endian size, then a zlib stream; the\n"
      "  MD5 in the lists is that of the file's content.\n"
      "  Not published as files: Bin/LauncherCfg/NewUpdateCfg.xml (published as the numbered\n"
      "  configuration), the lists, PatchTemp/, log/, Install/, the packs (Data*.vsk) and\n"
      "  Bin/config/serverlist.ini (served as it is at bin/config/serverlist.ini).\n"
      "\n"
      "Numbering: the new configuration is newupdatecfg_N.xml with N the previous tree's highest\n"
      "number + 1, or the release's InnerVersion when that is higher (N is written into it); the\n"
      "lists are numbered the same. Numbered copies published before are kept. Numbers from the\n"
      "release's InnerVersion up to N that the tree lacks are written as copies of N, so every\n"
      "client walks up to N.\n"
      "\n"
      "The package holds version.ini (\"FROM|TO\"), NewUpdateCfg.xml, the two lists,\n"
      "serverlist.ini and the update files that changed since the previous tree (all of them\n"
      "when FROM is not the previous tree's version).\n"
      "\n"
      "The tree is built beside OUT/xclient_unpack and renamed into place: a failed run leaves\n"
      "the published tree as it was. Run one publisher at a time on one OUT.\n");
}

// Takes the argument after i as an option's value in path form and moves i onto it. When none is
// left it returns false and leaves i unchanged, so a trailing "--xpack" falls through to the "--"
// branch and exits through Usage with 2.
bool Value(int argc, char** argv, int& i, std::string& value) {
  if (i + 1 >= argc) return false;
  value = platform::FromNativePath(argv[++i]);
  return true;
}

}  // namespace

// Arguments are scanned left to right. A repeated single-valued option keeps the last value,
// --launcher adds a pattern each time, and anything not starting with "--" is positional.
int main(int argc, char** argv) {
  PublishOptions options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    // --help ends the run at once, even after other arguments.
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--generate-key" && i + 2 < argc) {
      std::string error;
      const std::string secret = platform::FromNativePath(argv[i + 1]);
      const std::string pub = platform::FromNativePath(argv[i + 2]);
      if (!GenerateReleaseKey(secret, pub, error)) {
        std::fprintf(stderr, "publish-release: %s\n", error.c_str());
        return 1;
      }
      // The file names are printed as typed, not in their converted form.
      std::printf("secret key written to %s (keep it off the update servers), public key to %s\n",
                  argv[i + 1], argv[i + 2]);
      return 0;
    } else if (arg == "--sign-key" && Value(argc, argv, i, value)) {
      options.signKeyPath = value;
    } else if (arg == "--expires" && i + 1 < argc) {
      // The value is taken raw, not as a path. The digit check and five-character limit keep stoi
      // from throwing or overflowing: "99999" is the largest accepted; "0", "-3" or "10d" become 0
      // and exit with 2.
      const std::string days = argv[++i];
      const bool digits =
          !days.empty() && days.size() <= 5 && days.find_first_not_of("0123456789") == std::string::npos;
      options.expiresDays = digits ? std::stoi(days) : 0;
      if (options.expiresDays <= 0) {
        std::fprintf(stderr, "publish-release: --expires %s: a number of days from 1 to 99999\n",
                     days.c_str());
        return 2;
      }
    } else if (arg == "--next-key" && Value(argc, argv, i, value)) {
      options.nextKeyPath = value;
    } else if (arg == "--deltas" && i + 1 < argc) {
      const std::string count = argv[++i];
      // The same check with two characters allows 1 to 99; "100" is too long and is refused.
      const bool digits =
          !count.empty() && count.size() <= 2 && count.find_first_not_of("0123456789") == std::string::npos;
      options.deltas = digits ? std::stoi(count) : 0;
      if (options.deltas <= 0) {
        std::fprintf(stderr, "publish-release: --deltas %s: a number of releases from 1 to 99\n",
                     count.c_str());
        return 2;
      }
    } else if (arg == "--twins") {
      options.twins = true;
    } else if (arg == "--previous" && Value(argc, argv, i, value)) {
      options.previousDir = value;
    } else if (arg == "--xpack" && Value(argc, argv, i, value)) {
      options.xpackPath = value;
    } else if (arg == "--full-package" && Value(argc, argv, i, value)) {
      options.fullPackagePath = value;
    } else if (arg == "--xpack-from" && i + 1 < argc) {
      // The version is kept as typed, not converted like a path.
      options.xpackFrom = argv[++i];
    } else if (arg == "--launcher" && Value(argc, argv, i, value)) {
      // A null answer accepts the pattern; after Value, argv[i] is the pattern itself, so the
      // message shows it as typed.
      if (const char* why = WhyLauncherPatternRefused(value)) {
        std::fprintf(stderr, "publish-release: --launcher %s: %s\n", argv[i], why);
        return 2;
      }
      options.launcherPatterns.push_back(value);
    } else if (arg.rfind("--", 0) == 0) {
      Usage(stderr);
      return 2;
    } else {
      // Single-dash arguments other than "-h" land here too, and then usually break the count of
      // two below.
      positional.push_back(platform::FromNativePath(arg));
    }
  }
  // Exactly RELEASE and OUT are required, in that order.
  if (positional.size() != 2) {
    Usage(stderr);
    return 2;
  }
  options.releaseDir = positional[0];
  options.outDir = positional[1];
  PublishSummary summary;
  std::string error;
  // On failure only the error is printed; the summary's warnings are not shown.
  if (!Publish(options, summary, error)) {
    std::fprintf(stderr, "publish-release: %s\n", error.c_str());
    return 1;
  }
  // Warnings go to stderr after success, ahead of the summary lines on stdout.
  for (const std::string& warning : summary.warnings) {
    std::fprintf(stderr, "publish-release: warning: %s\n", warning.c_str());
  }
  std::printf("published %s as number %d: %zu pack files, %zu loose files, %zu launcher files\n",
              summary.clientVersion.c_str(), summary.number, summary.packFiles, summary.looseFiles,
              summary.launcherFiles);
  // Shown only when configuration numbers were written as copies of the new one.
  if (!summary.filled.empty()) {
    std::printf("filled numbers:");
    for (int k : summary.filled) std::printf(" %d", k);
    std::printf("\n");
  }
  // The package counts are printed only when an offline package was requested.
  if (!options.xpackPath.empty())
    std::printf("package: %zu update files, %zu of them as deltas\n", summary.xpackFiles,
                summary.xpackDeltas);
  if (!options.fullPackagePath.empty()) std::printf("full package: %zu files\n", summary.fullPackageFiles);
  if (options.deltas > 0) {
    // The casts match %llu whatever integer type uint64_t is on the platform.
    std::printf("deltas: %zu, %llu bytes for %llu bytes of whole files\n", summary.deltas,
                static_cast<unsigned long long>(summary.deltaBytes),
                static_cast<unsigned long long>(summary.deltaWholeBytes));
  }
  return 0;
}
