#include "app/interruptguard.h"

#include "export/galleryexport.h"

#include <atomic>
#include <csignal>

namespace Lumarail {
namespace Cli {

namespace {

std::atomic<GalleryExport *> g_running { nullptr };

void onInterrupt(int)
{
    // Only sets the run's atomic cancel flag: safe inside a signal handler.
    if (GalleryExport *run = g_running.load())
        run->cancel();
}

} // namespace

InterruptGuard::InterruptGuard(GalleryExport *run)
{
    g_running = run;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

InterruptGuard::~InterruptGuard()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    g_running = nullptr;
}

} // namespace Cli
} // namespace Lumarail
