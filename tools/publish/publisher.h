// Publishes a client release: from the release folder (the game root with
// its "Bin") and the tree published before, it writes the tree an HTTP
// server serves as it is (published_tree.h), and on request an offline
// package. Everything is written into a staging folder beside the tree and
// renamed into place, so a failed run leaves the published tree as it was.
#pragma once

#include <string>
#include <vector>

struct PublishOptions {
  std::string releaseDir;  // launcher paths
  std::string outDir;      // receives "xclient_unpack"
  // The tree published before; empty: outDir, when it holds one.
  std::string previousDir;
  // Launcher files (release_files.h); empty: the default set.
  std::vector<std::string> launcherPatterns;
  std::string xpackPath;  // empty: no offline package
  // The client version the package applies to; empty: the previous tree's.
  std::string xpackFrom;
  bool twins = false;  // scrambled twins beside the XML documents
  // The full client package (7z, "Install/Tarn/..."); empty: none.
  std::string fullPackagePath;
  // Signed releases: the secret key file; empty: nothing signed, no
  // "ReleaseKey" written. With one, the release's signed statement
  // (release_statement.h) is written beside its configuration, the full
  // package and into the offline package, and the configurations carry the
  // public key.
  std::string signKeyPath;
  // The statement's expiry, in days from now; 0: it never expires.
  int expiresDays = 0;
  // The public key file the configurations hand over to (a key change);
  // empty: the signing key's own.
  std::string nextKeyPath;
  // Deltas from the contents of this many releases before (delta_publisher.h);
  // 0: none, and no delta index.
  int deltas = 0;
};

struct PublishSummary {
  std::string clientVersion;
  int number = 0;           // the inner version of this publication
  std::vector<int> filled;  // numbers written as copies of it (gaps)
  size_t packFiles = 0;
  size_t looseFiles = 0;
  size_t launcherFiles = 0;
  size_t xpackFiles = 0;        // update files in the package
  size_t xpackDeltas = 0;       // of them, carried as deltas
  size_t fullPackageFiles = 0;  // listed files in the full package
  size_t deltas = 0;            // deltas published
  uint64_t deltaBytes = 0;      // their bytes, and those of the whole files they stand for
  uint64_t deltaWholeBytes = 0;
  std::vector<std::string> warnings;
};

bool Publish(const PublishOptions& options, PublishSummary& summary, std::string& error);
