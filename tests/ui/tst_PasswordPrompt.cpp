/*
 * Drives the password prompt, both frmPassword::prompt directly and
 * WidgetUserInterface::promptPassword, through ModalAnswerer: each expected answer runs once the
 * prompt window is open, then types an entry, sets the save box and presses Enter. ScriptedCheck
 * supplies the verdict in place of the core, recording every entry and save flag and returning
 * Accepted, TryAgain or Refused. Each test then compares what prompt returned, how often the check
 * ran and what it was given. The cases cover right and wrong entries, three ways of giving up, the
 * button layout, and how the request's caption, saved password and keyring flag appear.
 */
#include "UiTestSupport.h"

#include "ui/WidgetUserInterface.h"
#include "ui/frmPassword.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

using corvane::frmPassword;
using corvane::UserInterface;
using corvane::uitest::ModalAnswerer;
using Verdict = UserInterface::PasswordVerdict;

namespace {

// Builds a PasswordRequest from a caption written with "&&", which promptShowsTheRequest expects
// Label2 to show as a single "&", the saved password to prefill and whether saving is possible; by
// default nothing is saved and saving is possible.
UserInterface::PasswordRequest request(const QString& saved = QString(), bool canSave = true)
{
    return { QStringLiteral("Both Primary && Secondary Databases\nAppointments"), saved, canSave };
}

// Types an entry into the open prompt, sets the save box, presses OK.
ModalAnswerer::Answer enter(const QString& entry, bool save = false, std::function<void(frmPassword*)> look = {})
{
    // Captures by value, so entry, save and look stay valid when ModalAnswerer runs the answer
    // later, after the prompt has opened.
    return [=](QWidget* window) {
        auto* prompt = qobject_cast<frmPassword*>(window);
        QVERIFY(prompt != nullptr);
        if (look)
            look(prompt);
        // Clearing first drops any saved password the prompt filled in, so the typed text is the
        // whole entry.
        prompt->Text1()->clear();
        QTest::keyClicks(prompt->Text1(), entry);
        // A disabled box (no keyring) is left as the prompt set it; promptShowsTheRequest relies
        // on this to see that the check then gets false.
        if (prompt->Check1()->isEnabled())
            prompt->Check1()->setChecked(save);
        // Enter presses the default button, OK.
        QTest::keyClick(prompt->Text1(), Qt::Key_Return);
    };
}

// The check the core would give: the right password is "Secret" in any case.
struct ScriptedCheck {
    // Counts every run of the check, the accepted one included.
    int calls = 0;
    // The call number from which a wrong entry gets Refused instead of TryAgain; at 1000, no test
    // here reaches it unless it lowers the value.
    int refuseAfter = 1000;
    QStringList entries;
    QList<bool> saveFlags;

    UserInterface::PasswordCheck function()
    {
        // Captures this, so the function must not outlive its ScriptedCheck; each test keeps both
        // on its stack around the prompt call.
        return [this](const QString& entry, bool save) {
            ++calls;
            entries << entry;
            saveFlags << save;
            // Case-insensitive, so "SECRET" and "secret" are both accepted.
            if (entry.compare(QStringLiteral("secret"), Qt::CaseInsensitive) == 0)
                return Verdict::Accepted;
            // With refuseAfter 5, wrong entries one to four give TryAgain and the fifth (calls ==
            // 5) gives Refused.
            return calls >= refuseAfter ? Verdict::Refused : Verdict::TryAgain;
        };
    }
};

} // namespace

class PasswordPromptTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<corvane::uitest::IsolatedFolder> folder_;
    std::unique_ptr<QWidget> owner_;

private slots:
    void init()
    {
        folder_ = std::make_unique<corvane::uitest::IsolatedFolder>();
        owner_ = std::make_unique<QWidget>();
        // Shown so that each prompt has a visible parent window to open over.
        owner_->show();
    }

    void cleanup()
    {
        owner_.reset();
        folder_.reset();
    }

    void rightPasswordClosesThePromptWithTheSaveChoice()
    {
        frmPassword prompt(owner_.get());
        ScriptedCheck check;
        ModalAnswerer answerer;
        // The answer ticks the save box, so the check should receive save = true.
        answerer.expect(enter(QStringLiteral("SECRET"), true));
        QVERIFY(prompt.prompt(request(), check.function()));
        QCOMPARE(check.entries, QStringList { QStringLiteral("SECRET") });
        QCOMPARE(check.saveFlags, QList<bool> { true });
        QVERIFY(!prompt.isVisible());
        // Nothing of the entry stays behind in the closed prompt.
        QVERIFY(prompt.Text1()->text().isEmpty());
    }

    void wrongEntryEmptiesTheBoxAndTheMessageComesFromTheCheck()
    {
        corvane::WidgetUserInterface ui;
        ui.attach(owner_.get(), nullptr);
        int calls = 0;
        QString boxAfterWrongEntry = QStringLiteral("not looked at");
        ModalAnswerer answerer;
        answerer.expect(enter(QStringLiteral("guess")));
        answerer.expectMessage(); // "Invalid Password", shown by the check over the prompt
        answerer.expect(enter(QStringLiteral("secret"), false,
            [&](frmPassword* prompt) { boxAfterWrongEntry = prompt->Text1()->text(); }));
        // The check shows the message through ui while the prompt is still open; the answerer
        // meets that message box between the two entries.
        const bool closedByCode = ui.promptPassword(request(QStringLiteral("saved")), [&](const QString& entry, bool) {
            ++calls;
            if (entry == QStringLiteral("secret"))
                return Verdict::Accepted;
            ui.showMessage(QStringLiteral("Invalid Password"));
            return Verdict::TryAgain;
        });
        QVERIFY(closedByCode);
        QCOMPARE(calls, 2);
        // Read just before the second entry is typed: empty, so the wrong entry was cleared even
        // though the request prefilled "saved".
        QCOMPARE(boxAfterWrongEntry, QString());
        QCOMPARE(answerer.messages(), QStringList { QStringLiteral("Invalid Password") });
        // The wrong entry is echoed in no message.
        QVERIFY(!answerer.messages().join(QString()).contains(QStringLiteral("guess")));
    }

    void fifthWrongEntryEndsThePromptAsTheCheckSays()
    {
        frmPassword prompt(owner_.get());
        ScriptedCheck check;
        check.refuseAfter = 5;
        ModalAnswerer answerer;
        for (int attempt = 1; attempt <= 5; ++attempt)
            answerer.expect(enter(QStringLiteral("wrong%1").arg(attempt)));
        // Refused also makes prompt return true: the check ended the prompt, the person did not
        // give up.
        QVERIFY(prompt.prompt(request(), check.function()));
        QCOMPARE(check.calls, 5);
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);
    }

    // Giving up: the close box, Escape or Cancel; the entry is never checked.
    void closeBoxEscapeAndCancelGiveUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
    }

    void closeBoxEscapeAndCancelGiveUp()
    {
        QFETCH(QString, how);
        frmPassword prompt(owner_.get());
        ScriptedCheck check;
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* window) {
            auto* shown = qobject_cast<frmPassword*>(window);
            QVERIFY(shown != nullptr);
            // Text is typed before giving up, so check.calls == 0 shows that giving up never
            // submits it.
            shown->Text1()->setText(QStringLiteral("typed"));
            if (how == QStringLiteral("close"))
                window->close();
            else if (how == QStringLiteral("escape"))
                QTest::keyClick(shown->Text1(), Qt::Key_Escape);
            else
                QTest::mouseClick(shown->Command2(), Qt::LeftButton);
        });
        // Each way of giving up makes prompt return false.
        QVERIFY(!prompt.prompt(request(), check.function()));
        QCOMPARE(check.calls, 0);
        QVERIFY(answerer.allAnswered());
    }

    void cancelSitsBesideOkAndEnterStillPressesOk()
    {
        frmPassword prompt(owner_.get());
        QCOMPARE(prompt.Command2()->text(), QStringLiteral("Cancel"));
        QVERIFY(prompt.Command1()->isDefault());
        QVERIFY(!prompt.Command2()->isDefault());
        // Cancel lies wholly left of OK, on the same top edge.
        QVERIFY(prompt.Command2()->geometry().right() < prompt.Command1()->geometry().left());
        QCOMPARE(prompt.Command2()->geometry().top(), prompt.Command1()->geometry().top());
    }

    void promptShowsTheRequest_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("saveEnabled");
        QTest::newRow("nothing saved") << QString() << true << false << true;
        // A prefilled password also ticks the save box.
        QTest::newRow("a saved password fills the box") << QStringLiteral("Secret") << true << true << true;
        // Without a keyring the box is unticked and disabled, and carries a tooltip.
        QTest::newRow("no keyring") << QString() << false << false << false;
    }

    void promptShowsTheRequest()
    {
        QFETCH(QString, saved);
        QFETCH(bool, canSave);
        QFETCH(bool, ticked);
        QFETCH(bool, saveEnabled);
        frmPassword prompt(owner_.get());
        ScriptedCheck check;
        ModalAnswerer answerer;
        answerer.expect(enter(QStringLiteral("secret"), true, [&](frmPassword* shown) {
            QCOMPARE(shown->windowTitle(), QStringLiteral("Password Required"));
            QCOMPARE(shown->Label2()->text(), QStringLiteral("Both Primary & Secondary Databases\nAppointments"));
            QVERIFY(shown->Label2()->alignment() & Qt::AlignRight);
            QVERIFY(shown->Label2()->font().bold());
            QCOMPARE(shown->Label2()->palette().color(QPalette::WindowText), QColor(58, 110, 165));
            QCOMPARE(shown->Label3()->text(), QStringLiteral("Please enter your access password ..."));
            QCOMPARE(shown->Text1()->text(), saved);
            QCOMPARE(shown->Text1()->echoMode(), QLineEdit::Password);
            // The style hint is what makes the hidden entry show '@' for each character.
            QCOMPARE(shown->Text1()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, shown->Text1()),
                int('@'));
            QCOMPARE(shown->Check1()->isChecked(), ticked);
            QCOMPARE(shown->Check1()->isEnabled(), saveEnabled);
            // Only a disabled save box has a tooltip.
            QCOMPARE(shown->Check1()->toolTip().isEmpty(), saveEnabled);
            QVERIFY(shown->Command1()->isDefault());
        }));
        QVERIFY(prompt.prompt(request(saved, canSave), check.function()));
        QVERIFY(answerer.allAnswered());
        // Without a keyring the save choice is never passed on as made.
        QCOMPARE(check.saveFlags, QList<bool> { canSave });
    }
};

QTEST_MAIN(PasswordPromptTest)
#include "tst_PasswordPrompt.moc"
