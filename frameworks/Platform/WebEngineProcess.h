#pragma once

namespace Platform {

// What the embedded browser needs before the application object exists: shared OpenGL
// contexts, and Chromium's sandbox switched off when the process runs as root (where
// Chromium refuses to start with it). Called once, first thing in main().
void prepareWebEngineProcess();

} // namespace Platform
