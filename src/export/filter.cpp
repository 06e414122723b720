#include "export/filter.h"

namespace Lumarail {

Filter::~Filter() = default;

} // namespace Lumarail
