/*
 * Drives the update progress window through its free functions: show, set the size, report the
 * bytes received, close. Both tests fetch the form through frmClientUpdateForm() after showing it
 * and then read its widgets directly. They run without an event loop, so what they check has to be
 * in place as soon as each call returns.
 */
#include "client/update/zmtClientUpdateForm.h"

#include "platform/MonotonicClock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::frmClientUpdateForm;

TEST(UpdateProgressTest, TheWindowOpensWithItsTextsAndTakesTheSize)
{
    client::ShowUpdateProgress();
    client::TfrmClientUpdateForm* form = frmClientUpdateForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Mise a jour en progress . . . ");
    EXPECT_EQ(form->size(), QSize(407, 260));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form->Memo1->isReadOnly());
    EXPECT_TRUE(
        form->Memo1->toPlainText().startsWith(QString::fromUtf8("ce programme de logiciel doit être mis à jour\n\n")));
    EXPECT_EQ(form->Label2->text(), QString::fromUtf8("le serveur est en train de préparer la mise à jour"));

    client::SetUpdateSize(5000);
    EXPECT_EQ(form->PBar->maximum(), 5000);
    EXPECT_EQ(form->PBar->value(), 0);
    EXPECT_EQ(form->Label2->text(), QString::fromUtf8("recevant la mise à jour"));

    client::CloseUpdateProgress();
    EXPECT_FALSE(form->isVisible());
    // The next update gets a window of its own.
    QPointer<client::TfrmClientUpdateForm> old(form);
    // Closing only hid the form, which is why it could still be read above. The second show
    // destroys it and the QPointer turns null, so form must not be used from here on.
    client::ShowUpdateProgress();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(frmClientUpdateForm()->PBar->maximum(), 100);
    client::CloseUpdateProgress();
}

TEST(UpdateProgressTest, TheCaptionShowsMinutesAndSecondsButNoHours)
{
    const QString lead =
        "Mise a jour de " + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + " en progress . . . ";
    // The minutes are taken modulo 60 and the hour is dropped: 3720 s is 62 minutes, shown as 2
    // Min 0 Sec. Below one minute the minutes part is left out.
    const std::pair<int64_t, QString> cases[] = {
        {125, "2 Min 5 Sec"}, {59, "59 Sec"}, {3720, "2 Min 0 Sec"}, // 1 h 2 min
    };
    client::ShowUpdateProgress();
    client::TfrmClientUpdateForm* form = frmClientUpdateForm();
    client::SetUpdateSize(5000);
    for (const auto& [seconds, shown] : cases) {
        // Moving StartTime back stands in for waiting. The extra 200 ms put the elapsed time just
        // past the whole second, so 125 s becomes at least 125200 ms.
        form->StartTime = platform::MonotonicMilliseconds() - seconds * 1000 - 200;
        client::UpdateProgress(1200);
        EXPECT_EQ(form->windowTitle(), lead + shown);
    }
    EXPECT_EQ(form->Label2->text(), QString::fromUtf8(" Reçu 1200 de 5000 octets"));
    EXPECT_EQ(form->PBar->value(), 1200);
    client::CloseUpdateProgress();
}

} // namespace
} // namespace clienttest
