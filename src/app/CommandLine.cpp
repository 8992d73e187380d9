#include "app/CommandLine.h"

namespace corvane {

CommandLine parseCommandLine(const QStringList& words)
{
    CommandLine parsed;
    for (const QString& word : words) {
        // An empty argument ("") names nothing.
        if (word.isEmpty())
            continue;
        if (word.compare(QLatin1String("AUTORUN"), Qt::CaseInsensitive) == 0)
            parsed.autoRunAsked = true;
        else if (parsed.syncFile.isEmpty() && word.endsWith(QLatin1String(".sync"), Qt::CaseInsensitive))
            parsed.syncFile = word.chopped(4) + QLatin1String("sync");
        else
            parsed.strayWords.append(word);
    }
    return parsed;
}

} // namespace corvane
