#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace corvane {

// The open and save file dialogs behind a set of properties: fill in an
// object, show a dialog, read the results back from the same object. A
// cancelled (or failed) dialog leaves FileName empty; nothing is thrown, so
// callers test FileName for emptiness. Callers make a fresh object for each
// command.
class clsCommonDialog {
public:
    // The file-dialog flag bits the callers pass.
    static constexpr std::int32_t OverwritePrompt = 0x2; // ask before replacing an existing file
    static constexpr std::int32_t HideReadOnly = 0x4; // no read-only box (this platform never shows one)

    // Description and pattern pairs, each item separated by "|":
    // "Sync Settings (*.sync)|*.sync".
    QString Filter;
    // Which pair is offered first, counting from 1; 0 means the first.
    std::int16_t FilterIndex = 0;
    QString InitDir;
    QString DialogTitle;
    // Added to a name typed without an extension (".sync" or "sync").
    QString DefaultExt;
    // In: the name offered first. Out: the full path chosen, empty after a cancel.
    QString FileName;
    // Out: the part of FileName after its last separator.
    QString FileTitle;
    // Kept for callers that set it; paths are not limited on this platform.
    std::int32_t MaxFileSize = 0;
    std::int32_t Flags = 0;
    // Set by every caller; no error ever leaves ShowOpen or ShowSave.
    bool CancelError = false;
    // The dialog's owner window.
    QWidget* Owner = nullptr;
    // Out: 1 when a file was chosen, 0 after a cancel.
    std::int32_t APIReturn = 0;

    void ShowOpen();
    void ShowSave();

private:
    enum class Kind { Open, Save };
    void show(Kind kind);
};

} // namespace corvane
