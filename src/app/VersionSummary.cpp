/*
 * Turns a stored record version into its one-line summary: each field is read out of the encoded
 * data with the record codec and formatted in the user's locale.
 */
#include "app/VersionSummary.h"

#include "database/TimeStamps.h"
#include "engine/RecordCodec.h"
#include "sync/RecordSummary.h"

namespace corvane {

QString versionSummary(int dataSet, const std::optional<std::string>& data)
{
    if (!data)
        return QStringLiteral("(none)");
    const auto field = [&data](std::int16_t number) {
        std::string value;
        engine::RecordCodec::fetch(*data, number, value);
        return value;
    };
    return recordSummary(dataSet, field, userLocale());
}

} // namespace corvane
