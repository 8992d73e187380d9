#include "ui/frmFtpInfo.h"

#include "app/Wizard.h"
#include "secondary/CertificateFingerprint.h"
#include "secondary/FtpSecondary.h"
#include "secondary/RemoteAddress.h"
#include "settings/ProxySettings.h"
#include "settings/SettingsStore.h"
#include "ui/DesignFont.h"
#include "ui/HoverButton.h"
#include "ui/Icons.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {
// The protocol choices, in the order of the list.
constexpr RemoteScheme Schemes[] = { RemoteScheme::Ftp, RemoteScheme::Ftps, RemoteScheme::Sftp };

QString prefixOf(RemoteScheme scheme)
{
    return schemeName(scheme) + QStringLiteral("://");
}

// The dialog splits only an address written with the scheme in small
// letters, as it writes them itself; "FTP://" is left for the person.
bool writtenByTheDialog(const QString& text)
{
    for (const RemoteScheme scheme : Schemes)
        if (text.startsWith(prefixOf(scheme), Qt::CaseSensitive))
            return true;
    return false;
}

// "host" or "host:port" as typed in the server box.
void readServerBox(const QString& typed, RemoteAddress& address)
{
    if (const std::optional<RemoteAddress> parsed = parseRemoteAddress(QStringLiteral("ftp://") + typed + '/');
        parsed && parsed->folder == QStringLiteral("/")) {
        address.host = parsed->host;
        address.port = parsed->port;
    } else {
        address.host = typed; // cannot be found again; left for the person to see
    }
}

QString serverBoxText(const RemoteAddress& address)
{
    QString text = address.host.contains(QLatin1Char(':')) ? '[' + address.host + ']' : address.host;
    if (address.port)
        text += QLatin1Char(':') + QString::number(*address.port);
    return text;
}

QLabel* label(const QString& caption, const QRect& geometry, QWidget* parent)
{
    auto* result = new QLabel(caption, parent);
    result->setGeometry(geometry);
    return result;
}

QLineEdit* textBox(const QString& name, const QRect& geometry, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}
} // namespace

frmFtpInfo::frmFtpInfo(Wizard& wizard, SettingsStore& settings, QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , wizard_(wizard)
    , settings_(settings)
{
    setObjectName(QStringLiteral("frmFtpInfo"));
    setFont(designFont(font()));
    setWindowTitle(QStringLiteral("FTP Information"));
    setWindowIcon(owner != nullptr ? owner->windowIcon() : Icons::application());
    setFixedSize(twipsToPixels(5610), twipsToPixels(5025));
    buildControls();
    load();
    showCertificateState();
}

void frmFtpInfo::Show(Wizard& wizard, SettingsStore& settings, QWidget* owner)
{
    frmFtpInfo dialog(wizard, settings, owner);
    dialog.exec();
}

void frmFtpInfo::buildControls()
{
    // Created in the order the Tab key walks them.
    label(QStringLiteral("FTP Server Address"), twipsRect(240, 360, 2055, 255), this);
    // The protocol: the prefix box before the server box follows it.
    cboProtocol_ = new QComboBox(this);
    cboProtocol_->setObjectName(QStringLiteral("cboProtocol"));
    cboProtocol_->addItems(
        { QStringLiteral("FTP"), QStringLiteral("FTPS (FTP with TLS)"), QStringLiteral("SFTP (SSH)") });
    cboProtocol_->setGeometry(twipsRect(2400, 270, 3015, 315));
    text1_ = textBox(QStringLiteral("Text1"), twipsRect(240, 600, 615, 375), this);
    text1_->setText(prefixOf(RemoteScheme::Ftp));
    text1_->setReadOnly(true);
    text1_->setEnabled(false);
    connect(cboProtocol_, &QComboBox::currentIndexChanged, this, &frmFtpInfo::onProtocol);
    txtServer_ = textBox(QStringLiteral("txtServer"), twipsRect(840, 600, 4575, 375), this);

    label(QStringLiteral("User Name"), twipsRect(240, 1080, 1455, 255), this);
    txtUser_ = textBox(QStringLiteral("txtUser"), twipsRect(240, 1320, 3375, 375), this);
    label(QStringLiteral("Password"), twipsRect(3720, 1080, 1335, 255), this);
    txtPassword_ = textBox(QStringLiteral("txtPassword"), twipsRect(3720, 1320, 1695, 375), this);

    label(QStringLiteral("Subdirectory containing BAK (backup) files"), twipsRect(240, 1800, 3735, 255), this);
    txtInitDir_ = textBox(QStringLiteral("txtInitDir"), twipsRect(240, 2040, 5175, 375), this);

    // FTPS: a certificate no authority vouches for, trusted by its fingerprint.
    lblCertificate_ = label(
        QStringLiteral("Trusted certificate fingerprint (FTPS, optional)"), twipsRect(240, 2520, 5175, 255), this);
    lblCertificate_->setObjectName(QStringLiteral("lblCertificate"));
    txtCertificate_ = textBox(QStringLiteral("txtCertificate"), twipsRect(240, 2760, 5175, 375), this);
    txtCertificate_->setPlaceholderText(QStringLiteral("sha256//..."));
    connect(txtCertificate_, &QLineEdit::textChanged, this, &frmFtpInfo::showCertificateState);
    onProtocol(0);

    chkUseProxy_ = new QCheckBox(QStringLiteral("Use Proxy Server"), this);
    chkUseProxy_->setObjectName(QStringLiteral("chkUseProxy"));
    chkUseProxy_->setGeometry(twipsRect(240, 3360, 1935, 255));
    lblProxyAddress_ = label(QStringLiteral("Proxy Server Address"), twipsRect(240, 3720, 2655, 255), this);
    lblProxyAddress_->setObjectName(QStringLiteral("lblProxyAddress"));
    txtProxyAddress_ = textBox(QStringLiteral("txtProxyAddress"), twipsRect(240, 3960, 4335, 375), this);
    lblProxyPort_ = label(QStringLiteral("Port #"), twipsRect(4560, 3720, 975, 255), this);
    lblProxyPort_->setObjectName(QStringLiteral("lblProxyPort"));
    txtProxyPort_ = textBox(QStringLiteral("txtProxyPort"), twipsRect(4560, 3960, 855, 375), this);
    onUseProxy(false);
    connect(chkUseProxy_, &QCheckBox::toggled, this, &frmFtpInfo::onUseProxy);

    hBtnOK_ = new HoverButton(QStringLiteral("OK"), Icons::ok(), this);
    hBtnOK_->setObjectName(QStringLiteral("hBtnOK"));
    hBtnOK_->setGeometry(twipsRect(3720, 4440, 735, 495));
    hBtnCancel_ = new HoverButton(QStringLiteral("Cancel"), Icons::cancel(), this);
    hBtnCancel_->setObjectName(QStringLiteral("hBtnCancel"));
    hBtnCancel_->setGeometry(twipsRect(4560, 4440, 855, 495));
    connect(hBtnOK_, &HoverButton::Click, this, &frmFtpInfo::onOk);
    connect(hBtnCancel_, &HoverButton::Click, this, &QDialog::reject);
}

void frmFtpInfo::load()
{
    QString proxyServer;
    QString proxyPort;
    if (ReadProxySettings(settings_, proxyServer, proxyPort))
        chkUseProxy_->setChecked(true);
    txtProxyAddress_->setText(proxyServer);
    txtProxyPort_->setText(proxyPort);

    txtCertificate_->setText(wizard_.trustedCertificate());
    const QString dest = wizard_.destText();
    if (!writtenByTheDialog(dest))
        return;
    const std::optional<RemoteAddress> address = parseRemoteAddress(dest);
    if (!address)
        return;
    cboProtocol_->setCurrentIndex(
        static_cast<int>(std::find(std::begin(Schemes), std::end(Schemes), address->scheme) - std::begin(Schemes)));
    txtServer_->setText(serverBoxText(*address));
    txtUser_->setText(address->user.value_or(QString()));
    txtPassword_->setText(address->password.value_or(QString()));
    txtInitDir_->setText(address->folder);
}

void frmFtpInfo::onUseProxy(bool ticked)
{
    for (QWidget* field : { static_cast<QWidget*>(lblProxyAddress_), static_cast<QWidget*>(txtProxyAddress_),
             static_cast<QWidget*>(lblProxyPort_), static_cast<QWidget*>(txtProxyPort_) })
        field->setEnabled(ticked);
}

void frmFtpInfo::onProtocol(int index)
{
    const RemoteScheme scheme = Schemes[std::clamp(index, 0, 2)];
    text1_->setText(prefixOf(scheme));
    // The text stays when another protocol is picked, in case it was by mistake.
    lblCertificate_->setEnabled(scheme == RemoteScheme::Ftps);
    txtCertificate_->setEnabled(scheme == RemoteScheme::Ftps);
    showCertificateState();
}

// OK waits for a fingerprint that reads as one; the box's hover text says why.
void frmFtpInfo::showCertificateState()
{
    const bool usable = trustedCertificate().has_value();
    if (hBtnOK_)
        hBtnOK_->setEnabled(usable);
    txtCertificate_->setToolTip(usable ? QStringLiteral("The fingerprint the refusal message showed, "
                                                        "\"sha256//\" and 44 characters")
                                       : QStringLiteral("This is not a fingerprint: \"sha256//\" and 44 characters, "
                                                        "as the refusal message showed it"));
}

std::optional<QString> frmFtpInfo::trustedCertificate() const
{
    if (Schemes[std::clamp(cboProtocol_->currentIndex(), 0, 2)] != RemoteScheme::Ftps
        || txtCertificate_->text().trimmed().isEmpty())
        return QString();
    return parseCertificateFingerprint(txtCertificate_->text());
}

QString frmFtpInfo::address() const
{
    RemoteAddress address;
    address.scheme = Schemes[std::clamp(cboProtocol_->currentIndex(), 0, 2)];
    readServerBox(txtServer_->text(), address);
    // A user without a password leaves it to the keyring, ~/.netrc or the
    // SSH key; with both boxes empty the form stays ":@" (anonymous FTP).
    const bool anonymous = txtUser_->text().isEmpty() && txtPassword_->text().isEmpty();
    if (anonymous || !txtUser_->text().isEmpty())
        address.user = txtUser_->text();
    if (anonymous || !txtPassword_->text().isEmpty())
        address.password = txtPassword_->text();
    address.folder = txtInitDir_->text();
    return buildRemoteAddress(address);
}

void frmFtpInfo::onOk()
{
    // Stored also when no proxy is used, so the address is there next time.
    const std::optional<QString> certificate = trustedCertificate();
    if (!certificate)
        return; // OK is off for it; Enter ends up here too
    writeProxySettings(settings_, chkUseProxy_->isChecked(), txtProxyAddress_->text(), txtProxyPort_->text());
    wizard_.setDestText(address());
    wizard_.setTrustedCertificate(*certificate);
    accept();
}

void frmFtpInfo::keyPressEvent(QKeyEvent* event)
{
    // OK is the default button: Enter in any box presses it (a focused
    // Cancel takes Enter itself).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        hBtnOK_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmFtpInfo::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // An etched rule: a highlight line with a dark shadow line 25 twips
    // above it, from beside the check box to near the dialog's right edge.
    const QRect box = chkUseProxy_->geometry();
    const int left = box.x() + box.width() + twipsToPixels(100);
    const int right = width() - twipsToPixels(100);
    const int y = box.y() + box.height() / 2;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(left, y, right, y);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(left, y - twipsToPixels(25), right, y - twipsToPixels(25));
}

} // namespace corvane
