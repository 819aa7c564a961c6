#pragma once
// The one way a test may skip: for something this machine lacks and the
// project cannot provide (mounting a file system needs root; a file system
// may hold no sparse 5 GiB file). The text names what is missing, after a
// fixed lead that scripts/check-skips looks for: any other skip fails
// `make test`, so a test cannot drop out silently.

#include <gtest/gtest.h>

#define ZEN_SKIP_UNAVAILABLE(what) GTEST_SKIP() << "unavailable on this machine: " << what
