#pragma once

class QProcess;

namespace Platform {

// Programs we start (ffmpeg, scripts) must not outlive us: killed or crashed, we would leave
// them running and writing files nobody cleans up. The kernel ends such a child when we go.
class ChildProcess {
public:
    // With `inputPipeBytes`, the pipe we feed the child's standard input through is made that large
    // (the system may refuse; then it stays as it is): a stream fed at full speed through the default
    // 64 KiB wakes both sides for every few packets.
    static void endWithParent(QProcess& process, int inputPipeBytes = 0);
};

} // namespace Platform
