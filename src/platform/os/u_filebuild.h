#pragma once
// The build number of one of our own program files, read without running it. Every program
// carries the marker "KORVENA_BUILD=<n>;" in its binary (see u_buildinfo.h); self-update
// compares the number with the stored build.

#include <QString>

// The build number embedded in the file; -1 when the file cannot be read or has no marker.
int GetFileBuild(const QString& path);
