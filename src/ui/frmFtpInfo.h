#pragma once

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace corvane {

class HoverButton;
class SettingsStore;
class Wizard;

// The FTP information dialog: puts the secondary FTP address together from
// its parts (server, user name, password, directory) and holds the
// program-wide proxy settings. Each showing reads the proxy settings and the
// wizard's secondary text afresh and keeps nothing afterwards.
//
// OK stores the proxy settings and sets the wizard's secondary text to
// "ftp://user:password@server/directory/" (or "ftps://", "sftp://" as the
// protocol list says; RemoteAddress), the parts copied as typed except an
// "@" and what would be misread. A server typed as "host:2121" names a port. Cancel, Escape and the close box change
// nothing. The password is shown in clear: this is the box where the person types it. It goes nowhere but into the
// address.
//
// For FTPS the certificate box takes the fingerprint of the one server
// certificate to trust ("sha256//...", as the refusal message shows it);
// OK keeps it with the location (Wizard::setTrustedCertificate) and is
// refused while the box holds something that is not a fingerprint. For the
// other protocols the box is off and OK keeps none.
class frmFtpInfo : public QDialog {
    Q_OBJECT
public:
    frmFtpInfo(Wizard& wizard, SettingsStore& settings, QWidget* owner);

    // Shows the dialog modally over owner; returns when it has closed.
    static void Show(Wizard& wizard, SettingsStore& settings, QWidget* owner);

    // The controls, named as designed, for tests and screenshots.
    QComboBox* cboProtocol() const { return cboProtocol_; }
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* txtServer() const { return txtServer_; }
    QLineEdit* txtUser() const { return txtUser_; }
    QLineEdit* txtPassword() const { return txtPassword_; }
    QLineEdit* txtInitDir() const { return txtInitDir_; }
    QLabel* lblCertificate() const { return lblCertificate_; }
    QLineEdit* txtCertificate() const { return txtCertificate_; }
    QCheckBox* chkUseProxy() const { return chkUseProxy_; }
    QLabel* lblProxyAddress() const { return lblProxyAddress_; }
    QLineEdit* txtProxyAddress() const { return txtProxyAddress_; }
    QLabel* lblProxyPort() const { return lblProxyPort_; }
    QLineEdit* txtProxyPort() const { return txtProxyPort_; }
    HoverButton* hBtnOK() const { return hBtnOK_; }
    HoverButton* hBtnCancel() const { return hBtnCancel_; }

    // The address OK forms from the boxes as they stand.
    QString address() const;
    // The fingerprint OK keeps: "" for none or for a protocol other than
    // FTPS; nullopt while the box holds something that is not one.
    std::optional<QString> trustedCertificate() const;

protected:
    // The etched rule to the right of "Use Proxy Server".
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void load();
    void onUseProxy(bool ticked);
    void onProtocol(int index);
    void showCertificateState();
    void onOk();

    Wizard& wizard_;
    SettingsStore& settings_;

    QComboBox* cboProtocol_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* txtServer_ = nullptr;
    QLineEdit* txtUser_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QLineEdit* txtInitDir_ = nullptr;
    QLabel* lblCertificate_ = nullptr;
    QLineEdit* txtCertificate_ = nullptr;
    QCheckBox* chkUseProxy_ = nullptr;
    QLabel* lblProxyAddress_ = nullptr;
    QLineEdit* txtProxyAddress_ = nullptr;
    QLabel* lblProxyPort_ = nullptr;
    QLineEdit* txtProxyPort_ = nullptr;
    HoverButton* hBtnOK_ = nullptr;
    HoverButton* hBtnCancel_ = nullptr;
};

} // namespace corvane
