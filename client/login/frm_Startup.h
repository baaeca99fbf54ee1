#pragma once
// The start-up dialog: the buyer's code and password before a login, a settings page, and in
// slave mode a countdown that confirms the dialog by itself. It reads and writes the settings;
// the password goes only into the settings' Password, never into the stored settings.

#include "client/text/MultiLang.h"
#include "client/widgets/UpperCaseEdit.h"

#include <QDialog>

#include <chrono>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace client {

class TRegInst;

class TfrmStartup : public QDialog {
public:
    // Settings must outlive the dialog.
    explicit TfrmStartup(TRegInst& Settings, QWidget* Parent = nullptr);

    // Sets the dialog's own language (counted from 0) and the captions of its controls.
    void SetLanguage(int Index);

    // One part of the countdown; 100 ms, shorter in tests.
    std::chrono::milliseconds WaitPartInterval{100};
    // Called when "Connecter" has confirmed the dialog: the main window takes the language and
    // its caption then.
    std::function<void()> OnConfirmed;

    TMultiLang MultiLang1;

    QLabel* pnlVersie = nullptr;
    QStackedWidget* ntbSetup = nullptr;
    // Page 0.
    TUpperCaseEdit* edtBuyerClusterId = nullptr;
    TUpperCaseEdit* edtPassword = nullptr;
    QProgressBar* prgWaitTime = nullptr;
    QPushButton* btnSettings = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdStart = nullptr;
    // Page 1.
    QTabWidget* pgSettings = nullptr;
    QWidget* tabAlgemeen = nullptr;
    QLabel* lblclusterid = nullptr;
    TUpperCaseEdit* edtclusterid = nullptr;
    TUpperCaseEdit* edtDorxIp = nullptr;
    QCheckBox* cbLan = nullptr;
    QGroupBox* grpLanguage = nullptr;
    QRadioButton* rbFrench = nullptr;
    QRadioButton* rbEnglish = nullptr;
    QRadioButton* rbGerman = nullptr;
    QRadioButton* rbSpanish = nullptr;
    QWidget* TabSheet1 = nullptr;
    QCheckBox* chUseDialup = nullptr;
    QComboBox* cbDialUpConnections = nullptr;
    QPushButton* cmdBewaar = nullptr;
    QPushButton* cmdCancel = nullptr;

    QTimer* tmrWait = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QWidget* MakeLogoPanel();
    QWidget* MakeOverviewPage();
    QWidget* MakeSettingsPage();
    QWidget* MakeGeneralTab();
    QWidget* MakeConnectionTab();

    void FormShow();
    void FormActivate();
    void ShowVersion();
    void tmrWaitTimer();
    void cmdStartClick();
    void cmdStopClick();
    void btnSettingsClick();
    void cmdBewaarClick();
    void cmdCancelClick();
    void rbDutchClick();
    void chUseDialupClick();

    TRegInst& settings_;
    // The language buttons, each by its language (1 to 4).
    QButtonGroup* languages_ = nullptr;
    int partsDone_ = 0;
};

} // namespace client
