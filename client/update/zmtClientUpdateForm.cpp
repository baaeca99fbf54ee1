#include "client/update/zmtClientUpdateForm.h"

#include "client/widgets/CentreOnScreen.h"

#include "platform/MonotonicClock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>

namespace client {
namespace {

std::unique_ptr<TfrmClientUpdateForm>& Current()
{
    static std::unique_ptr<TfrmClientUpdateForm> form;
    return form;
}

int BarValue(int64_t Value) { return static_cast<int>(std::clamp<int64_t>(Value, 0, std::numeric_limits<int>::max())); }

} // namespace

TfrmClientUpdateForm::TfrmClientUpdateForm()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmClientUpdateForm");
    setWindowTitle("Mise a jour en progress . . . ");
    setFixedSize(407, 260);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QString::fromUtf8(
        "ce programme de logiciel doit être mis à jour\n\n"
        "Vous ne devez rien faire. ce programme a une fonction intelligente de mise à jour et sait comment "
        "se mettre à jour. veuillez attendre pendant la mise à jour.\n\n"
        "quand votre appareil a reçu le programme de mise à jour, il commencera automatiquement et vous "
        "pouvez continuer votre travail. merci"));

    Label2 = new QLabel(QString::fromUtf8("le serveur est en train de préparer la mise à jour"), this);
    Label2->setObjectName("Label2");
    QPalette palette = Label2->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label2->setPalette(palette);
    QFont font = Label2->font();
    font.setBold(true);
    Label2->setFont(font);

    PBar = new QProgressBar(this);
    PBar->setObjectName("PBar");
    PBar->setRange(0, 100);
    PBar->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(Label2);
    layout->addWidget(PBar);

    CentreOnScreen(*this);
}

TfrmClientUpdateForm* frmClientUpdateForm() { return Current().get(); }

void ShowUpdateProgress()
{
    Current() = std::make_unique<TfrmClientUpdateForm>();
    Current()->StartTime = platform::MonotonicMilliseconds();
    Current()->show();
    Current()->raise();
    Current()->activateWindow();
}

void SetUpdateSize(int64_t Size)
{
    TfrmClientUpdateForm* form = frmClientUpdateForm();
    if (form == nullptr) return;
    form->PBar->setValue(0);
    form->PBar->setMaximum(BarValue(Size));
    form->Label2->setText("recevant la mise à jour");
}

void UpdateProgress(int64_t Count)
{
    TfrmClientUpdateForm* form = frmClientUpdateForm();
    if (form == nullptr) return;
    const int64_t seconds = (platform::MonotonicMilliseconds() - form->StartTime) / 1000;
    const int64_t minutes = seconds / 60 % 60;
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString lead = "Mise a jour de " + name + " en progress . . . ";
    form->setWindowTitle(minutes != 0 ? lead + QString("%1 Min %2 Sec").arg(minutes).arg(seconds % 60)
                                      : lead + QString("%1 Sec").arg(seconds % 60));
    form->Label2->setText(QString::fromUtf8(" Reçu %1 de %2 octets").arg(Count).arg(form->PBar->maximum()));
    form->PBar->setValue(BarValue(std::min<int64_t>(Count, form->PBar->maximum())));
    form->repaint();
}

void CloseUpdateProgress()
{
    if (TfrmClientUpdateForm* form = frmClientUpdateForm()) form->hide();
}

TGetProgress UpdateWindowProgress()
{
    return {[](int64_t Size) {
                ShowUpdateProgress();
                SetUpdateSize(Size);
            },
            [](int64_t Count) { UpdateProgress(Count); }, [] { CloseUpdateProgress(); }};
}

} // namespace client
