#pragma once
// A stdio stream of its own over a file another part of the program has
// already opened. It reads through the descriptor with pread, at a position
// of its own: workers that each hold one read the very file that was opened
// (never its name again, which an updater or a save may have given to
// another file by now), and none moves the position of another.

#include <cstdio>
#include <memory>

namespace zen::core {

using StdioFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A read-only stream at offset 0 of the file open as `fd`; null when none
// can be made (errno says why). The descriptor stays the caller's: it must
// stay open while the stream is used, and closing the stream leaves it open.
StdioFile readerOfOpenFile(int fd);

}  // namespace zen::core
