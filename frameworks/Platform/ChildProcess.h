#pragma once

class QProcess;

namespace Platform {

// Programs we start (ffmpeg, scripts) must not outlive us: killed or crashed, we would leave
// them running and writing files nobody cleans up. The kernel ends such a child when we go.
class ChildProcess {
public:
    static void endWithParent(QProcess& process);
};

} // namespace Platform
