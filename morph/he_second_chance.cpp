// The Hebrew speller's second chance (he_second_chance.h): binds the
// root-and-pattern data of the speller's index and root area (he_roots.h)
// and runs the analysis, recording each reading under command 3 as a kind 1
// record of the current result area.
#include "morph/he_second_chance.h"

#include <cstring>

#include "morph/he_index.h"
#include "morph/he_roots.h"

namespace nlp {

namespace {

// Copies `length` letters into a text field (63 at most), the last one in
// its final form when `final`.
void PutText(uint8_t* field, const uint8_t* text, size_t length, bool final = true) {
    length = length < kHeTextSize - 1 ? length : kHeTextSize - 1;
    std::memcpy(field, text, length);
    field[length] = 0;
    if (final && length > 0) field[length - 1] = HeFinalForm(field[length - 1]);
}

// The sink of the readings: the next record of the current result area
// (the last one again when the area is full).
void RecordReading(void* target, const HeRootReading& reading) {
    HeContext& c = *static_cast<HeContext*>(target);
    if (c.result == nullptr) return;
    HeResultArea& area = *c.result;
    HeRecord& r = area.count < kHeMaxRecords ? area.records[area.count++] : area.records[kHeMaxRecords - 1];
    r = HeRecord{};
    r.kind = kHeKindRoot;
    PutText(r.word, reading.word, reading.wordLength);
    PutText(r.prefix, reading.first, reading.firstLength, false);
    PutText(r.lemma, reading.lemma, reading.lemmaLength);
    PutText(r.written, reading.written, reading.writtenLength);
    std::memcpy(r.features, reading.features, kHeFeatureCount);
    r.marker = reading.marker;
    std::memcpy(r.root, reading.root, sizeof r.root);
    r.rootByte = 0;
    r.value = reading.value;
}

}  // namespace

void HeBindContextRoots(const HeContext& c, HeRootData* data) {
    const uint64_t start = uint64_t{c.sectionOffset} + kHeHeaderSize + c.a;
    const uint8_t* area = c.image != nullptr && start <= c.imageSize ? c.image + start : nullptr;
    const uint64_t available = area != nullptr ? c.imageSize - start : 0;
    HeBindRootData(c.index, c.indexSize, c.sections, area, c.b,
                   static_cast<uint32_t>(available < c.b ? available : c.b), data);
}

uint16_t HeSecondChance(HeContext& context, const HeCommand& command, uint8_t* word, size_t length) {
    HeRootSink sink{RecordReading, &context, 0};
    if (const HeLookupIndex* index = context.lookupIndex; index != nullptr) {
        // Without a root record to find, every split of the analysis ends
        // before its matching: it finds nothing.
        if (!index->rootsReachable) return kHeNotFound;
        return HeRunSecondChance(index->roots, command, word, length, sink);
    }
    HeRootData data;
    HeBindContextRoots(context, &data);
    return HeRunSecondChance(data, command, word, length, sink);
}

}  // namespace nlp
