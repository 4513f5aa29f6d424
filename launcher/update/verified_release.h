// What a signed release's statement vouched for in one run: the statement
// and the exact bytes of each of its documents the engine has checked. The
// readers parse these bytes; an empty one has not been checked and parses
// as nothing, so a missed check fails closed.
#pragma once

#include <string>

#include "launcher/update/release_statement.h"

struct VerifiedRelease {
  bool present = false;  // a statement has been checked
  release_statement::Statement statement;
  std::string config;
  std::string clientList;
  std::string launcherList;
  std::string serverList;

  std::string* Bytes(release_statement::Kind kind) {
    using release_statement::Kind;
    switch (kind) {
      case Kind::kConfig:
        return &config;
      case Kind::kClientList:
        return &clientList;
      case Kind::kLauncherList:
        return &launcherList;
      case Kind::kServerList:
        return &serverList;
      case Kind::kFullPackage:
        break;
    }
    return nullptr;
  }
};
