// A fresh data folder per test: PELVORA_HOME points at a temporary folder that is removed afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempDataDir
{
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    // The folder, without a trailing "/".
    QString path() const { return dir_.path(); }
    // path() + "/" + relative
    QString file(const QString& relative) const;
    // Writes bytes to a file below the folder, creating parent folders.
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir dir_;
    QByteArray previousHome_;
    bool hadHome_ = false;
};

// Reads a file below tests/fixtures.
QByteArray fixture(const QString& relative);
QString fixturePath(const QString& relative);

} // namespace testsupport
