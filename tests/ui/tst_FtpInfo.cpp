#include "UiTestSupport.h"
#include "WizardHarness.h"

#include "secondary/FtpSecondary.h"
#include "settings/ProxySettings.h"
#include "ui/HoverButton.h"
#include "ui/Twips.h"
#include "ui/frmFtpInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

using namespace corvane;
using corvane::uitest::ModalAnswerer;

namespace {

const QString Settings = QStringLiteral("Settings");

struct Parts {
    QString server;
    QString user;
    QString password;
    QString directory;
};

// Types the parts into the dialog's boxes as a person would.
void type(frmFtpInfo& dialog, const Parts& parts)
{
    const std::pair<QLineEdit*, QString> boxes[]
        = { { dialog.txtServer(), parts.server }, { dialog.txtUser(), parts.user },
              { dialog.txtPassword(), parts.password }, { dialog.txtInitDir(), parts.directory } };
    for (const auto& [box, text] : boxes) {
        box->clear();
        QTest::keyClicks(box, text);
    }
}

Parts shown(const frmFtpInfo& dialog)
{
    return { dialog.txtServer()->text(), dialog.txtUser()->text(), dialog.txtPassword()->text(),
        dialog.txtInitDir()->text() };
}

bool proxyFieldsEnabled(const frmFtpInfo& dialog)
{
    const bool all = dialog.txtProxyAddress()->isEnabled() && dialog.txtProxyPort()->isEnabled()
        && dialog.lblProxyAddress()->isEnabled() && dialog.lblProxyPort()->isEnabled();
    const bool none = !dialog.txtProxyAddress()->isEnabled() && !dialog.txtProxyPort()->isEnabled()
        && !dialog.lblProxyAddress()->isEnabled() && !dialog.lblProxyPort()->isEnabled();
    if (!all && !none)
        qWarning("the proxy fields are not enabled together");
    return all;
}

// Collects every message the program prints while it lives.
class MessageRecorder {
public:
    MessageRecorder() { previous_ = qInstallMessageHandler(&MessageRecorder::record); }
    ~MessageRecorder() { qInstallMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    static QStringList& messages()
    {
        static QStringList all;
        return all;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        messages() << message;
        if (previous_ != nullptr)
            previous_(type, context, message);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Parts)

class FtpInfoTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<uitest::IsolatedFolder> folder_;
    std::unique_ptr<uitest::WizardHarness> app_;

    std::unique_ptr<frmFtpInfo> open()
    {
        auto dialog = std::make_unique<frmFtpInfo>(app_->wizard, app_->settings, &app_->window);
        dialog->show();
        return dialog;
    }

    void wireFtpButton()
    {
        // As the program does it.
        app_->window.setFtpDialog([this](QWidget* owner) { frmFtpInfo::Show(app_->wizard, app_->settings, owner); });
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<uitest::IsolatedFolder>();
        app_ = std::make_unique<uitest::WizardHarness>();
        app_->window.startUp({});
    }

    void cleanup()
    {
        app_.reset();
        folder_.reset();
    }

    void looksAsDesigned()
    {
        auto dialog = open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("FTP Information"));
        // a row taller than first designed: the FTPS certificate's fingerprint
        QCOMPARE(dialog->size(), QSize(twipsToPixels(5610), twipsToPixels(5025)));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog->Text1()->text(), QStringLiteral("ftp://"));
        QVERIFY(!dialog->Text1()->isEnabled());
        QVERIFY(dialog->Text1()->isReadOnly());
        // The box where the password is typed shows it.
        QCOMPARE(dialog->txtPassword()->echoMode(), QLineEdit::Normal);
        QCOMPARE(dialog->hBtnOK()->caption(), QStringLiteral("OK"));
        QCOMPARE(dialog->hBtnCancel()->caption(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->txtServer()->geometry(), twipsRect(840, 600, 4575, 375));
        QCOMPARE(dialog->hBtnCancel()->geometry(), twipsRect(4560, 4440, 855, 495));
        QCOMPARE(dialog->txtCertificate()->geometry(), twipsRect(240, 2760, 5175, 375));
    }

    // The protocol list picks the scheme, the server box may name a port,
    // and a user without a password leaves the password out of the address
    // (the keyring, ~/.netrc or the SSH key supply it); opening again shows
    // the same choice.
    void protocolPortAndPasswordlessUserMakeTheAddress_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<Parts>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("sftp, no password")
            << 2
            << Parts { QStringLiteral("files.example.org"), QStringLiteral("anna"), QString(),
                   QStringLiteral("backups") }
            << QStringLiteral("sftp://anna@files.example.org/backups/") << QStringLiteral("sftp://");
        QTest::newRow("ftps with port") << 1
                                        << Parts { QStringLiteral("ftp.example.org:2121"), QStringLiteral("anna"),
                                               QStringLiteral("p@ss"), QString() }
                                        << QStringLiteral("ftps://anna:p%40ss@ftp.example.org:2121/")
                                        << QStringLiteral("ftps://");
    }

    void protocolPortAndPasswordlessUserMakeTheAddress()
    {
        QFETCH(int, protocol);
        QFETCH(Parts, typed);
        QFETCH(QString, address);
        QFETCH(QString, prefix);
        auto first = open();
        first->cboProtocol()->setCurrentIndex(protocol);
        QCOMPARE(first->Text1()->text(), prefix);
        type(*first, typed);
        QTest::mouseClick(first->hBtnOK(), Qt::LeftButton);
        QCOMPARE(app_->wizard.destText(), address);

        auto second = open();
        QCOMPARE(second->cboProtocol()->currentIndex(), protocol);
        QCOMPARE(second->Text1()->text(), prefix);
        QCOMPARE(second->txtServer()->text(), typed.server);
        QCOMPARE(second->txtPassword()->text(), typed.password);
        QTest::mouseClick(second->hBtnOK(), Qt::LeftButton);
        QCOMPARE(app_->wizard.destText(), address);
    }

    // FTPS only: the fingerprint of the one certificate to trust, pasted
    // from the refusal message, goes with the location; what is not a
    // fingerprint keeps OK off.
    void theFtpsCertificateFingerprintGoesWithTheLocation()
    {
        const QString fingerprint = QStringLiteral("sha256//47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
        auto dialog = open();
        QVERIFY(!dialog->txtCertificate()->isEnabled()); // FTP: no certificate
        QVERIFY(!dialog->lblCertificate()->isEnabled());
        dialog->cboProtocol()->setCurrentIndex(1);
        QVERIFY(dialog->txtCertificate()->isEnabled());
        type(*dialog, Parts { QStringLiteral("ftp.example.org"), QStringLiteral("anna"), QString(), QString() });
        QTest::keyClicks(dialog->txtCertificate(), QStringLiteral("sha256//47DEQ"));
        QVERIFY(!dialog->hBtnOK()->isEnabled());
        QTest::keyClick(dialog->txtCertificate(), Qt::Key_Return);
        QVERIFY(dialog->isVisible()); // Enter does not get past it either
        dialog->txtCertificate()->clear();
        QTest::keyClicks(dialog->txtCertificate(), QStringLiteral(" ") + fingerprint + QStringLiteral("."));
        QVERIFY(dialog->hBtnOK()->isEnabled());
        QTest::mouseClick(dialog->hBtnOK(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(app_->wizard.destText(), QStringLiteral("ftps://anna@ftp.example.org/"));
        QCOMPARE(app_->wizard.trustedCertificate(), fingerprint);

        // shown again; another protocol keeps none
        auto again = open();
        QCOMPARE(again->txtCertificate()->text(), fingerprint);
        again->cboProtocol()->setCurrentIndex(2);
        QVERIFY(!again->txtCertificate()->isEnabled());
        QTest::mouseClick(again->hBtnOK(), Qt::LeftButton);
        QCOMPARE(app_->wizard.destText(), QStringLiteral("sftp://anna@ftp.example.org/"));
        QVERIFY(app_->wizard.trustedCertificate().isEmpty());

        // Cancel keeps the certificate as it was
        app_->wizard.setTrustedCertificate(fingerprint);
        auto cancelled = open();
        cancelled->txtCertificate()->clear();
        QTest::mouseClick(cancelled->hBtnCancel(), Qt::LeftButton);
        QCOMPARE(app_->wizard.trustedCertificate(), fingerprint);
    }

    void theEtchedRuleLiesRightOfTheProxyBox()
    {
        auto dialog = open();
        const QImage picture = dialog->grab().toImage();
        const QRect box = dialog->chkUseProxy()->geometry();
        const int left = box.x() + box.width() + twipsToPixels(100);
        const int right = dialog->width() - twipsToPixels(100);
        const int y = box.y() + box.height() / 2;
        const QRgb light = dialog->palette().color(QPalette::Light).rgb();
        const QRgb shadow = dialog->palette().color(QPalette::Shadow).rgb();
        const QRgb face = dialog->palette().color(QPalette::Window).rgb();
        QVERIFY(light != face && shadow != face);
        for (int x : { left, (left + right) / 2, right }) {
            QCOMPARE(picture.pixel(x, y), light);
            QCOMPARE(picture.pixel(x, y - twipsToPixels(25)), shadow);
        }
        QCOMPARE(picture.pixel(left - 2, y), face);
        QCOMPARE(picture.pixel(right + 2, y), face);
    }

    void okFormsTheAddressAndOpeningAgainSplitsIt_data()
    {
        QTest::addColumn<Parts>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Parts>("reopened");
        const Parts full { QStringLiteral("ftp.example.org"), QStringLiteral("anna"), QStringLiteral("s3cret"),
            QStringLiteral("/backup/") };
        const QString fullAddress = QStringLiteral("ftp://anna:s3cret@ftp.example.org/backup/");
        QTest::newRow("directory /backup")
            << Parts { full.server, full.user, full.password, QStringLiteral("/backup") } << fullAddress << full;
        QTest::newRow("directory backup")
            << Parts { full.server, full.user, full.password, QStringLiteral("backup") } << fullAddress << full;
        QTest::newRow("directory /backup/") << full << fullAddress << full;
        QTest::newRow("nested directory")
            << Parts { full.server, full.user, full.password, QStringLiteral("pim/backup") }
            << QStringLiteral("ftp://anna:s3cret@ftp.example.org/pim/backup/")
            << Parts { full.server, full.user, full.password, QStringLiteral("/pim/backup/") };
        QTest::newRow("no directory") << Parts { full.server, full.user, full.password, QString() }
                                      << QStringLiteral("ftp://anna:s3cret@ftp.example.org/")
                                      << Parts { full.server, full.user, full.password, QStringLiteral("/") };
        QTest::newRow("empty user and password")
            << Parts { full.server, QString(), QString(), QString() } << QStringLiteral("ftp://:@ftp.example.org/")
            << Parts { full.server, QString(), QString(), QStringLiteral("/") };
        // Copied as typed but for "%", written "%25" so that an address,
        // percent-decoded as URLs are, gives back the parts as typed.
        QTest::newRow("characters kept as typed") << Parts { full.server, QStringLiteral("anna b"),
            QStringLiteral("p%20w#1"),
            QStringLiteral("Backup Files") } << QStringLiteral("ftp://anna b:p%2520w#1@ftp.example.org/Backup Files/")
                                                  << Parts { full.server, QStringLiteral("anna b"),
                                                         QStringLiteral("p%20w#1"), QStringLiteral("/Backup Files/") };
    }

    void okFormsTheAddressAndOpeningAgainSplitsIt()
    {
        QFETCH(Parts, typed);
        QFETCH(QString, address);
        QFETCH(Parts, reopened);

        auto first = open();
        type(*first, typed);
        QTest::mouseClick(first->hBtnOK(), Qt::LeftButton);
        QVERIFY(!first->isVisible());
        QCOMPARE(first->result(), int(QDialog::Accepted));
        QCOMPARE(app_->wizard.destText(), address);

        auto second = open();
        const Parts again = shown(*second);
        QCOMPARE(again.server, reopened.server);
        QCOMPARE(again.user, reopened.user);
        QCOMPARE(again.password, reopened.password);
        QCOMPARE(again.directory, reopened.directory);
        // OK without a change gives the same address back.
        QTest::mouseClick(second->hBtnOK(), Qt::LeftButton);
        QCOMPARE(app_->wizard.destText(), address);
    }

    void enterInABoxPressesOkAndOnCancelPressesCancel()
    {
        auto dialog = open();
        type(*dialog,
            Parts { QStringLiteral("ftp.example.org"), QStringLiteral("anna"), QStringLiteral("pw"),
                QStringLiteral("/backup/") });
        QTest::keyClick(dialog->txtPassword(), Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(app_->wizard.destText(), QStringLiteral("ftp://anna:pw@ftp.example.org/backup/"));

        auto again = open();
        again->txtUser()->setText(QStringLiteral("bob"));
        again->hBtnCancel()->setFocus();
        QTest::keyClick(again->hBtnCancel(), Qt::Key_Return);
        QVERIFY(!again->isVisible());
        QCOMPARE(again->result(), int(QDialog::Rejected));
        QCOMPARE(app_->wizard.destText(), QStringLiteral("ftp://anna:pw@ftp.example.org/backup/"));
    }

    void onlyAnAddressInSmallLettersIsSplit_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<bool>("split");
        QTest::newRow("ftp://") << QStringLiteral("ftp://anna:pw@host/backup/") << true;
        QTest::newRow("FTP://") << QStringLiteral("FTP://anna:pw@host/backup/") << false;
        QTest::newRow("Ftp://") << QStringLiteral("Ftp://anna:pw@host/backup/") << false;
        QTest::newRow("folder") << QStringLiteral("/media/usb/backup/") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyAnAddressInSmallLettersIsSplit()
    {
        QFETCH(QString, dest);
        QFETCH(bool, split);
        app_->wizard.setDestText(dest);
        auto dialog = open();
        const Parts parts = shown(*dialog);
        if (split) {
            QCOMPARE(parts.server, QStringLiteral("host"));
            QCOMPARE(parts.user, QStringLiteral("anna"));
            QCOMPARE(parts.password, QStringLiteral("pw"));
            QCOMPARE(parts.directory, QStringLiteral("/backup/"));
        } else {
            QVERIFY(parts.server.isEmpty() && parts.user.isEmpty() && parts.password.isEmpty()
                && parts.directory.isEmpty());
        }
        QCOMPARE(app_->wizard.destText(), dest);
    }

    void anAddressWithoutUserOrPasswordLeavesThoseBoxesEmpty()
    {
        app_->wizard.setDestText(QStringLiteral("ftp://ftp.example.org/pub/backup/"));
        auto dialog = open();
        QCOMPARE(dialog->txtServer()->text(), QStringLiteral("ftp.example.org"));
        QVERIFY(dialog->txtUser()->text().isEmpty());
        QVERIFY(dialog->txtPassword()->text().isEmpty());
        QCOMPARE(dialog->txtInitDir()->text(), QStringLiteral("/pub/backup/"));
    }

    void proxySettingsAreStoredOnOkEvenUnusedAndRestoredOnLoad()
    {
        auto first = open();
        QVERIFY(!first->chkUseProxy()->isChecked());
        QVERIFY(!proxyFieldsEnabled(*first));
        first->chkUseProxy()->click();
        QVERIFY(proxyFieldsEnabled(*first));
        QTest::keyClicks(first->txtProxyAddress(), QStringLiteral("proxy.lan"));
        QTest::keyClicks(first->txtProxyPort(), QStringLiteral("3128"));
        first->chkUseProxy()->click();
        QVERIFY(!proxyFieldsEnabled(*first));
        type(*first, { QStringLiteral("host"), QStringLiteral("anna"), QStringLiteral("pw"), QString() });
        QTest::mouseClick(first->hBtnOK(), Qt::LeftButton);
        QCOMPARE(app_->setting(Settings, QStringLiteral("Proxy Use")), QStringLiteral("0"));
        QCOMPARE(app_->setting(Settings, QStringLiteral("ProxyServer")), QStringLiteral("proxy.lan"));
        QCOMPARE(app_->setting(Settings, QStringLiteral("ProxyPort")), QStringLiteral("3128"));

        // Unused: filled in, but shut until ticked.
        auto second = open();
        QVERIFY(!second->chkUseProxy()->isChecked());
        QVERIFY(!proxyFieldsEnabled(*second));
        QCOMPARE(second->txtProxyAddress()->text(), QStringLiteral("proxy.lan"));
        QCOMPARE(second->txtProxyPort()->text(), QStringLiteral("3128"));
        second->chkUseProxy()->click();
        QTest::mouseClick(second->hBtnOK(), Qt::LeftButton);
        QCOMPARE(app_->setting(Settings, QStringLiteral("Proxy Use")), QStringLiteral("1"));

        auto third = open();
        QVERIFY(third->chkUseProxy()->isChecked());
        QVERIFY(proxyFieldsEnabled(*third));
        QCOMPARE(third->txtProxyAddress()->text(), QStringLiteral("proxy.lan"));
        QCOMPARE(third->txtProxyPort()->text(), QStringLiteral("3128"));

        // What the transfers read.
        QString server;
        QString port;
        QVERIFY(ReadProxySettings(app_->settings, server, port));
        QCOMPARE(server, QStringLiteral("proxy.lan"));
        QCOMPARE(port, QStringLiteral("3128"));
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void cancelChangesNothing()
    {
        QFETCH(QString, way);
        const QString before = QStringLiteral("ftp://anna:pw@host/backup/");
        app_->wizard.setDestText(before);
        app_->settings.write(
            QStringLiteral("Corvane"), Settings, QStringLiteral("ProxyServer"), QStringLiteral("proxy.lan"));

        auto dialog = open();
        type(*dialog, { QStringLiteral("other"), QStringLiteral("bob"), QStringLiteral("x"), QStringLiteral("y") });
        dialog->chkUseProxy()->click();
        dialog->txtProxyAddress()->clear();
        QTest::keyClicks(dialog->txtProxyPort(), QStringLiteral("8080"));
        if (way == QStringLiteral("cancel"))
            QTest::mouseClick(dialog->hBtnCancel(), Qt::LeftButton);
        else if (way == QStringLiteral("escape"))
            QTest::keyClick(dialog->txtServer(), Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));

        QCOMPARE(app_->wizard.destText(), before);
        QCOMPARE(app_->setting(Settings, QStringLiteral("Proxy Use")), QStringLiteral("<none>"));
        QCOMPARE(app_->setting(Settings, QStringLiteral("ProxyServer")), QStringLiteral("proxy.lan"));
        QCOMPARE(app_->setting(Settings, QStringLiteral("ProxyPort")), QStringLiteral("<none>"));
    }

    void theFtpButtonOpensTheDialogOverTheWindowAndTheBoxFollows()
    {
        wireFtpButton();
        frmMain& window = app_->window;
        QTest::keyClicks(window.txtSource(), QStringLiteral("/home/anna/pim"));
        MessageRecorder recorder;

        ModalAnswerer answerer;
        QWidget* owner = nullptr;
        answerer.expect([&](QWidget* shownWindow) {
            auto* dialog = qobject_cast<frmFtpInfo*>(shownWindow);
            QVERIFY(dialog != nullptr);
            owner = dialog->parentWidget();
            QVERIFY(dialog->isModal());
            // Centred over the main window.
            QVERIFY(qAbs(dialog->frameGeometry().center().x() - window.frameGeometry().center().x()) <= 2);
            type(*dialog,
                { QStringLiteral("ftp.example.org"), QStringLiteral("anna"), QStringLiteral("s3cret"),
                    QStringLiteral("backup") });
            QTest::mouseClick(dialog->hBtnOK(), Qt::LeftButton);
        });
        QTest::mouseClick(window.HoverButton1(2), Qt::LeftButton);
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);
        QCOMPARE(owner, &window);

        const QString address = QStringLiteral("ftp://anna:s3cret@ftp.example.org/backup/");
        QCOMPARE(window.txtDest()->text(), address);
        QCOMPARE(window.txtDest()->displayText(), QString(address.size(), QLatin1Char('*'))); // it holds a password
        // Both boxes are tidied as after Browse.
        QCOMPARE(window.txtSource()->text(), QStringLiteral("/home/anna/pim/"));

        // Cancel leaves the box as it was.
        answerer.expect([](QWidget* shownWindow) {
            auto* dialog = qobject_cast<frmFtpInfo*>(shownWindow);
            QVERIFY(dialog != nullptr);
            dialog->txtServer()->clear();
            QTest::mouseClick(dialog->hBtnCancel(), Qt::LeftButton);
        });
        QTest::mouseClick(window.HoverButton1(2), Qt::LeftButton);
        QVERIFY(answerer.allAnswered());
        QCOMPARE(window.txtDest()->text(), address);

        for (const QString& message : MessageRecorder::messages())
            QVERIFY2(!message.contains(QStringLiteral("s3cret")), qPrintable(message));
    }

    void encryptMasksTheAddressFromTheDialogAtOnce()
    {
        wireFtpButton();
        frmMain& window = app_->window;
        ModalAnswerer answerer;
        answerer.expect([](QWidget* shownWindow) {
            auto* dialog = qobject_cast<frmFtpInfo*>(shownWindow);
            QVERIFY(dialog != nullptr);
            type(
                *dialog, { QStringLiteral("host"), QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("b") });
            QTest::mouseClick(dialog->hBtnOK(), Qt::LeftButton);
        });
        window.mEncrypt()->trigger();
        QVERIFY(window.mEncrypt()->isChecked());
        QTest::mouseClick(window.HoverButton1(2), Qt::LeftButton);
        QVERIFY(answerer.allAnswered());

        const QString address = QStringLiteral("ftp://anna:pw@host/b/");
        QCOMPARE(window.txtDest()->text(), address);
        QCOMPARE(window.txtDest()->displayText(), QString(address.size(), QLatin1Char('*')));
        QCOMPARE(app_->wizard.destDisplayText(), QString(address.size(), QLatin1Char('*')));

        // Unticking leaves an address with a password masked; one without
        // shows in clear at once, and ticking hides it again.
        window.mEncrypt()->trigger();
        QCOMPARE(window.txtDest()->displayText(), QString(address.size(), QLatin1Char('*')));
        const QString withoutPassword = QStringLiteral("ftp://anna@host/b/");
        window.txtDest()->selectAll();
        QTest::keyClicks(window.txtDest(), withoutPassword);
        QCOMPARE(window.txtDest()->displayText(), withoutPassword);
        window.mEncrypt()->trigger();
        QCOMPARE(window.txtDest()->displayText(), QString(withoutPassword.size(), QLatin1Char('*')));

        // A folder stays readable while the option is on.
        window.txtDest()->selectAll();
        QTest::keyClicks(window.txtDest(), QStringLiteral("/media/usb/backup/"));
        QCOMPARE(window.txtDest()->displayText(), QStringLiteral("/media/usb/backup/"));
        QCOMPARE(app_->wizard.destText(), QStringLiteral("/media/usb/backup/"));
    }
};

QTEST_MAIN(FtpInfoTest)
#include "tst_FtpInfo.moc"
