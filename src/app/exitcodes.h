#pragma once

namespace Lumarail {
namespace Cli {

// The exit statuses every command promises in the usage text.
namespace ExitCode {
constexpr int Ok = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;
constexpr int Interrupted = 130;
} // namespace ExitCode

} // namespace Cli
} // namespace Lumarail
