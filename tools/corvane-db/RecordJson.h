#pragma once

#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// The JSON form of records and dictionary entries that corvane-db reads and
// writes:
//   {"records":[{"key":"1001","fields":{"1":"2024-05-02","6":"45414.5"}}],
//    "dictionary":{"ID":"A17"}}
// Field names are field numbers of the file's layout; every text is UTF-8.
struct ImportContent {
    std::vector<std::pair<std::string, RecordData>> records;
    std::vector<std::pair<std::string, std::string>> dictionary;
};

// The records and entries of a JSON document, checked whole against layout
// before anything is written; nullopt with the reason in error otherwise.
std::optional<ImportContent> parseImportDocument(const QByteArray& json, const RecordLayout& layout, QString& error);

// {"key": ..., "fields": {...}} with every non-empty field of a record read
// from handle; nullopt with the reason when a text is not UTF-8 or a field
// cannot be read.
std::optional<QJsonObject> recordToJson(
    RecordEngine& engine, EngineHandle handle, const std::string& key, const RecordData& data, QString& error);

// {"name": "value", ...}; nullopt when a name or value is not UTF-8 text.
std::optional<QJsonObject> dictionaryToJson(const std::vector<std::pair<std::string, std::string>>& entries);

// bytes as text when they are valid UTF-8.
std::optional<QString> utf8Text(const std::string& bytes);

} // namespace corvane
