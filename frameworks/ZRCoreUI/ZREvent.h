#pragma once

namespace ZREvent {

// Whether the Option key, Alt here, is held right now.
bool isOptionKeyDown();

} // namespace ZREvent
