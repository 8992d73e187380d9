#include "ui/MaskCharacterStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace corvane {

MaskCharacterStyle::MaskCharacterStyle(QChar mask, QObject* owner)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    , mask_(mask)
{
    setParent(owner);
}

int MaskCharacterStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return mask_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace corvane
