// Feeds arbitrary text to the JSON reader: it must never crash, hang or overflow the stack.
#include "core/qtjson.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    bool ok = false;
    const QVariant value = Lumarail::QtJson::parse(text, ok);
    if (!ok && value.type() == QVariant::Map && !value.toMap().isEmpty())
        __builtin_trap(); // a failed parse never hands back a partial object
    return 0;
}
