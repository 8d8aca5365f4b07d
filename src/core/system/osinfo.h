// Stands in for the Windows version query: the system's name from /etc/os-release and the kernel release from uname.
#pragma once

#include <QString>

namespace core {

class OsInfo
{
public:
    // Reads the running system.
    OsInfo();
    // Reads the given os-release file and takes the given kernel release (tests).
    OsInfo(const QString& osReleasePath, const QString& kernelRelease);

    QString OSName;      // PRETTY_NAME, else NAME + VERSION, else "Linux"
    QString OSVersion;   // kernel release
    QString OSBuild;     // kernel build text (uname version)
    QString CSDVersion;  // Windows only: empty
    QString ServicePack; // Windows only: empty
    QString SuiteInfo;   // Windows only: empty
    QString ProductType; // Windows only: empty

    // Always false here: there is no tablet metric to read.
    bool IsTabletPC() const { return false; }

private:
    void GetVersionInfo(const QString& osReleasePath, const QString& kernelRelease);
};

} // namespace core
