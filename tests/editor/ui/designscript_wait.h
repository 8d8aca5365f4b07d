// Waits for a call of the HTML editor's design script and gives its result.
#pragma once

#include "editor/ui/frmhtmledit.h"

#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

inline QVariant designScript(editor::frmHtmlEdit& e, const QString& script)
{
    QVariant result;
    bool done = false;
    e.runScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << qPrintable(script);
    return result;
}
