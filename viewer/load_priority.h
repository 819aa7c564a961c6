#pragma once
// A model loading thread (and the helper process it starts, which inherits
// it) gives way to the window's thread and the display server when the
// processors are busy: a load may take a little longer, the window answers
// at once.

namespace zen::viewer {

// How much lower than the window's thread a loading thread runs.
inline constexpr int kLoadNiceness = 5;

// Lowers the calling thread's priority by kLoadNiceness; where the system
// refuses, the thread runs as it is.
void lowerLoadPriority();

}  // namespace zen::viewer
