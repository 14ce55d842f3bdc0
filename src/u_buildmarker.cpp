// Compiled into every target that links korvena_build_info: keeps the build marker in the
// binary even though no code reads it.
#include "u_buildinfo.h"

namespace {
[[gnu::used]] const char KorvenaEmbeddedBuild[] = KORVENA_BUILD_MARKER;
}  // namespace
