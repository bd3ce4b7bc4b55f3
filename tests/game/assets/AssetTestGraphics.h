#pragma once
// The asset tests draw into the shared do-nothing screen and override the calls they want
// to see.
#include "../../support/NullGraphics.h"

namespace assettest {
using testsupport::NullGraphics;
}  // namespace assettest
