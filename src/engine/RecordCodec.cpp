#include "engine/RecordCodec.h"

#include <cstdint>
#include <optional>

namespace corvane::engine {

namespace {

// Reads an unsigned LEB128 varint of at most 32 bits at pos; advances pos.
std::optional<std::uint32_t> readVarint(std::string_view data, std::size_t& pos)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 35 && pos < data.size(); shift += 7) {
        const auto byte = static_cast<std::uint8_t>(data[pos++]);
        if (shift == 28 && (byte & 0xF0u) != 0)
            return std::nullopt; // more than 32 bits
        result |= static_cast<std::uint32_t>(byte & 0x7Fu) << shift;
        if ((byte & 0x80u) == 0)
            return result;
    }
    return std::nullopt; // truncated or too long
}

void appendVarint(std::string& out, std::uint32_t value)
{
    while (value >= 0x80u) {
        out.push_back(static_cast<char>((value & 0x7Fu) | 0x80u));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// One field as it lies in the encoded record.
struct FieldSpan {
    std::uint32_t number = 0;
    std::size_t begin = 0; // offset of the field's header
    std::size_t valueBegin = 0; // offset of its first value byte
    std::size_t end = 0; // offset just past its value
};

// Walks the record field by field; each step checks the header before use.
class FieldWalker {
public:
    explicit FieldWalker(std::string_view data)
        : data_(data)
    {
    }

    bool atEnd() const { return pos_ >= data_.size(); }
    bool failed() const { return failed_; }

    // The next field, or nullopt at the end or on malformed data (failed()).
    std::optional<FieldSpan> next()
    {
        if (atEnd() || failed_)
            return std::nullopt;
        FieldSpan span;
        span.begin = pos_;
        const auto number = readVarint(data_, pos_);
        const auto length = number ? readVarint(data_, pos_) : std::nullopt;
        if (!number || !length || *number < static_cast<std::uint32_t>(RecordCodec::MinField)
            || *number > static_cast<std::uint32_t>(RecordCodec::MaxField) || *number <= previous_
            || *length > data_.size() - pos_) {
            failed_ = true;
            return std::nullopt;
        }
        span.number = *number;
        span.valueBegin = pos_;
        span.end = pos_ + *length;
        pos_ = span.end;
        previous_ = *number;
        return span;
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
    std::uint32_t previous_ = 0;
    bool failed_ = false;
};

} // namespace

EngineResult RecordCodec::fetch(std::string_view data, std::int16_t number, std::string& value)
{
    value.clear();
    FieldWalker walker(data);
    while (auto span = walker.next()) {
        if (span->number == static_cast<std::uint32_t>(number)) {
            value.assign(data.substr(span->valueBegin, span->end - span->valueBegin));
            return Vmx::Ok;
        }
        if (span->number > static_cast<std::uint32_t>(number))
            return Vmx::Ok; // fields are ascending: this one is absent
    }
    return walker.failed() ? Vmx::Corrupt : Vmx::Ok;
}

EngineResult RecordCodec::store(RecordData& data, std::int16_t number, std::string_view value)
{
    if (!isValidFieldNumber(number) || value.size() > UINT32_MAX || !isWellFormed(data))
        return Vmx::BadArgument;
    const auto wanted = static_cast<std::uint32_t>(number);
    // Find where the field lies, or where it would go, and splice it in.
    std::size_t replaceBegin = data.size();
    std::size_t replaceEnd = data.size();
    FieldWalker walker(data);
    while (auto span = walker.next()) {
        if (span->number >= wanted) {
            replaceBegin = span->begin;
            replaceEnd = span->number == wanted ? span->end : span->begin;
            break;
        }
    }
    std::string field;
    if (!value.empty()) {
        appendVarint(field, wanted);
        appendVarint(field, static_cast<std::uint32_t>(value.size()));
        field.append(value);
    }
    data.replace(replaceBegin, replaceEnd - replaceBegin, field);
    return Vmx::Ok;
}

std::optional<std::vector<RecordCodec::Field>> RecordCodec::decode(std::string_view data)
{
    std::vector<Field> fields;
    FieldWalker walker(data);
    while (auto span = walker.next())
        fields.push_back(Field {
            static_cast<std::int16_t>(span->number), data.substr(span->valueBegin, span->end - span->valueBegin) });
    if (walker.failed())
        return std::nullopt;
    return fields;
}

RecordData RecordCodec::encode(const std::vector<Field>& fields)
{
    RecordData data;
    for (const Field& field : fields) {
        if (field.value.empty())
            continue;
        appendVarint(data, static_cast<std::uint32_t>(field.number));
        appendVarint(data, static_cast<std::uint32_t>(field.value.size()));
        data.append(field.value);
    }
    return data;
}

bool RecordCodec::isWellFormed(std::string_view data)
{
    FieldWalker walker(data);
    while (walker.next()) { }
    return !walker.failed();
}

} // namespace corvane::engine
