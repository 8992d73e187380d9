/*
 * Converts between the JSON form of records and dictionary entries and the engine's record data.
 * parseImportDocument checks the root members, then the records array, then the dictionary object.
 * It stops at the first problem with a message naming where it was found, such as "record 3 (key
 * 1001)", and returns nothing partial. recordToJson and dictionaryToJson go the other way and
 * refuse any text that is not valid UTF-8. The field names they write are plain decimal numbers,
 * the spelling fieldNumberOf accepts.
 */
#include "RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace corvane {

namespace {

// Highest field number recordToJson asks the engine for.
constexpr std::int16_t LastFieldNumber = 999;

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool onlyMembers(const QJsonObject& object, const QStringList& allowed, const QString& where, QString& error)
{
    // Stops at the first member not in allowed, and the message lists every allowed name.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key())) {
            error = where + QStringLiteral(": unknown member ") + quoted(it.key()) + QStringLiteral(" (expected ")
                + allowed.join(QStringLiteral(", ")) + QLatin1Char(')');
            return false;
        }
    }
    return true;
}

// The field number a JSON member name stands for, when it is one of layout.
std::optional<std::int16_t> fieldNumberOf(const QString& name, const RecordLayout& layout)
{
    // Only ASCII digits pass: QChar::isDigit also accepts digits of other scripts, which the code
    // point check rejects. An empty name passes the loop but fails toInt.
    for (const QChar c : name)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    // A leading zero is refused, so each field has one spelling: "6" gives 6 when the layout has
    // field 6, while "06", "0" and "6a" give nullopt.
    if (!isNumber || name.startsWith(QLatin1Char('0')) || !layout.field(static_cast<std::int16_t>(number)))
        return std::nullopt;
    return static_cast<std::int16_t>(number);
}

QString layoutFieldList(const RecordLayout& layout)
{
    QStringList numbers;
    for (const auto& field : layout.fields)
        numbers << QString::number(field.number);
    return numbers.join(QStringLiteral(", "));
}

std::optional<RecordData> parseFields(
    const QJsonValue& value, const RecordLayout& layout, const QString& where, QString& error)
{
    RecordData data;
    // A record with no "fields" member is stored with no fields.
    if (value.isUndefined())
        return data; // a record without fields
    if (!value.isObject()) {
        error = where + QStringLiteral(": \"fields\" must be an object");
        return std::nullopt;
    }
    const auto fields = value.toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const auto number = fieldNumberOf(it.key(), layout);
        if (!number) {
            error = where + QStringLiteral(": field ") + quoted(it.key()) + QStringLiteral(" is not a field of ")
                + QString::fromUtf8(layout.setName.data(), static_cast<qsizetype>(layout.setName.size()))
                + QStringLiteral(" (fields ") + layoutFieldList(layout) + QLatin1Char(')');
            return std::nullopt;
        }
        if (!it.value().isString()) {
            error = where + QStringLiteral(": field ") + it.key() + QStringLiteral(" must be a text");
            return std::nullopt;
        }
        // Each JSON member becomes one field, stored as the UTF-8 bytes of its text.
        RecordEngine::VmxStoreField(data, *number, it.value().toString().toStdString());
    }
    return data;
}

bool parseRecords(const QJsonValue& value, const RecordLayout& layout, ImportContent& content, QString& error)
{
    // A missing "records" member means no records, not an error.
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        error = QStringLiteral("\"records\" must be an array");
        return false;
    }
    const auto records = value.toArray();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Positions in messages count from 1. Once the key is checked it is added to where, so
        // later field errors name both the position and the key.
        QString where = QStringLiteral("record ") + QString::number(i + 1);
        if (!records[i].isObject()) {
            error = where + QStringLiteral(": must be an object");
            return false;
        }
        const auto record = records[i].toObject();
        if (!onlyMembers(record, { QStringLiteral("key"), QStringLiteral("fields") }, where, error))
            return false;
        const auto key = record.value(QStringLiteral("key"));
        // The key must be a non-empty string, so a JSON number is refused even if it looks like a
        // key.
        if (!key.isString() || key.toString().isEmpty()) {
            error = where + QStringLiteral(": \"key\" must be a non-empty text");
            return false;
        }
        where += QStringLiteral(" (key ") + key.toString() + QLatin1Char(')');
        auto data = parseFields(record.value(QStringLiteral("fields")), layout, where, error);
        if (!data)
            return false;
        // Records are appended in array order, and a repeated key is kept twice, as given.
        content.records.emplace_back(key.toString().toStdString(), std::move(*data));
    }
    return true;
}

bool parseDictionary(const QJsonValue& value, ImportContent& content, QString& error)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        error = QStringLiteral("\"dictionary\" must be an object");
        return false;
    }
    const auto entries = value.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An empty entry name is refused, and every value must be a string.
        if (it.key().isEmpty()) {
            error = QStringLiteral("dictionary: an entry name must not be empty");
            return false;
        }
        if (!it.value().isString()) {
            error = QStringLiteral("dictionary: entry ") + quoted(it.key()) + QStringLiteral(" must be a text");
            return false;
        }
        content.dictionary.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
    }
    return true;
}

} // namespace

std::optional<ImportContent> parseImportDocument(const QByteArray& json, const RecordLayout& layout, QString& error)
{
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(json, &parseError);
    // Syntax errors report Qt's message with the byte offset.
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not valid JSON: ") + parseError.errorString() + QStringLiteral(" at offset ")
            + QString::number(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("the JSON document must be an object");
        return std::nullopt;
    }
    const auto root = document.object();
    ImportContent content;
    // The three checks run in this order, and the first failure discards content and returns
    // nullopt.
    if (!onlyMembers(
            root, { QStringLiteral("records"), QStringLiteral("dictionary") }, QStringLiteral("document"), error)
        || !parseRecords(root.value(QStringLiteral("records")), layout, content, error)
        || !parseDictionary(root.value(QStringLiteral("dictionary")), content, error))
        return std::nullopt;
    return content;
}

std::optional<QString> utf8Text(const std::string& bytes)
{
    // Stateless decoding treats the bytes as one complete text. Any invalid sequence sets hasError
    // and gives nullopt, while empty bytes give an empty text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QJsonObject> dictionaryToJson(const std::vector<std::pair<std::string, std::string>>& entries)
{
    QJsonObject dictionary;
    // One bad name or value rejects the whole dictionary; a repeated name keeps its last value,
    // since insert replaces.
    for (const auto& [name, value] : entries) {
        const auto nameText = utf8Text(name);
        const auto valueText = utf8Text(value);
        if (!nameText || !valueText)
            return std::nullopt;
        dictionary.insert(*nameText, *valueText);
    }
    return dictionary;
}

std::optional<QJsonObject> recordToJson(
    RecordEngine& engine, EngineHandle handle, const std::string& key, const RecordData& data, QString& error)
{
    const auto keyText = utf8Text(key);
    if (!keyText) {
        error = QStringLiteral("a record key is not UTF-8 text");
        return std::nullopt;
    }
    QJsonObject fields;
    std::string value;
    // The encoding is the engine's own: ask for every possible field number.
    for (std::int16_t number = 1; number <= LastFieldNumber; ++number) {
        // Numbers are asked for whether or not the layout has them, and any non-Ok result ends the
        // record.
        const auto result = engine.VmxFetchField(handle, {}, data, number, "$", value);
        if (result != Vmx::Ok) {
            error = QStringLiteral("record ") + *keyText + QStringLiteral(": its fields cannot be read");
            return std::nullopt;
        }
        // An empty answer counts as no field and is left out, so an empty field and an absent one
        // export alike.
        if (value.empty())
            continue;
        const auto text = utf8Text(value);
        if (!text) {
            error = QStringLiteral("record ") + *keyText + QStringLiteral(": field ") + QString::number(number)
                + QStringLiteral(" is not UTF-8 text");
            return std::nullopt;
        }
        // Names are written as plain decimal numbers, the spelling fieldNumberOf accepts when the
        // file is imported again.
        fields.insert(QString::number(number), *text);
    }
    return QJsonObject { { QStringLiteral("key"), *keyText }, { QStringLiteral("fields"), fields } };
}

} // namespace corvane
