#pragma once

#include <QFile>
#include <QString>

namespace corvane {

// How far a file written by the secondary steps must go before the step
// returns.
enum class FileDurability {
    // Flushed to disk, and renamed into place in a folder that is flushed
    // too: a step that returned survives a power cut.
    Durable,
    // Renamed into place but not flushed: for copies in the run's private
    // temporary folder, which nothing reads after a crash.
    Scratch,
};

// A file written beside its final name and renamed over it by commit(),
// like QSaveFile (whose interface it follows), but never flushed to disk:
// see FileDurability::Scratch. An unfinished file is removed.
class ScratchFile {
public:
    explicit ScratchFile(const QString& name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Opens the file beside the final name for writing (mode must be
    // QIODevice::WriteOnly).
    bool open(QIODevice::OpenMode mode);
    qint64 write(const char* data, qint64 size);
    bool flush() { return file_.flush(); }
    // Closes the file and renames it over the final name.
    bool commit();
    void cancelWriting();
    // The final name.
    QString fileName() const { return name_; }
    QString errorString() const;
    QFileDevice::FileError error() const { return file_.error(); }

private:
    QString name_;
    QFile file_;
    QString error_;
};

// Flushes the folder holding path, so that a rename into it survives a power
// cut. False when the folder cannot be opened or flushed.
bool flushFolderOf(const QString& path);

} // namespace corvane
