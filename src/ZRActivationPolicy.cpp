/*
 * Holds one handler for the whole process and forwards each change to it; without a handler,
 * changes are dropped.
 */
#include "ZRActivationPolicy.h"

namespace {
ZRActivationPolicy::Handler& handler()
{
    static ZRActivationPolicy::Handler installed;
    return installed;
}
} // namespace

void ZRActivationPolicy::setHandler(Handler newHandler) { handler() = std::move(newHandler); }

void ZRActivationPolicy::set(bool regular)
{
    if (handler())
        handler()(regular);
}
