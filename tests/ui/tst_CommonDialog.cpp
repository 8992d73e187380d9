#include "UiTestSupport.h"

#include "ui/clsCommonDialog.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

using corvane::clsCommonDialog;
using corvane::uitest::ModalAnswerer;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Corvane]\n");
}

// Answers a file dialog by choosing name (relative to the dialog's folder).
ModalAnswerer::Answer choose(const QString& name, QStringList* filtersSeen = nullptr, QString* titleSeen = nullptr)
{
    return [=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY(dialog != nullptr);
        if (filtersSeen != nullptr)
            *filtersSeen = dialog->nameFilters();
        if (titleSeen != nullptr)
            *titleSeen = dialog->windowTitle();
        // Typed into the name box and confirmed with Enter, as a person would.
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox != nullptr);
        nameBox->setText(name);
        QTest::keyClick(nameBox, Qt::Key_Return);
    };
}

ModalAnswerer::Answer cancel()
{
    return [](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY(dialog != nullptr);
        dialog->reject();
    };
}

} // namespace

class CommonDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<corvane::uitest::IsolatedFolder> folder_;

    clsCommonDialog dialogLikeTheMenus(const QString& fileName, std::int32_t flags) const
    {
        clsCommonDialog dialog;
        dialog.Filter = QStringLiteral("Sync Settings (*.sync)|*.sync");
        dialog.InitDir = folder_->root();
        dialog.DialogTitle = QStringLiteral("Save As...");
        dialog.DefaultExt = QStringLiteral(".sync");
        dialog.FileName = fileName;
        dialog.CancelError = true;
        dialog.Flags = flags;
        return dialog;
    }

private slots:
    void init() { folder_ = std::make_unique<corvane::uitest::IsolatedFolder>(); }
    void cleanup() { folder_.reset(); }

    void openReturnsThePathAndTitleOfTheChosenFile()
    {
        touch(folder_->path(QStringLiteral("weekly.sync")));
        clsCommonDialog dialog = dialogLikeTheMenus(QString(), clsCommonDialog::HideReadOnly);
        dialog.DialogTitle = QStringLiteral("Open As...");
        QStringList filters;
        QString title;
        ModalAnswerer answerer;
        answerer.expect(choose(QStringLiteral("weekly.sync"), &filters, &title));
        dialog.ShowOpen();
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);
        QCOMPARE(dialog.FileName, folder_->path(QStringLiteral("weekly.sync")));
        QCOMPARE(dialog.FileTitle, QStringLiteral("weekly.sync"));
        QCOMPARE(dialog.APIReturn, 1);
        QCOMPARE(filters, QStringList { QStringLiteral("Sync Settings (*.sync)") });
        QCOMPARE(title, QStringLiteral("Open As..."));
    }

    void cancelLeavesTheFileNameEmpty_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save offered untitled.sync") << true;
    }

    void cancelLeavesTheFileNameEmpty()
    {
        QFETCH(bool, save);
        clsCommonDialog dialog = dialogLikeTheMenus(QStringLiteral("untitled.sync"), clsCommonDialog::HideReadOnly);
        ModalAnswerer answerer;
        answerer.expect(cancel());
        save ? dialog.ShowSave() : dialog.ShowOpen();
        QVERIFY(answerer.allAnswered());
        QVERIFY(dialog.FileName.isEmpty());
        QCOMPARE(dialog.APIReturn, 0);
    }

    void aNameTypedWithoutExtensionGetsSync()
    {
        clsCommonDialog dialog = dialogLikeTheMenus(
            QStringLiteral("untitled.sync"), clsCommonDialog::HideReadOnly | clsCommonDialog::OverwritePrompt);
        ModalAnswerer answerer;
        answerer.expect(choose(QStringLiteral("daily")));
        dialog.ShowSave();
        QCOMPARE(dialog.FileName, folder_->path(QStringLiteral("daily.sync")));
        QCOMPARE(dialog.FileTitle, QStringLiteral("daily.sync"));
    }

    void replacingAnExistingFileAsksFirstWhenTheFlagSaysSo_data()
    {
        QTest::addColumn<std::int32_t>("flags");
        QTest::addColumn<bool>("asked");
        QTest::newRow("overwrite prompt") << (clsCommonDialog::HideReadOnly | clsCommonDialog::OverwritePrompt) << true;
        QTest::newRow("no prompt") << std::int32_t(clsCommonDialog::HideReadOnly) << false;
    }

    void replacingAnExistingFileAsksFirstWhenTheFlagSaysSo()
    {
        QFETCH(std::int32_t, flags);
        QFETCH(bool, asked);
        touch(folder_->path(QStringLiteral("weekly.sync")));
        clsCommonDialog dialog = dialogLikeTheMenus(QStringLiteral("untitled.sync"), flags);
        ModalAnswerer answerer;
        answerer.expect(choose(QStringLiteral("weekly.sync")));
        if (asked)
            answerer.expectMessage(QMessageBox::Yes);
        dialog.ShowSave();
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);
        QCOMPARE(dialog.FileName, folder_->path(QStringLiteral("weekly.sync")));
    }
};

QTEST_MAIN(CommonDialogTest)
#include "tst_CommonDialog.moc"
