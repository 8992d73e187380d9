#include "ui/frmAbout.h"

#include "ui/ReadableColour.h"

#include "app/Wizard.h"
#include "ui/DesignFont.h"
#include "ui/Icons.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QPushButton>

namespace corvane {

namespace {
const QColor TagBlue(58, 110, 165);

QLabel* label(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* result = new QLabel(text, parent);
    result->setGeometry(geometry);
    return result;
}
} // namespace

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setFont(designFont(font()));
    setWindowTitle(QStringLiteral("About Corvane"));
    setWindowIcon(owner != nullptr ? owner->windowIcon() : Icons::application());
    setFixedSize(twipsToPixels(5340), twipsToPixels(2730));

    const QRect logoBox = twipsRect(3600, 0, 1650, 600);
    label(this, QString(), logoBox)->setPixmap(Icons::logo(logoBox.size()));

    version_ = label(this, QStringLiteral("v") + VersionText(), twipsRect(2880, 720, 2295, 255));
    version_->setObjectName(QStringLiteral("lblVersion"));
    version_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Black as designed, or as light as it takes to read on a dark face.
    QPalette black = version_->palette();
    black.setColor(QPalette::WindowText, readableOn(Qt::black, { palette().color(QPalette::Window) }));
    version_->setPalette(black);

    QLabel* tag = label(
        this, QStringLiteral("Intelligent File Synchronization for Almanor Data"), twipsRect(960, 960, 4215, 375));
    tag->setAlignment(Qt::AlignRight | Qt::AlignTop);
    tag->setWordWrap(true);
    QPalette blue = tag->palette();
    blue.setColor(QPalette::WindowText, readableOn(TagBlue, { palette().color(QPalette::Window) }));
    tag->setPalette(blue);

    label(this, QStringLiteral("Corvane Software"), twipsRect(120, 1560, 3000, 255));
    label(this, QStringLiteral("1 Harbour Row"), twipsRect(120, 1840, 3000, 255));
    label(this, QStringLiteral("Portmere PM1 2CV"), twipsRect(120, 2120, 3000, 255));
    QLabel* web = label(this, QStringLiteral("www.corvane.example"), twipsRect(120, 2400, 3000, 255));
    QFont bold = web->font();
    bold.setBold(true);
    web->setFont(bold);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(twipsRect(4440, 2280, 735, 375));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace corvane
