// The search of a user dictionary inside a word lookup (AddSearchSlot,
// add_requests.h): DicLookupWord and the spelling aid hand it a slot of
// kinds 4, 5, 8, 9, 10 or 11. The engine's status and mode words say what
// the lookup is:
//   - candidate scoring (suggestion): every entry that begins with the
//     word's first code (every entry under NLP_FN_SUGGEST_EX) goes to the
//     candidate scorer, hidden companions excepted;
//   - stem lookups: the entries from the first code up to the word go to
//     the stem collector, hidden companions excepted;
//   - exact lookups (verification and the like): the entries equal to the
//     word under the primary weights (its exact spelling in kinds 5 and 9)
//     are matched under the case rules; a hit keeps its stored flags and
//     written form for hyphenation. When none is, a Greek dictionary's walk
//     is made again with the word's last sigmas read as final (dict/lookup.h);
//   - spelling-aid lookups: the entries that begin the rest of the word
//     become parts of the analysis.
#include <cstring>
#include <vector>

#include "addenda/add_btree.h"
#include "addenda/add_entry.h"
#include "addenda/add_requests.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "dict/spelling_aid.h"

namespace nlp {

namespace {

constexpr uint16_t kEngineReadFailed = 1030;
constexpr uint16_t kEngineStoreFailed = 1032;

enum class Walk { kScoring, kStem, kExact, kAid };

Walk WalkOf(const WordEngine& e) {
    if ((e.statusWord & kStCandidates) != 0) return Walk::kScoring;
    if ((e.modeWord & kModeStem) != 0) return Walk::kStem;
    if ((e.statusWord & kStQuiet) != 0 && (e.modeWord & kModeAid) != 0) return Walk::kAid;
    return Walk::kExact;
}

uint16_t EngineStatus(uint16_t code) { return code == ADD_RC_READ ? kEngineReadFailed : kEngineStoreFailed; }

// The entry under the cursor as the engine's result word; false for a key
// longer than any word.
bool TakeEntry(WordEngine& e, const uint8_t* key) {
    if (key[0] == 0 || key[0] > kDecodedEntrySize) return false;
    std::memcpy(e.entry, key + 1, key[0]);
    e.entry[key[0]] = 0;
    e.entryLength = key[0];
    e.entryNumber = 0;
    e.endingCounter = 0;
    e.baseLength = 0;
    return true;
}

void KeepUserHit(WordEngine& e, const std::vector<uint8_t>& data) {
    e.userHit = true;
    e.userHasData = !data.empty();
    e.userFlags = AddRecordFlags(data.data(), data.size());
    e.userFormLength = 0;
    AddEntryFields fields;
    if (AddParseEntryData(&fields, data.data(), data.size()) && fields.form.length > 0 &&
        fields.form.length <= sizeof e.userForm) {
        std::memcpy(e.userForm, fields.form.bytes, fields.form.length);
        e.userFormLength = fields.form.length;
    }
}

// Walks the entries from `key` (`keyLength` codes of it, under `mode`) as
// `walk` asks.
void WalkEntries(EngineRequest& request, DictSlot& slot, Walk walk, const uint8_t* key, size_t keyLength, int mode) {
    WordEngine& e = *request.engine;
    AddendaFileList* list = request.session->userFiles;
    const uint32_t id = slot.openFileId;
    const bool every = (e.optionBits & kOptionSuggestEx) != 0;
    uint8_t entryKey[kAddMaxKey + 1];
    uint16_t code = AddGetWordByHandle(list, id, key, keyLength, mode, nullptr);
    if (walk == Walk::kScoring && every && (code == ADD_RC_OK || code == ADD_RC_MISSING)) {
        code = AddNextEntryByHandle(list, id, 1, entryKey, nullptr, nullptr);
        if (code == ADD_RC_END) return;
    }
    if (code == ADD_RC_MISSING) return;  // 256: nothing there
    if (code != ADD_RC_OK) {
        request.status = EngineStatus(code);
        return;
    }

    std::vector<uint8_t> data;
    for (;;) {
        code = AddFetchEntryByHandle(list, id, entryKey, nullptr, &data);
        if (code != ADD_RC_OK) {
            request.status = EngineStatus(code);
            return;
        }
        const bool hidden = (AddRecordFlags(data.data(), data.size()) & kAddFlagHidden) != 0;
        if (TakeEntry(e, entryKey)) {
            switch (walk) {
                case Walk::kScoring:
                    if (!hidden && e.sink.score != nullptr) e.sink.score(request, e.sink.context);
                    break;
                case Walk::kStem:
                    if (!hidden && e.sink.addStem != nullptr) e.sink.addStem(request, e.sink.context);
                    break;
                case Walk::kExact:
                    WrdMatchEntry(request);
                    if ((e.statusWord & kStFound) != 0) {
                        KeepUserHit(e, data);
                        return;
                    }
                    break;
                case Walk::kAid:
                    e.statusWord &= ~kStFound;
                    WrdMatchResult(request);
                    if ((e.statusWord & kStFound) != 0) {
                        WrdAddAidCandidate(request);
                        e.statusWord &= ~kStFound;
                        e.caseMatch = false;
                        e.exactMatch = false;
                        e.variantMatch = false;
                    }
                    break;
            }
        }

        code = AddNextEntryByHandle(list, id, 1, entryKey, nullptr, nullptr);
        if (code == ADD_RC_END) return;
        if (code != ADD_RC_OK) {
            request.status = EngineStatus(code);
            return;
        }
        int order = 0;
        if (walk == Walk::kScoring) {
            if (every) continue;
            code = AddCompareByHandle(list, id, 0, entryKey + 1, entryKey[0] > 0 ? 1 : 0, key, 1, &order);
            if (code == ADD_RC_OK && order != 1) return;
        } else {
            const size_t against = walk == Walk::kAid && entryKey[0] < e.length ? entryKey[0] : e.length;
            code = AddCompareByHandle(list, id, 0, entryKey + 1, entryKey[0], key, against, &order);
            if (code == ADD_RC_OK && order == 2) return;
        }
        if (code != ADD_RC_OK) {
            request.status = EngineStatus(code);
            return;
        }
    }
}

}  // namespace

void AddSearchSlot(EngineRequest& request, DictSlot& slot) {
    WordEngine& e = *request.engine;
    e.userHit = false;
    e.userHasData = false;
    e.userFlags = 0;
    e.userFormLength = 0;
    if (slot.descriptor != nullptr) e.descriptor = slot.descriptor;
    const Walk walk = WalkOf(e);
    const bool every = (e.optionBits & kOptionSuggestEx) != 0;

    // Where the walk starts.
    const uint8_t* key = e.word;
    size_t keyLength = e.length;
    int mode = (slot.kind == kKindStw || slot.kind == kKindStb) ? kAddSearchExact : kAddSearchPrimary;
    if (walk != Walk::kExact) {
        keyLength = every ? 0 : 1;
        mode = every ? kAddSearchExact : kAddSearchPrefix;
    }
    if (e.length == 0) return;
    WalkEntries(request, slot, walk, key, keyLength, mode);
    // The entries under the Greek reading of the word's last sigmas, when
    // those as typed found none.
    if (walk != Walk::kExact || mode != kAddSearchPrimary || WrdSlotLanguageIndex(slot) != lang::kGreek ||
        (e.statusWord & kStFound) != 0 || request.status == kEngineReadFailed || request.status == kEngineStoreFailed ||
        e.length > kWordBufferSize) {
        return;
    }
    uint8_t read[kWordBufferSize];
    bool changed = false;
    for (uint32_t i = 0; i < e.length; ++i) {
        read[i] = DicIsGreekFinalSigma(e.word, e.length, i) ? kCodeGreekFinalSigma : e.word[i];
        changed = changed || read[i] != e.word[i];
    }
    if (changed) WalkEntries(request, slot, walk, read, e.length, mode);
}

}  // namespace nlp
