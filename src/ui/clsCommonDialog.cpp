#include "ui/clsCommonDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace corvane {

namespace {

// "Description|pattern|Description|pattern" as Qt's name filters, each
// "Description (pattern)" unless the description already names its pattern.
QStringList nameFilters(const QString& filter)
{
    const QStringList items = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString& description = items.at(i);
        const QString patterns = QString(items.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))
                ? description
                : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

QString titleOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void clsCommonDialog::ShowOpen()
{
    show(Kind::Open);
}

void clsCommonDialog::ShowSave()
{
    show(Kind::Save);
}

void clsCommonDialog::show(Kind kind)
{
    APIReturn = 0;
    const QString suffix = DefaultExt.startsWith(QLatin1Char('.')) ? DefaultExt.mid(1) : DefaultExt;

    QFileDialog dialog(Owner, DialogTitle, InitDir);
    dialog.setAcceptMode(kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(kind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (Flags & OverwritePrompt) == 0);
    dialog.setDefaultSuffix(suffix);
    const QStringList filters = nameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(FilterIndex > 0 ? FilterIndex - 1 : 0, filters.first()));
    }
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        FileName.clear();
        return;
    }
    QString chosen = dialog.selectedFiles().constFirst();
    // The dialog adds the default extension itself; a name that still has
    // none (typed into a dialog of the desktop's own) gets it here.
    if (!suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + suffix;
    FileName = chosen;
    FileTitle = titleOf(chosen);
    APIReturn = 1;
}

} // namespace corvane
