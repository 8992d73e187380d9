/*
 * Builds the fixed-size password dialog with its controls placed in twips, and runs it modally for
 * one request at a time. prompt stores the caller's check, fills the entry and the Save Password
 * box from the request, and blocks in exec. onOk hands the entry to that check and, by its
 * verdict, either empties the box for another try or closes the dialog. check_ is set only while
 * prompt runs, so an OK outside it does nothing. Cancel, Escape and the close box reject, which
 * makes prompt return false.
 */
#include "ui/frmPassword.h"

#include "ui/DesignFont.h"
#include "ui/Icons.h"
#include "ui/MaskCharacterStyle.h"
#include "ui/ReadableColour.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

namespace {
// The heading's colour; readableOn may adjust it against the window background before label2_ gets
// it.
const QColor HeadingBlue(58, 110, 165);

QFont boldFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    return font;
}
} // namespace

// Turns each "&&" into a single "&", so "Tom && Ann" becomes "Tom & Ann"; a lone "&" stays as it
// is.
QString captionText(const QString& caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

frmPassword::frmPassword(QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , label2_(new QLabel(this))
    , label3_(new QLabel(QStringLiteral("Please enter your access password ..."), this))
    , text1_(new QLineEdit(this))
    , check1_(new QCheckBox(QStringLiteral("&Save Password"), this))
    , command1_(new QPushButton(QStringLiteral("OK"), this))
    , command2_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmPassword"));
    setFont(designFont(font()));
    setWindowTitle(QStringLiteral("Password Required"));
    setWindowIcon(Icons::application());
    setFixedSize(twipsToPixels(4485), twipsToPixels(2130));

    auto* picture = new QLabel(this);
    picture->setPixmap(Icons::application().pixmap(32, 32));
    picture->setGeometry(twipsRect(60, 120, 480, 480));
    picture->setAlignment(Qt::AlignCenter);

    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setGeometry(twipsRect(600, 120, 3855, 495));
    label2_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label2_->setFont(boldFont(this));
    // Plain text, so characters such as "<" or "&" in the database's description are shown as they
    // are and not read as markup.
    label2_->setTextFormat(Qt::PlainText);
    QPalette headingPalette = label2_->palette();
    headingPalette.setColor(QPalette::WindowText, readableOn(HeadingBlue, { palette().color(QPalette::Window) }));
    label2_->setPalette(headingPalette);

    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setGeometry(twipsRect(120, 840, 3735, 255));
    label3_->setFont(boldFont(this));

    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(twipsRect(120, 1080, 4215, 375));
    text1_->setEchoMode(QLineEdit::Password);
    // The style draws '@' for each masked character; being parented to text1_, it is deleted along
    // with the box.
    text1_->setStyle(new MaskCharacterStyle(QLatin1Char('@'), text1_));

    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(twipsRect(240, 1680, 1575, 255));

    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(twipsRect(3600, 1680, 735, 375));
    command1_->setDefault(true);
    command1_->setAutoDefault(true);
    connect(command1_, &QPushButton::clicked, this, &frmPassword::onOk);

    // Giving up, as the close box does (Escape too, as in every dialog).
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setGeometry(twipsRect(2760, 1680, 735, 375));
    // With autoDefault off, focusing Cancel does not make it the default, so Enter still goes to
    // OK.
    command2_->setAutoDefault(false);
    connect(command2_, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmPassword::prompt(const UserInterface::PasswordRequest& request, const UserInterface::PasswordCheck& check)
{
    check_ = check;
    text1_->setText(request.savedPassword);
    // Ticked only when a saved password came with the request and saving is possible; an empty
    // saved password leaves it unticked.
    check1_->setChecked(!request.savedPassword.isEmpty() && request.canSavePassword);
    check1_->setEnabled(request.canSavePassword);
    // The empty tooltip removes any explanation left from an earlier request in which saving was
    // impossible.
    check1_->setToolTip(request.canSavePassword
            ? QString()
            : QStringLiteral("The password cannot be saved: no desktop keyring can be reached."));
    label2_->setText(captionText(request.description));
    text1_->setFocus();

    // The prompt may interrupt a long step; it always shows the normal pointer.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = exec();
    // One restore for the one override set above, so the cursor stack is left as it was found.
    QGuiApplication::restoreOverrideCursor();
    // The entry is not kept in the widget once the prompt is over, and with check_ cleared a late
    // OK is ignored.
    text1_->clear();
    check_ = nullptr;
    return result == QDialog::Accepted;
}

void frmPassword::onOk()
{
    if (!check_)
        return;
    // A ticked box that is disabled never asks for the password to be saved.
    switch (check_(text1_->text(), check1_->isEnabled() && check1_->isChecked())) {
    case UserInterface::PasswordVerdict::TryAgain:
        text1_->clear();
        text1_->setFocus();
        break;
    case UserInterface::PasswordVerdict::Accepted:
    // Refused also closes with accept, so prompt returns true for it as for Accepted; the check
    // itself handles what a refusal means.
    case UserInterface::PasswordVerdict::Refused:
        accept();
        break;
    }
}

} // namespace corvane
