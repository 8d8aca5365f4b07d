// Qt's standard buttons and dialogs speak Chinese once the program's start-up has installed Qt's catalogues.
#include "app/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// One ideograph from U+4E00 to U+9FFF is enough, so a caption such as 是(&Y) passes despite its
// Latin key; an empty text, or one with only punctuation such as ？ (U+FF1F), does not.
bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

} // namespace

TEST(QtTranslations, StandardButtonsAndFileDialogsAreChinese)
{
    // Comes before the box and the dialog are built, so that their captions are looked up in the
    // catalogues.
    ASSERT_TRUE(app::QtTranslations::install(*qApp));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pelvora"), QStringLiteral("是否继续？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        EXPECT_TRUE(hasChinese(box.button(b)->text())) << qPrintable(box.button(b)->text());

    QFileDialog dialog(nullptr, QStringLiteral("另存为"));
    // A native dialog would have no Qt child widgets for the lookups below to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_TRUE(lookIn);
    EXPECT_TRUE(hasChinese(lookIn->text())) << qPrintable(lookIn->text());
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(hasChinese(buttons->button(QDialogButtonBox::Cancel)->text()));

    // Other tests of this program see Qt's own texts as before.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        // The loop walks a list findChildren has already filled, so deleting a translator, which
        // also drops it from qApp's children, does not disturb it.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
