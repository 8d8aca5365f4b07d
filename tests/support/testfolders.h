// Where the tests find the tree's files, the build's shipped files and the programs the build made. The folders are
// named in one object only (testfolders.cpp), and the programs by their place beside the test program, which is the
// same in every checkout: no other object depends on where the tree lies, so the compiler cache serves them all to a
// build of the same sources in another folder (a fresh clone, as CI makes).
#pragma once

#include <QString>

namespace testsupport {

// tests/fixtures of the source tree.
QString fixturesDir();
// The build folder's shipped files (share/pelvora).
QString shareDir();
// The source tree's root.
QString sourceDir();
// A program of the build tree, from its path relative to the test program's folder (PELVORA_BINARY and the like,
// which the build gives in that form).
QString builtProgram(const char* fromTestFolder);

} // namespace testsupport
