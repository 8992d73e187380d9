#include "database/RecordCollection.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace corvane {

namespace {

// Slots are kept at least twice the entries, so probes stay short.
std::size_t slotCountFor(std::size_t entries)
{
    std::size_t slots = 16;
    while (slots < entries * 2)
        slots *= 2;
    return slots;
}

std::size_t hashOf(std::string_view key)
{
    return std::hash<std::string_view> {}(key);
}

} // namespace

void RecordCollection::reserve(std::size_t entries)
{
    entries_.reserve(entries);
    removed_.reserve(entries);
    if (slotCountFor(entries) > slots_.size()) {
        slots_.assign(slotCountFor(entries), Empty);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            slots_[slotOf(entries_[i].PrimaryKey)] = static_cast<std::uint32_t>(i + 1);
    }
}

void RecordCollection::grow()
{
    const std::size_t wanted = entries_.size() + 1;
    if (wanted >= UINT32_MAX)
        throw std::length_error("RecordCollection: too many entries");
    if (slots_.size() < slotCountFor(wanted))
        reserve(wanted * 2);
}

std::size_t RecordCollection::slotOf(std::string_view key) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashOf(key) & mask;
    while (slots_[slot] != Empty && entries_[slots_[slot] - 1].PrimaryKey != key)
        slot = (slot + 1) & mask;
    return slot;
}

bool RecordCollection::add(SyncData record)
{
    grow();
    const std::size_t slot = slotOf(record.PrimaryKey);
    if (slots_[slot] != Empty && !removed_[slots_[slot] - 1])
        return false;
    // A removed entry with this key keeps its slot until now: the slot then
    // names the new entry, so every key has exactly one slot.
    entries_.push_back(std::move(record));
    removed_.push_back(false);
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    ++live_;
    return true;
}

const SyncData* RecordCollection::find(std::string_view key) const
{
    if (slots_.empty())
        return nullptr;
    const std::uint32_t entry = slots_[slotOf(key)];
    if (entry == Empty || removed_[entry - 1])
        return nullptr;
    return &entries_[entry - 1];
}

bool RecordCollection::remove(std::string_view key)
{
    if (slots_.empty())
        return false;
    const std::uint32_t entry = slots_[slotOf(key)];
    if (entry == Empty || removed_[entry - 1])
        return false;
    removed_[entry - 1] = true;
    --live_;
    return true;
}

void RecordCollection::clear()
{
    // Gives the memory back: a million entries are worth returning between
    // analyses. Assigning {} would not: it picks the vectors' assignment from
    // an empty initializer list, which keeps their capacity.
    entries_ = std::vector<SyncData>();
    removed_ = std::vector<bool>();
    slots_ = std::vector<std::uint32_t>();
    live_ = 0;
}

std::size_t RecordCollection::memoryUsed() const
{
    return entries_.capacity() * sizeof(SyncData) + removed_.capacity() / 8 + slots_.capacity() * sizeof(std::uint32_t);
}

} // namespace corvane
