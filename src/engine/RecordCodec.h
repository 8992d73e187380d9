#pragma once

#include "engine/EngineTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::engine {

// The encoding of a record's numbered text fields.
//
// A record is the sequence of its non-empty fields in ascending field-number
// order, each written as: field number (unsigned LEB128 varint), length in
// bytes (varint), the field's bytes. An empty text is a record without
// fields. The form is canonical: the same fields always encode to the same
// bytes, whatever order they were set in, so two copies of a record compare
// equal byte for byte. Fetching one field walks the headers and skips the
// bytes of the fields before it, without copying them.
class RecordCodec {
public:
    static constexpr std::int16_t MinField = 1;
    static constexpr std::int16_t MaxField = 999;

    static bool isValidFieldNumber(std::int16_t number) { return number >= MinField && number <= MaxField; }

    // One field of a decoded record; value points into the record's data.
    struct Field {
        std::int16_t number = 0;
        std::string_view value;
    };

    // Every field of a well-formed record in ascending order; nullopt when
    // data is not one.
    static std::optional<std::vector<Field>> decode(std::string_view data);
    // The record holding fields (ascending numbers, each in range); empty
    // values are left out, as store() leaves them.
    static RecordData encode(const std::vector<Field>& fields);

    // Vmx::Ok with the field's text (empty when the record lacks it),
    // Vmx::Corrupt when data is not a well-formed record.
    static EngineResult fetch(std::string_view data, std::int16_t number, std::string& value);
    // Sets (or, with an empty value, removes) one field. Vmx::BadArgument for
    // a field number out of range or data that is not a well-formed record;
    // data is unchanged then.
    static EngineResult store(RecordData& data, std::int16_t number, std::string_view value);
    // True when data is a well-formed record: every header complete, lengths
    // inside the data, field numbers in range and strictly ascending.
    static bool isWellFormed(std::string_view data);
};

} // namespace corvane::engine
