#pragma once

#include <QChar>
#include <QProxyStyle>

namespace corvane {

// Makes a line edit in password mode show every character as one chosen
// character ("@" in the password prompt, "*" for a masked FTP address)
// instead of the desktop style's bullet.
class MaskCharacterStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit MaskCharacterStyle(QChar mask, QObject* owner);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;

private:
    QChar mask_;
};

} // namespace corvane
