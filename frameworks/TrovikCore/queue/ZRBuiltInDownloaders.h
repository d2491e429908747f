#pragma once

// Registers the engine's own kinds of downloader, links by their look first and a page
// (whatever else serves HTML) last. Safe to call more than once.
void registerBuiltInDownloaders();
