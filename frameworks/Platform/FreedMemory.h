#pragma once

namespace Platform {
// Hands the heap's free pages back to the system. After a large parse is thrown away, its memory
// otherwise stays with the process, scattered between what is still in use.
void releaseFreedMemory();
} // namespace Platform
