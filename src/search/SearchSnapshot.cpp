/*
 * Reads values back out of a finished snapshot. Callers name rows by rank or by place; placeOf()
 * and rank_ translate between the two, and in a copy held by key they are the same number. Keys
 * and names both go through valueAt(), which picks the scanning text or the whole bytes, and
 * become QString only at the end. The name order may still be pending, so waitForNameOrder() must
 * return true before nameOrder() is read.
 */
#include "search/SearchSnapshot.h"

#include <algorithm>
#include <bit>

namespace search {

bool CatalogueSnapshot::waitForNameOrder() const {
    uint8_t state;
    // The acquire load pairs with the release store in sortByName(), so a caller that sees
    // kNamesReady also sees the finished order. The loop checks the state again after each wake.
    while ((state = names_.load(std::memory_order_acquire)) == kNamesPending)
        names_.wait(kNamesPending, std::memory_order_acquire);
    return state == kNamesReady;
}

CatalogueSnapshot::SortValue CatalogueSnapshot::valueAt(uint32_t place, int field) const {
    const uint8_t c = classes_[place];
    const auto cls = static_cast<ValueClass>((c >> (2 * field)) & 3);
    // With class byte 0x25 the key is plain text, while the name is text with bit 5 set: at place
    // 7 its whole value is looked up under slot 15.
    if (c & (0x10 << field)) {
        const uint64_t slot = uint64_t{place} * 2 + static_cast<uint64_t>(field);
        const WholeEntry* e =
            std::lower_bound(whole_, whole_ + wholeCount_, slot,
                             [](const WholeEntry& w, uint64_t wanted) { return w.slot < wanted; });
        if (e != whole_ + wholeCount_ && e->slot == slot)
            return {cls, wholeBytes_ + e->offset, static_cast<std::size_t>(e->length)};
    }
    const std::size_t* starts = field == 0 ? keyStart_ : nameStart_;
    const unsigned char* text = field == 0 ? keyText_ : nameText_;
    // The 1 taken off is the separator: starts of 10 and 15 give a value of 4 bytes.
    return {cls, text + starts[place], starts[place + 1] - starts[place] - 1};
}

CatalogueSnapshot::SortValue CatalogueSnapshot::sortKey(uint32_t row) const {
    return valueAt(placeOf(row), 0);
}

CatalogueSnapshot::SortValue CatalogueSnapshot::sortName(uint32_t row) const {
    return valueAt(placeOf(row), 1);
}

int64_t CatalogueSnapshot::rowOfId(qint64 id) const {
    if (byKey_) {
        // byId_ lists ranks by ascending ID, so the search compares the IDs they lead to, not the
        // ranks themselves.
        const uint32_t* at =
            std::lower_bound(byId_, byId_ + rows_, id,
                             [this](uint32_t row, qint64 wanted) { return ids_[row] < wanted; });
        return at != byId_ + rows_ && ids_[*at] == id ? int64_t{*at} : -1;
    }
    const qint64* at = std::lower_bound(ids_, ids_ + rows_, id);
    return at != ids_ + rows_ && *at == id ? int64_t{rank_[at - ids_]} : -1;
}

void CatalogueSnapshot::toRanks(std::vector<uint32_t>& places) const {
    if (byKey_) return;
    const std::size_t n = places.size();
    for (uint32_t& p : places) p = rank_[p];
    // Very few are sorted; more are marked in a bit per row (a few hundred KiB at most) and read
    // off it in order.
    if (n * 512 < rows_) {
        std::sort(places.begin(), places.end());
        return;
    }
    std::vector<uint64_t> bits((std::size_t{rows_} + 63) / 64, 0);
    // Rank 70 sets bit 6 of word 1 and is read back as 64 + 6. Places must be distinct: a repeated
    // one sets a single bit and would leave stale entries at the end.
    for (const uint32_t r : places) bits[r >> 6] |= uint64_t{1} << (r & 63);
    std::size_t j = 0;
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (uint64_t b = bits[w]; b; b &= b - 1)
            places[j++] =
                static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(b)));
}

namespace {

QString utf8Text(const CatalogueSnapshot::SortValue& v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(v.bytes),
                             static_cast<qsizetype>(v.length));
}

}  // namespace

QString CatalogueSnapshot::name(uint32_t row) const { return utf8Text(sortName(row)); }

QString CatalogueSnapshot::key(uint32_t row) const { return utf8Text(sortKey(row)); }

QString CatalogueSnapshot::nameAt(uint32_t place) const { return utf8Text(valueAt(place, 1)); }

QString CatalogueSnapshot::link(uint32_t row) const {
    const uint32_t i = placeOf(row);
    const auto* rest = reinterpret_cast<const char*>(links_ + linkStart_[i]);
    // Links carry no separator, so nothing is taken off the difference.
    const auto restLength = static_cast<qsizetype>(linkStart_[i + 1] - linkStart_[i]);
    const uint32_t stem = classes_[i] >> kStemShift;
    if (stem == 0) return QString::fromUtf8(rest, restLength);
    // Joined as bytes, then read: a stem ends at an ASCII character, but the bytes are the
    // link's as SQLite gave them, whatever they are.
    const std::string_view s = stems_[stem - 1];
    QByteArray whole;
    whole.reserve(static_cast<qsizetype>(s.size()) + restLength);
    whole.append(s.data(), static_cast<qsizetype>(s.size())).append(rest, restLength);
    return QString::fromUtf8(whole);
}

}  // namespace search
