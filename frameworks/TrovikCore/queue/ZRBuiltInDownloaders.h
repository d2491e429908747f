#pragma once

// Registers the engine's own kinds of downloader: the user's integrations first, then links by
// their look, and a page (whatever else serves HTML) last. Safe to call more than once.
void registerBuiltInDownloaders();
