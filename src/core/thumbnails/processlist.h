#pragma once

#include "core/imageitem.h"

namespace Lumarail {

// The queue side of a thumbnail worker: where it takes its next item and where it reports a
// finished one. Both calls come from worker threads, so implementations guard their queue.
class ProcessList
{
public:
    virtual ~ProcessList() = default;

    // The next item to make a thumbnail for, or null when there is no more work.
    virtual ImageItemPtr getItem() = 0;
    // The item now has its thumbnail (or failed to get one and will not be retried).
    virtual void itemProcessed(const ImageItemPtr &item) = 0;
};

} // namespace Lumarail
