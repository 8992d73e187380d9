#pragma once

#include "database/SyncData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

// A keyed collection of scanned records (PrimaryRecords, SecondaryRecords).
//
// Entries keep the order in which they were added. Removing an entry only
// marks it, so a walk in order (forEach) may remove the entry it is visiting,
// or any other, without disturbing itself. The index is an open-addressing
// table of entry numbers, hashed on the entry's own key: no second copy of
// a key is held and nothing points into an entry's string, so the entries
// may move when the vector grows.
class RecordCollection {
public:
    // Room for this many entries in all, so a scan that knows its record
    // count never reallocates.
    void reserve(std::size_t entries);

    // False, and nothing changes, when an entry with this key is present.
    bool add(SyncData record);
    // nullptr when absent (or removed).
    const SyncData* find(std::string_view key) const;
    // False when absent.
    bool remove(std::string_view key);
    // Entries present.
    std::size_t count() const { return live_; }
    void clear();

    // Visits the present entries in the order they were added. visit may
    // remove entries; an entry removed before the walk reaches it is skipped.
    template <typename Visit> void forEach(Visit&& visit) const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!removed_[i])
                visit(entries_[i]);
    }

    // Bytes held by the collection's own buffers (strings whose text lives
    // outside their inline buffer are not counted).
    std::size_t memoryUsed() const;

private:
    static constexpr std::uint32_t Empty = 0;

    // Slot holding key's entry, or the empty slot where it would go.
    std::size_t slotOf(std::string_view key) const;
    void grow();

    std::vector<SyncData> entries_;
    std::vector<bool> removed_;
    std::vector<std::uint32_t> slots_; // entry number + 1; Empty when free
    std::size_t live_ = 0;
};

} // namespace corvane
