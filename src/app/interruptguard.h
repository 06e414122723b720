#pragma once

namespace Lumarail {

class GalleryExport;

namespace Cli {

// While it lives, Ctrl-C (SIGINT) and SIGTERM cancel the given run instead of killing the
// program, so that a command can take away what the run began and exit with its own status.
// One guard at a time; the default handlers are back when it goes.
class InterruptGuard
{
public:
    explicit InterruptGuard(GalleryExport *run);
    ~InterruptGuard();

    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;
};

} // namespace Cli
} // namespace Lumarail
