#pragma once
// "Open in Gyrolume": starts the viewer on a model and does not wait for it.
// A loose file is given by its path. A decoded archive member is given as
// its bytes: the viewer inherits the member's in-memory file as descriptor
// 3 and opens it as /proc/self/fd/3, so nothing is written to disk and
// nothing is left behind when the viewer ends. The viewer runs in a session
// of its own and outlives the explorer.

#include <string>

namespace zen::explorer {

// The descriptor a member's bytes reach the viewer on.
inline constexpr int kViewerModelFd = 3;

// Starts `program` with the model at `modelPath`, or, when `modelFd` is not
// negative, with the file open on `modelFd`. False with the reason when it
// cannot start.
bool startViewer(const std::string& program, const std::string& modelPath, int modelFd, std::string* error);

}  // namespace zen::explorer
