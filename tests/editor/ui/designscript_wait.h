// Waits for a call of the HTML editor's design script and gives its result. The answer is written into state the
// continuation shares, so one that comes after the wait gave up touches nothing of the frame that asked.
#pragma once

#include "editor/ui/frmhtmledit.h"

#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

inline QVariant designScript(editor::frmHtmlEdit& e, const QString& script)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    e.runScript(script, [answer](const QVariant& v) {
        answer->value = v;
        answer->done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer->done; }, 30000)) << qPrintable(script);
    return answer->value;
}
