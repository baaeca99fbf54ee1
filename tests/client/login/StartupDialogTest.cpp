/*
 * Drives the startup dialog through its own widgets and checks what a user's action leaves behind
 * in the dialog, in the settings object and in the store. The fixture ties the three together: the
 * dialog works on the settings, and the settings save to an in-memory store. Values changed
 * between construction and show() still count, because the dialog takes them up when it shows.
 * Countdown and activation need a running event loop, so those tests wait with ProcessEventsUntil,
 * while clicks and sent keys take effect before the next line.
 */
#include "client/login/frm_Startup.h"

#include "client/settings/RegInstUnit.h"

#include "platform/RegistryStore.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"
#include "tests/support/UnwritableStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <variant>

namespace clienttest {
namespace {

using namespace std::chrono_literals;
using client::TfrmStartup;
using client::TRegInst;
using platform::RegistryStore;
using platform::RegistryValueType;

// The path is spelled out here, so it has to match the key the settings save under; otherwise the
// reads below find nothing.
const std::string kKey = "Software\\Varnek\\PZK\\RemoteBuyer";

// Types Text into Widget key by key, as the buyer would.
void Type(QWidget& Widget, const QString& Text)
{
    // Key events pass through the field's own input handling, so whatever it refuses, cuts or
    // turns upper case is treated as in real typing. setText() would bypass a validator.
    for (const QChar character : Text) {
        // The key code is 0 because a line edit inserts the event's text, not its code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(&Widget, &press);
    }
}

void PressEscape(QWidget& Widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&Widget, &press);
}

// Every value the store holds, as text.
std::vector<std::string> StoredTexts(RegistryStore& Store)
{
    std::vector<std::string> texts;
    // Values that are not text are read as integers, so a search through the result covers the
    // whole store.
    for (const std::string& name : Store.ValueNames(kKey))
        texts.push_back(Store.ValueType(kKey, name) == RegistryValueType::Text
                            ? Store.ReadString(kKey, name)
                            : std::to_string(Store.ReadInteger(kKey, name)));
    return texts;
}

class StartupDialogTest : public ::testing::Test {
protected:
    StartupDialogTest()
    {
        // The id is lower case on purpose: tests can then tell the stored form from the upper-case
        // form the dialog shows.
        settings.BuyerNetworkId = "pzk-abc";
        settings.PublicAddress = "127.0.0.9";
        // Counting, rather than setting a flag, also exposes a dialog that confirms twice.
        dialog.OnConfirmed = [this] { ++confirmed; };
    }

    // Shows the dialog as slave mode does, counting down in parts of Part.
    void ShowCountingDown(std::chrono::milliseconds Part, const std::string& Password = "HALL")
    {
        // All of this has to be set before show(), since the countdown is already running when
        // show() returns.
        settings.AutoLogin = true;
        settings.Password = Password;
        dialog.WaitPartInterval = Part;
        dialog.show();
    }

    // The order matters: settings refers to the store and dialog to the settings, so each is built
    // after, and destroyed before, what it uses.
    std::unique_ptr<RegistryStore> store = RegistryStore::InMemory();
    TRegInst settings{*store, [] { return std::string("127.0.0.1"); }};
    TfrmStartup dialog{settings};
    int confirmed = 0;
};

TEST_F(StartupDialogTest, ThePasswordIsTypedInUpperCaseAndCutAt15)
{
    dialog.show();
    ASSERT_FALSE(dialog.edtPassword->isReadOnly());
    EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.edtBuyerClusterId->text(), "PZK-ABC");
    EXPECT_FALSE(dialog.prgWaitTime->isVisible());
    EXPECT_TRUE(dialog.btnSettings->isEnabled());

    // A letter the system's texts cannot carry is refused; accented Latin letters turn upper case.
    Type(*dialog.edtPassword, QString::fromUtf8("se\u0142cr\u00e9t-pass-longer-than-15"));
    EXPECT_EQ(dialog.edtPassword->text(), QString::fromUtf8("SECR\u00c9T-PASS-LON"));

    dialog.cmdStart->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(confirmed, 1);
    // The setting holds the accented letter as the single byte C9, not as the two bytes UTF-8
    // would give.
    EXPECT_EQ(settings.Password, "SECR\xC9T-PASS-LON");
    // The login copy keeps the id as stored; only the login message upper-cases it.
    EXPECT_EQ(settings.LoginBuyerNetworkId, "pzk-abc");
    EXPECT_FALSE(settings.AutoLogin);
}

// The buyer types the password and presses Enter: that is "Connecter", every time the dialog
// shows, also after a visit to the settings page.
TEST_F(StartupDialogTest, EnterInThePasswordFieldConnects)
{
    // The second round reuses the dialog that the first one accepted. It also shows that the
    // password field starts empty again, as leftover text would give DEMODEMO.
    for (const bool afterSettings : {false, true}) {
        dialog.show();
        if (afterSettings) {
            dialog.btnSettings->click();
            dialog.cmdCancel->click();
        }
        ASSERT_EQ(dialog.ntbSetup->currentIndex(), 0);
        Type(*dialog.edtPassword, "demo");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(dialog.edtPassword, &enter);

        // Still being on the first page shows that Enter did not press the settings button
        // instead.
        EXPECT_EQ(dialog.ntbSetup->currentIndex(), 0) << afterSettings;
        EXPECT_FALSE(dialog.isVisible()) << afterSettings;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << afterSettings;
        EXPECT_EQ(settings.Password, "DEMO");
    }
    EXPECT_EQ(confirmed, 2);
}

TEST_F(StartupDialogTest, TheSlaveCountdownConfirmsTheDialogWithTheGivenPassword)
{
    ShowCountingDown(1ms);
    EXPECT_TRUE(dialog.prgWaitTime->isVisible());
    EXPECT_FALSE(dialog.btnSettings->isEnabled());
    EXPECT_TRUE(dialog.edtPassword->isReadOnly());
    EXPECT_EQ(dialog.edtPassword->text(), "HALL");

    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The bar counts parts, so a full countdown is 15 of them, here 1 ms each.
    EXPECT_EQ(dialog.prgWaitTime->value(), 15);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(settings.Password, "HALL");
    // Confirming clears the flag; a countdown that is merely stopped leaves it set, as the cancel
    // test below checks.
    EXPECT_FALSE(settings.AutoLogin);
}

TEST_F(StartupDialogTest, StoredTextsLongerThanMayBeTypedAreHandedBackWhole)
{
    const std::string longId = "PZK-A-LONG-BUYER-ID";
    const std::string longPassword = "A-PASSWORD-OF-MORE-THAN-15";
    settings.BuyerNetworkId = longId;
    ShowCountingDown(1ms, longPassword);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.isVisible(); }));
    // All 26 characters come back, although only 15 can be typed.
    EXPECT_EQ(settings.Password, longPassword);

    settings.AutoLogin = false;
    dialog.show();
    Type(*dialog.edtPassword, "1234567890123456789");
    EXPECT_EQ(dialog.edtPassword->text(), "123456789012345"); // the limit is back once emptied
    dialog.btnSettings->click();
    dialog.cmdBewaar->click();
    // The id has 19 characters and nobody edited it, so saving the page must not shorten it.
    EXPECT_EQ(settings.BuyerNetworkId, longId);
}

TEST_F(StartupDialogTest, CancelDuringTheCountdownOnlyStopsItAndASecondCancelCloses)
{
    // With parts of an hour the countdown cannot finish by itself, so any change comes from the
    // cancel.
    ShowCountingDown(1h);
    ASSERT_TRUE(dialog.tmrWait->isActive());

    dialog.cmdStop->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.tmrWait->isActive());
    EXPECT_FALSE(dialog.prgWaitTime->isVisible());
    EXPECT_TRUE(dialog.btnSettings->isEnabled());
    // The password given at the start is dropped as well, leaving an empty field to type in.
    EXPECT_EQ(dialog.edtPassword->text(), "");
    EXPECT_FALSE(dialog.edtPassword->isReadOnly());

    PressEscape(dialog); // the cancel button's key
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(settings.AutoLogin);
}

TEST_F(StartupDialogTest, ADialogClosedDuringTheCountdownNeverConfirmsItself)
{
    ShowCountingDown(1ms);
    dialog.close();
    // Long enough for the whole countdown, had it gone on.
    QTimer later;
    // A single-shot timer turns inactive when it fires, which ends the wait below; a repeating one
    // would stay active.
    later.setSingleShot(true);
    // The countdown would need about 15 parts of 1 ms, so 50 ms leaves it ample room.
    later.start(50);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !later.isActive(); }));
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(StartupDialogTest, TheSettingsPageShowsTheSettingsAndSaveStoresWhatItHolds)
{
    // Language 2 is English, which the captions and the radio button below depend on.
    settings.Language = 2;
    settings.LanBuyer = true;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(dialog.cmdStart->text(), "Connect");
    Type(*dialog.edtPassword, "SECRET");

    dialog.btnSettings->click();
    ASSERT_EQ(dialog.ntbSetup->currentIndex(), 1);
    EXPECT_TRUE(dialog.rbEnglish->isChecked());
    EXPECT_EQ(dialog.edtclusterid->text(), "PZK-ABC");
    EXPECT_EQ(dialog.edtDorxIp->text(), "127.0.0.9");
    EXPECT_TRUE(dialog.cbLan->isChecked());
    EXPECT_EQ(dialog.pnlVersie->text(), "V2.0.0.1");
    EXPECT_FALSE(dialog.grpLanguage->isVisible());
    EXPECT_FALSE(dialog.pgSettings->isTabVisible(dialog.pgSettings->indexOf(dialog.TabSheet1)));
    EXPECT_EQ(dialog.pgSettings->tabText(0), "General");

    dialog.edtclusterid->setText("pzk-new");
    dialog.edtDorxIp->setText("127.0.0.10");
    dialog.cbLan->setChecked(false);
    dialog.chUseDialup->setChecked(true);
    dialog.cmdBewaar->click();

    EXPECT_EQ(dialog.ntbSetup->currentIndex(), 0);
    EXPECT_EQ(dialog.edtBuyerClusterId->text(), "PZK-NEW");
    // Going through the settings page discards the password typed before it.
    EXPECT_EQ(dialog.edtPassword->text(), "");
    // The variant's type selects the read: LAN_BUYER and LANGUAGE are stored as integers, the
    // others as text even where they hold a number.
    const std::pair<const char*, std::variant<std::string, int32_t>> stored[] = {
        {"LAN_BUYER", 0},
        {"LANGUAGE", 2}, // the hidden language group keeps what the page selected
        {"BuyerNetworkid", "PZK-NEW"},
        {"DORX_PUBLIC_ADRES", "127.0.0.10"},
        {"USE_DIALUPCONNECTION", "1"},
        {"USE_MODEMENTRY", "-1"}, // the empty box chooses no entry
        {"USE_MODEM", "0"},
    };
    for (const auto& [name, value] : stored) {
        if (const auto* text = std::get_if<std::string>(&value))
            EXPECT_EQ(store->ReadString(kKey, name), *text) << name;
        else
            EXPECT_EQ(store->ReadInteger(kKey, name), std::get<int32_t>(value)) << name;
    }
    // SECRET was typed before the save, so this proves that saving the page writes no password
    // under any name.
    for (const std::string& text : StoredTexts(*store)) EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
}

TEST_F(StartupDialogTest, CancelOnTheSettingsPageKeepsTheSettings)
{
    dialog.show();
    dialog.btnSettings->click();
    dialog.edtclusterid->setText("PZK-OTHER");
    PressEscape(dialog); // the page has no cancel button of the dialog
    EXPECT_TRUE(dialog.isVisible());
    dialog.cmdCancel->click();
    EXPECT_EQ(dialog.ntbSetup->currentIndex(), 0);
    EXPECT_EQ(settings.BuyerNetworkId, "pzk-abc");
    // A save writes USE_MODEM even if nobody touched it, as the test above shows, so its absence
    // proves that no save ran.
    EXPECT_EQ(store->ValueType(kKey, "USE_MODEM"), RegistryValueType::None); // nothing was saved
}

TEST_F(StartupDialogTest, AFailedSaveIsToldAndKeepsTheChangesInMemory)
{
    QTemporaryDir folder;
    auto unwritable = UnwritableStore(folder);
    ASSERT_NE(unwritable, nullptr);
    TRegInst unsaved(*unwritable, [] { return std::string("127.0.0.1"); });
    TfrmStartup failing(unsaved);
    // It has to exist before the save, whose error box it records.
    RecordingMessageBoxes boxes;

    failing.show();
    failing.btnSettings->click();
    failing.edtclusterid->setText("PZK-KEPT");
    failing.cmdBewaar->click();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text, "");
    EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(unsaved.BuyerNetworkId, "PZK-KEPT");
    // The failed save still leaves the settings page, and the first page shows the new id.
    EXPECT_EQ(failing.ntbSetup->currentIndex(), 0);
    EXPECT_EQ(failing.edtBuyerClusterId->text(), "PZK-KEPT");
}

TEST_F(StartupDialogTest, ActivationTicksDialUpByTheSettingReadAsANumber)
{
    // Any number other than zero ticks the box, so "2" does too, while "yes" has no number to read
    // and counts as 0.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"2", true}, {"0", false}, {"yes", false}};
    for (const auto& [setting, ticked] : cases) {
        settings.UseDialUpConnection = setting;
        settings.UseModemEntry = "4";
        TfrmStartup activated(settings);
        activated.show();
        activated.activateWindow();
        // The window system reports activation through the event loop, so the checks have to wait
        // for it.
        ASSERT_TRUE(ProcessEventsUntil([&] { return activated.isActiveWindow(); })) << setting;
        EXPECT_EQ(activated.chUseDialup->isChecked(), ticked) << setting;
        EXPECT_EQ(activated.cbDialUpConnections->isEnabled(), ticked) << setting;
        EXPECT_EQ(activated.cbDialUpConnections->count(), 0);
        // The list has no entries, so activation replaces the entry "4" set above with "0",
        // whether or not the box is ticked.
        EXPECT_EQ(settings.UseModemEntry, "0") << setting;
    }
}

TEST_F(StartupDialogTest, ARadioButtonClickedSetsTheDialogsLanguage)
{
    dialog.show();
    dialog.btnSettings->click();
    const std::pair<QRadioButton*, const char*> cases[] = {
        {dialog.rbEnglish, "Save"},
        {dialog.rbGerman, "Speichern"},
        {dialog.rbSpanish, "Guardar"},
        {dialog.rbFrench, "Sauvegarder"},
    };
    for (const auto& [button, save] : cases) {
        button->click();
        EXPECT_EQ(dialog.cmdBewaar->text(), save);
    }
    // No save was pressed: the click alone changes the setting, and French, clicked last, leaves
    // 1.
    EXPECT_EQ(settings.Language, 1);
}

} // namespace
} // namespace clienttest
