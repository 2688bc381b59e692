/*
 * The ways the GitHub token may be obtained, as one variant: no token, asking for one, a token
 * from an environment variable, a token from the CLI, the CLI being absent, or the CLI failing
 * with a reason. Each alternative compares equal by its fields alone.
 */
#pragma once
// Where the GitHub token comes from.
#include <string>
#include <variant>

namespace tarnwick {

namespace github {
struct Anonymous {
  bool operator==(const Anonymous&) const = default;
};
struct Asking {
  bool operator==(const Asking&) const = default;
};
struct Environment {
  std::string variable;
  std::string token;
  bool operator==(const Environment&) const = default;
};
struct Cli {
  std::string token;
  bool operator==(const Cli&) const = default;
};
struct CliMissing {
  bool operator==(const CliMissing&) const = default;
};
struct CliFailed {
  std::string why;
  bool operator==(const CliFailed&) const = default;
};
}  // namespace github
using GitHubAccess = std::variant<github::Anonymous, github::Asking, github::Environment, github::Cli,
                                  github::CliMissing, github::CliFailed>;

}  // namespace tarnwick
