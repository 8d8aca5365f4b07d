// A started library on a temporary data folder: settings, database from the template, and a window state over it,
// with helpers that add categories, novels and chapters through plain statements.
#pragma once

#include "core/messagesink.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "support/tempdatadir.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class LibraryFixture : public ::testing::Test
{
protected:
    // The user's home is a temporary one for the test's length: what the program writes to the user's folders (the
    // e-books in the documents folder) stays out of the home of whoever runs the tests.
    ~LibraryFixture() override;
    void SetUp() override;
    // The data folder below the temporary folder ("" for the temporary folder itself).
    virtual QString subFolder() const { return QString(); }

    void addCategory(const QString& code, const QString& name);
    void addNovel(const QString& id, const QString& name, const QVariant& category, const QString& finished = "0",
                  int order = 1, const QString& author = QString(), const QString& listUrl = QString());
    // Returns the chapter's id. read: "1", "0" or a null QVariant; length: null for a waiting chapter.
    qint64 addChapter(const QString& novelId, const QString& title, const QVariant& read, const QVariant& length = 100,
                      const QString& date = "2024-05-01", const QString& time = "09:07:33",
                      const QString& volume = QString());
    // The tree node with the key, 0 when none.
    int node(const QString& key) const { return window->tree().indexOfKey(key); }
    void click(const QString& key) { window->selectAndShowNode(node(key)); }
    QString cell(int position, int column) const { return window->list().row(position).cells[column - 2]; }
    QString readFlag(qint64 chapterId);

    QTemporaryDir home;
    QByteArray savedHome;
    TempDataDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<core::Registry> registry;
    core::RecordingMessageSink sink;
    std::unique_ptr<mainwindow::BookWindow> window;
    QList<QUrl> navigations;
};

} // namespace testsupport
