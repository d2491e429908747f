#pragma once

#include "ui/main_window/ZRQueueManagerBase.h"

// The popover's queue view: the mirror, rows and statistics of every queue view, laid out by
// its content in one column. It adds nothing of its own.
class ZRSimpleRowQueueManager : public ZRQueueManagerBase {
    Q_OBJECT
public:
    using ZRQueueManagerBase::ZRQueueManagerBase;
};
