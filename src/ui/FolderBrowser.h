#pragma once

#include <QString>

class QWidget;

namespace corvane {

// The desktop's folder chooser, modal over owner, opening at startFolder
// when that folder exists. Returns the chosen folder's path, or empty text
// when the person cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder = QString());

} // namespace corvane
