#pragma once
// The program's version information: what a Windows build kept in its
// version resource, here shown by "qvibtest --version", in the About box and
// in the desktop file.  The values come from the build (CMakeLists.txt), the
// one place they are set.
#include <QString>

namespace qvibtest {

inline constexpr const char* kFileVersion = QVIBTEST_FILE_VERSION;
inline constexpr const char* kProductVersion = QVIBTEST_PRODUCT_VERSION;
inline constexpr const char* kFileDescription = QVIBTEST_FILE_DESCRIPTION;
inline constexpr const char* kInternalName = "QVIBTest";
inline constexpr const char* kOriginalFileName = "QVIBTest.EXE";
inline constexpr const char* kComments = QVIBTEST_COMMENTS;

// The lines "qvibtest --version" prints: name and file version, the product
// version, the description and the comment.
QString versionText();
// The About box's line under the rights notice.
QString versionLine();

// True when the command line (without the program name) asks for the
// version only.
bool isVersionRequest(int argc, char** argv);

} // namespace qvibtest
