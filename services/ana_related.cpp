// The worker of NLP_FN_RELATED (5) and the related-entries walk (the
// section layout, the walk's decisions and the records are described in
// ana_related.h). The word is analysed into its base forms (by the
// dictionary's language engine or the base-form analysis, raw), each base
// form's entry is located in section 3, and the item groups of its class
// are walked: references are followed into the word list, annotations and
// comments collected, and per related group the records are written. User
// dictionaries give the lists stored with their words; the Chinese engine
// its related words.
#include "services/ana_related.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_format.h"
#include "dict/ana_internal.h"
#include "dict/ana_services.h"
#include "dict/lookup.h"
#include "services/lookup_services.h"
#include "text/codepage.h"

namespace nlp {

namespace {

constexpr ErrorSite kBaseFormsFull{6522, "qomzsy0a"};
constexpr uint8_t kWordKindInput = 15;
constexpr uint8_t kWordKindBase = 14;
// Plays two parts. As a class of a word group it matches whatever class an item group has (see
// AnaClassMatches), and as the payload of a class record it says that no class is known.
constexpr uint8_t kNoClass = 255;
constexpr uint8_t kRestrictionOn = 1;
constexpr uint8_t kListSeparator = 155;
// Internal answer of EntryWalk::Walk for an entry that was read whole but has no item group of the
// word's classes. WriteGroups turns it into "shows nothing", so callers of the service do not see
// it.
constexpr uint16_t kNoMatchingGroup = 65534;
constexpr uint32_t kMaxWordGroups = 10;
constexpr uint32_t kMaxGroupClasses = 20;
constexpr uint32_t kMaxListedWords = 20;
// Once this many words are remembered, further words are still written, but they are no longer
// kept for the comparison in Follow that drops repeats.
constexpr uint32_t kMaxWritten = 100;
constexpr uint32_t kMaxTexts = 25;
constexpr uint32_t kMaxItems = 4096;           // items of one entry the walk reads at most
constexpr uint32_t kAnalysisBuffer = 5000;
constexpr uint32_t kUserBaseBuffer = 2048;
constexpr uint16_t kLangIdChineseSimplified = 4029;
constexpr uint16_t kLangIdChineseTraditional = 4030;
constexpr uint16_t kLangIdKorean = 11438;
constexpr uint16_t kLangIdJapaneseKeys = 10564;
constexpr uint16_t kEnglishIds[] = {6011, 5991, 5997};
constexpr uint32_t kMaxChineseWords = 64;
// The field codes of annotations (25 first): B F, E M, I E M, I F, N I, P N + 3 digits.
constexpr uint8_t kFieldCodes[][3] = {{130, 134, 0}, {133, 141, 0}, {137, 133, 141}, {137, 134, 0}, {142, 137, 0}};
// Must be followed by three digits. Together with the marker code in front, such a text has at
// least 6 codes, which is the length IsFieldCode tests before it looks at the digits.
constexpr uint8_t kFieldNumbered[2] = {144, 142};

// Case modes of the related words.
enum CaseMode : uint8_t { kAsStored = 0, kInitialCapital = 1, kCapitals = 2, kNibbleKey = 4 };

// A word of the word list of a related group, or of the words written.
struct ListedWord {
    uint8_t text[kAnaWordSize] = {};
    uint16_t length = 0;
};

// One word group: the input word or a base form, with the classes and
// values of its analyses.
struct WordGroup {
    uint8_t kind = 0;
    uint8_t text[kAnaWordSize] = {};
    uint16_t length = 0;
    uint8_t classes[kMaxGroupClasses] = {};
    uint32_t classCount = 0;
    // 0 means that the search found no entry. WriteGroups passes such a group over, so entry
    // numbers in use start at 1.
    uint32_t entry = 0;
    uint16_t sense = 0;
};

// The session's work area of the service (allocated on first use, cleared
// at every request).
struct RelatedWork {
    // Words already written for this request, across related groups and word groups. Follow
    // compares new words with them, so a word reached from two base forms is listed once.
    ListedWord written[kMaxWritten];
    uint32_t writtenCount = 0;
    WordGroup groups[kMaxWordGroups];
    uint32_t groupCount = 0;
    // Holds the raw analysis of the current dictionary. AnalyseRaw fills it through an AnaOutput,
    // and CollectGroups must parse it before the next dictionary overwrites it.
    uint8_t analysis[kAnalysisBuffer] = {};
};

bool IsEnglish(uint16_t id) {
    for (uint16_t e : kEnglishIds) {
        if (e == id) return true;
    }
    return false;
}

// Compares through the fold table, so two spellings that differ in case count as the same word.
// Differing lengths settle it without a look at the codes.
bool SameFolded(const uint8_t* a, uint32_t na, const uint8_t* b, uint32_t nb) {
    if (na != nb) return false;
    for (uint32_t i = 0; i < na; ++i) {
        if (kCaseFold[a[i]] != kCaseFold[b[i]]) return false;
    }
    return true;
}

// Writes related-entry records at the output cursor; a record that does
// not fit is not written (76).
class RecordWriter {
public:
    RecordWriter(EngineRequest& engine, AnaOutput& out) : engine_(engine), out_(out) {}

    // A record is a kind byte, a 16-bit little-endian length and the payload. A class record with
    // its one byte takes 4 bytes, so with 3 bytes of room it answers full and leaves cursor, room
    // and count untouched. The size is tested before the first byte goes out, which is why a half
    // record cannot appear.
    uint16_t Record(uint8_t kind, const uint8_t* payload, uint32_t length) {
        if (length > UINT16_MAX || out_.room < 3 + length) return NLP_RC_FULL;
        *out_.cursor++ = kind;
        put16le(out_.cursor, static_cast<uint16_t>(length));
        out_.cursor += 2;
        // Empty passes a null payload, so the copy is made only for a length above 0.
        if (length > 0) std::memcpy(out_.cursor, payload, length);
        out_.cursor += length;
        out_.room -= 3 + length;
        ++count_;
        return NLP_RC_OK;
    }
    uint16_t Empty(uint8_t kind) { return Record(kind, nullptr, 0); }

    // The bytes of a text in a case mode; false when they do not fit.
    bool Text(const uint8_t* codes, uint32_t n, uint8_t mode, bool first, std::vector<uint8_t>& bytes) {
        uint8_t buffer[2 * kAnaWordSize + 8];
        int written = 0;
        // In this mode the codes are a nibble key and not word codes. They have to be turned back
        // first, and no capital is applied to them.
        if (mode == kNibbleKey) {
            uint8_t raw[kAnaWordSize];
            const uint32_t m = WrdFromNibbleKey(codes, n, raw);
            written = AnaWordBytes(engine_, raw, m, kCaseLower, false, false, buffer, sizeof buffer);
        } else {
            uint32_t pattern = kCaseLower;
            // A pattern with the initial-capital bit but without the lower bit stands for all
            // capitals. UserRelated and AnalyseRaw read the typed word's pattern by the same
            // convention.
            if (mode == kCapitals) pattern = kCaseInitialCapital;
            else if (mode == kInitialCapital && first && n > 0 && CapitalWritten(codes[0])) {
                pattern = kCaseLower | kCaseInitialCapital;
            }
            written = AnaWordBytes(engine_, codes, n, pattern, false, false, buffer, sizeof buffer);
        }
        if (written < 0) return false;
        // The bytes are appended, so a caller can build one payload from several calls: a kind
        // byte and then a text, or words with blanks between them. A failed conversion returns
        // before this and leaves the payload as it was.
        bytes.insert(bytes.end(), buffer, buffer + written);
        return true;
    }

    uint32_t count() const { return count_; }
    // Sets the record count only. Whoever takes records back must also restore the cursor and the
    // room of the output, as Flush and WriteGroups do.
    void Reset(uint32_t count) { count_ = count; }
    AnaOutput& out() { return out_; }

private:
    // Whether the session's code page writes the capital of `code`. A letter
    // whose capital it cannot write keeps its own form: Hebrew letters share
    // their codes with Greek ones, whose capitals a Hebrew code page lacks.
    bool CapitalWritten(uint8_t code) {
        const uint8_t capital = kCaseInverse[code];
        // A code without a separate capital needs no test, because its form does not change.
        if (capital == code) return true;
        uint8_t bytes[4] = {};
        // The capital is converted on its own and the bytes are inspected. Nothing but zero bytes,
        // or a failed conversion with a negative count, means that the code page cannot write it,
        // and Text then keeps the letter as stored.
        const int n = AnaWordBytes(engine_, &capital, 1, kCaseLower, false, false, bytes, sizeof bytes);
        for (int i = 0; i < n; ++i) {
            if (bytes[i] != 0) return true;
        }
        return false;
    }

    EngineRequest& engine_;
    AnaOutput& out_;
    uint32_t count_ = 0;
};

// The walk of one entry of section 3.
class EntryWalk {
public:
    EntryWalk(NlpSession& session, EngineRequest& engine, DictSlot& slot, RelatedWork& work, RecordWriter& writer,
              const WordGroup& group, uint8_t caseMode, bool restrictionOn)
        : engine_(engine), slot_(slot), work_(work), writer_(writer), group_(group),
          caseMode_(caseMode), restriction_(restrictionOn) {}

    // Walks the entry at the window's position. `show` false reads it past.
    // Answers NLP_RC_OK, kNoMatchingGroup, NLP_RC_FULL, or NLP_RC_NO_ENTRY
    // (a damaged stream).
    uint16_t Walk(PageWindow& w, bool show) {
        // Entries are found only by reading the ones before them, so the walk has to consume
        // exactly the nibbles of the entry even when nothing is shown. It ends at the group count,
        // at a group marked as the last, or at damage, and leaves the window at the start of the
        // next entry.
        const uint32_t groups = AnaReadStreamNumber(w);
        bool matched = false;
        for (uint32_t g = 0; g < groups && !w.damaged; ++g) {
            const uint8_t head = AnaNextNibble(w);
            uint8_t cls = head & 7;
            // Classes 0 to 6 fit into the three low bits of the head. The value 7 adds the next
            // nibble: 7 followed by 3 gives class 10, which AnaClassMatches accepts for a word of
            // class 1.
            if (cls == 7) cls = static_cast<uint8_t>(cls + AnaNextNibble(w));
            const bool match = show && Matches(cls);
            matched = matched || match;
            groupClass_ = cls;
            BeginRelated();
            // A group of another class is still read item by item, only without collecting.
            // Skipping the call would leave the window in the middle of the group.
            const uint16_t status = Items(w, match);
            if (status != NLP_RC_OK) return status;
            if ((head & rel::kLastGroup) != 0) break;
        }
        if (w.damaged) return NLP_RC_NO_ENTRY;
        return !show || matched ? NLP_RC_OK : kNoMatchingGroup;
    }

    bool wrote() const { return wrote_; }

private:
    // One matching class is enough. A word group without classes matches nothing, so its entry is
    // read but shows no related words.
    bool Matches(uint8_t cls) const {
        for (uint32_t i = 0; i < group_.classCount; ++i) {
            if (AnaClassMatches(cls, group_.classes[i])) return true;
        }
        return false;
    }

    // Clears what belongs to one related group. The words remembered in the work area and wrote_
    // stay, since they cover more than one group.
    void BeginRelated() {
        words_.clear();
        annotations_.clear();
        comments_.clear();
        restricted_ = false;
    }

    // The items of one item group up to the one that ends it.
    uint16_t Items(PageWindow& w, bool show) {
        // Each item starts with a type nibble: the three low bits choose the form and one bit is a
        // flag. A type must consume its exact number of nibbles, or the items after it would be
        // misread.
        for (uint32_t n = 0; n < kMaxItems && !w.damaged; ++n) {
            uint8_t t = AnaNextNibble(w);
            // The escape nibble itself carries no type. The real type and flag are in the nibble
            // after it.
            if (t == rel::kTypeEscape) t = AnaNextNibble(w);
            const bool flag = (t & rel::kItemFlag) != 0;
            switch (t & 7) {
                // These items are read past and nothing is kept. Types 0 to 3 have one number
                // after the four nibbles, and two more with the flag. Type 4 takes this from an
                // extra nibble f: 12 has both bits 8 and 4, so all three numbers follow, 8 gives
                // just the first one, and 0 gives none.
                case 0: case 1: case 2: case 3: case 4: {
                    uint8_t f = (t & 7) == 4 ? AnaNextNibble(w) : 0;
                    if (flag) AnaNextNibble(w);
                    for (int k = 0; k < 4; ++k) AnaNextNibble(w);
                    const bool first = (t & 7) != 4 || (f & 8) != 0;
                    const bool more = (t & 7) != 4 ? flag : (f & 4) != 0;
                    if (first) AnaReadStreamNumber(w);
                    if (more) {
                        AnaReadStreamNumber(w);
                        AnaReadStreamNumber(w);
                    }
                    break;
                }
                case 5: {
                    // Two bytes on a byte boundary, also read past. A number follows when the
                    // second byte is 128 or more.
                    AnaReadAlignedByte(w);
                    if (AnaReadAlignedByte(w) >= 128) AnaReadStreamNumber(w);
                    break;
                }
                case 6:
                    Text(w, show);
                    break;
                default: {
                    const uint8_t k = AnaNextNibble(w);
                    if (k == rel::kSubTextA || k == rel::kSubTextB) {
                        Text(w, show);
                    } else if (k == rel::kSubCloseGroup) {
                        // Ends one related group inside the item group. Its records are written
                        // now and the collections cleared, so that the next related group starts
                        // empty under the same class.
                        if (show) {
                            const uint16_t status = Flush();
                            if (status != NLP_RC_OK) return status;
                        }
                        BeginRelated();
                    } else if (k == rel::kSubEndGroups) {
                        // Ends the whole item group. What was collected since the last close is
                        // written here, as no close item needs to come before this one.
                        return show ? Flush() : NLP_RC_OK;
                    } else {
                        // Any other sub nibble is a reference: a fixed number of nibbles, highest
                        // first, then the number of an ending and a class. All of it is read
                        // before the test of show, so the window moves on equally in both cases.
                        uint32_t bits = 0;
                        for (uint32_t i = 0; i < rel::kReferenceNibbles; ++i) bits = bits << 4 | AnaNextNibble(w);
                        const uint32_t ending = AnaReadStreamNumber(w);
                        const uint32_t cls = AnaReadStreamNumber(w);
                        if (show && !w.damaged) Follow(bits, flag, ending, cls);
                    }
                    break;
                }
            }
        }
        // Reached by damage or after kMaxItems items without an end item. The caller must not read
        // on in this window, since its position no longer marks the start of a group.
        return NLP_RC_NO_ENTRY;
    }

    void Text(PageWindow& w, bool show) {
        const uint32_t n = AnaReadStreamNumber(w);
        std::vector<uint8_t> text;
        for (uint32_t i = 0; i < n && !w.damaged && i <= kMaxItems; ++i) {
            const uint8_t c = AnaDecodeStreamChars(w);
            // Codes beyond kAnaWordSize are decoded and dropped. The decoding is still needed,
            // because the next item begins after the last code of the text.
            if (text.size() < kAnaWordSize) text.push_back(c);
        }
        if (!show || text.empty()) return;
        // The first code decides what the text is. A known field code only marks the related group
        // as restricted and is not shown, and an unknown one is ignored.
        if (text[0] == rel::kCodeField) {
            if (IsFieldCode(text)) restricted_ = true;
        } else if (text[0] == rel::kCodeAnnotationA || text[0] == rel::kCodeAnnotationB ||
                   text[0] == rel::kCodeAnnotationC) {
            // The two leading codes are cut off, so a text of two codes or fewer leaves nothing to
            // show. Comments, in contrast, are stored whole, their first code included.
            if (text.size() > 2 && annotations_.size() < kMaxTexts) annotations_.emplace_back(text.begin() + 2, text.end());
        } else if (comments_.size() < kMaxTexts) {
            comments_.push_back(text);
        }
    }

    static bool IsFieldCode(const std::vector<uint8_t>& text) {
        for (const auto& code : kFieldCodes) {
            // A zero third byte marks a code of two bytes. The comparison starts behind the marker
            // code and looks at the beginning only, so further codes may follow.
            const size_t n = code[2] != 0 ? 3 : 2;
            if (text.size() >= 1 + n && std::memcmp(text.data() + 1, code, n) == 0) return true;
        }
        return text.size() >= 6 && text[1] == kFieldNumbered[0] && text[2] == kFieldNumbered[1] && WrdIsDigit(text[3]) &&
               WrdIsDigit(text[4]) && WrdIsDigit(text[5]);
    }

    // Resolves a reference, decodes the referenced word and lists it.
    void Follow(uint32_t bits, bool secondary, uint32_t endingRecord, uint32_t cls) {
        // Class 0 leaves the reference open to all classes. Otherwise it must match a class of the
        // word, in addition to the class of the item group that was tested before.
        if (cls != 0 && !Matches(static_cast<uint8_t>(cls))) return;
        DictDescriptor* d = slot_.descriptor;
        if (d == nullptr || d->header == nullptr) return;
        if (secondary) d = d->secondary;
        if (d == nullptr) return;
        // The split into block and index is taken from the header of the slot's own descriptor,
        // even when the word itself lies in the secondary one. Only the index is then masked
        // further.
        AnaEntryReference ref = AnaSplitReference(bits, get16be(slot_.descriptor->header + hdr::kRelated66));
        if (secondary) ref.index &= rel::kSecondaryIndexMask;
        uint8_t word[kDecodedEntrySize + 2];
        uint32_t length = 0;
        if (!DecodeEntry(*d, ref, word, &length)) return;
        if (endingRecord != 0) ApplyEnding(*d, endingRecord, word, &length);
        // The test comes after the ending is applied, because only the finished form can be
        // compared with the looked-up word. An entry does not list that word as related to itself.
        if (length == 0 || SameFolded(word, length, group_.text, group_.length)) return;
        // Repeats are dropped twice: here against the related group being collected, and below
        // against the words already written for the request. Flush adds to the latter only once a
        // group is out.
        for (const ListedWord& l : words_) {
            if (SameFolded(l.text, l.length, word, length)) return;
        }
        for (uint32_t i = 0; i < work_.writtenCount; ++i) {
            if (SameFolded(work_.written[i].text, work_.written[i].length, word, length)) return;
        }
        if (words_.size() >= kMaxListedWords) return;
        ListedWord l{};
        std::memcpy(l.text, word, length);
        l.length = static_cast<uint16_t>(length);
        words_.push_back(l);
    }

    struct Count {
        uint16_t index = 0;
        uint16_t seen = 0;
        bool found = false;
    };
    // Counts the decoded entries from 0 and answers false at the wanted one. With index 2, two
    // entries are passed and the third ends the decoding, so that the engine's entry buffer still
    // holds it when DecodeEntry copies it.
    static bool CountEntry(EngineRequest& request, void* context) {
        auto* c = static_cast<Count*>(context);
        if (c->seen++ == c->index) {
            c->found = true;
            return false;
        }
        (void)request;
        return true;
    }

    // The word of entry `index` of word-list block `block` of `d`.
    bool DecodeEntry(DictDescriptor& d, const AnaEntryReference& ref, uint8_t* word, uint32_t* length) {
        WordEngine& e = *engine_.engine;
        // The block functions work on the engine's current descriptor, which is exchanged for the
        // call and put back on success and failure alike. Returning early in between would leave
        // later searches on the wrong word list.
        DictDescriptor* saved = e.descriptor;
        e.descriptor = &d;
        WordListView view;
        bool ok = DicCurrentView(engine_, &view) && DicFetchBlock(engine_, ref.block, e.blockB);
        if (ok) {
            // Decoding overwrites the engine's entry, so a caller that still needs the hit of an
            // earlier search must have copied it. CollectGroups does so before the walk begins.
            e.cursorBytes = e.blockB;
            e.cursorNext = kFirstEntryNibble;
            // The cursor counts nibbles, two to a byte, and the last byte of the block is left
            // out: a block of 2048 bytes gives 4094.
            e.cursorEnd = 2u * (view.blockSize - 1u);
            e.entryNumber = get24be(e.blockB);
            Count c{ref.index, 0, false};
            DicDecodeBlock(engine_, view, CountEntry, &c);
            ok = c.found && e.entryLength <= kDecodedEntrySize;
            if (ok) {
                std::memcpy(word, e.entry, e.entryLength);
                *length = e.entryLength;
            }
        }
        e.descriptor = saved;
        return ok;
    }

    // The ending record `number` of the header's ending table applied to
    // the end of the word.
    static void ApplyEnding(const DictDescriptor& d, uint32_t number, uint8_t* word, uint32_t* length) {
        // The table holds 2-byte offsets, numbered from 1, so number 3 is read at table + 4. Each
        // offset leads to a length byte, an operation byte and the codes to append. A slot or
        // record that reaches past the descriptor's extent leaves the word unchanged.
        const uint16_t table = get16be(d.header + hdr::kEndingTable);
        const size_t at = size_t{table} + 2 * (size_t{number} - 1);
        if (table == 0 || at + 2 > d.extent) return;
        const uint16_t record = get16be(d.header + at);
        if (size_t{record} + 2 > d.extent || size_t{record} + 2 + d.header[record] > d.extent) return;
        const uint8_t n = d.header[record];
        const uint8_t op = d.header[record + 1];
        uint32_t len = *length;
        // Operation 0x10 doubles the last code before the ending, so "big" with "er" becomes
        // "bigger".
        if (op == 0x10) {
            if (len == 0 || len >= kDecodedEntrySize) return;
            word[len] = word[len - 1];
            ++len;
        } else if (op == 0x20) {
            // Operation 0x20 removes the code before the last: "abcd" becomes "abd", and the
            // ending is appended to that.
            if (len < 2) return;
            word[len - 2] = word[len - 1];
            --len;
        } else {
            // Any other operation is the number of codes to cut from the end. With 1 and the
            // ending "ies", "city" of length 4 is cut to 3 and becomes "cities" of length 6.
            if (op > len) return;
            len -= op;
        }
        if (len + n > kDecodedEntrySize) return;
        std::memcpy(word + len, d.header + record + 2, n);
        *length = len + n;
    }

    // Writes the records of the related group collected so far.
    uint16_t Flush() {
        // A field code hides the words only when the restriction is on for this request.
        // Annotations and comments of the group are written in either case.
        const bool showWords = !(restricted_ && restriction_) && !words_.empty();
        // A related group with nothing to show leaves no records at all, not even an empty pair of
        // begin and end.
        if (!showWords && annotations_.empty() && comments_.empty()) return NLP_RC_OK;
        AnaOutput& out = writer_.out();
        uint8_t* start = out.cursor;
        const uint32_t room = out.room;
        const uint32_t count = writer_.count();
        // Takes the whole related group back when one of its records does not fit, so the output
        // does not end in a group that was begun and not closed.
        auto back = [&]() {
            out.cursor = start;
            out.room = room;
            writer_.Reset(count);
            return NLP_RC_FULL;
        };
        if (writer_.Empty(kRelGroupBegins) != NLP_RC_OK) return back();
        if (showWords) {
            std::vector<uint8_t> list;
            for (size_t i = 0; i < words_.size(); ++i) {
                if (i > 0) {
                    // The words of a group share one record and are parted by this code. It is
                    // converted as stored, because it is a plain word code even when the words
                    // around it are nibble keys.
                    const uint8_t blank = kCodeInvalid;
                    if (!writer_.Text(&blank, 1, kAsStored, false, list)) return back();
                }
                // Only the first word counts as first, so with kInitialCapital the list starts
                // with a capital and the other words stay as stored.
                if (!writer_.Text(words_[i].text, words_[i].length, caseMode_, i == 0, list)) return back();
            }
            if (writer_.Record(kRelWords, list.data(), static_cast<uint32_t>(list.size())) != NLP_RC_OK) return back();
        }
        // Annotations come before comments, each text in a record of its own. Both use the same
        // record kind, and the first payload byte tells them apart.
        for (const auto& [kind, texts] : {std::pair{kRelAnnotation, &annotations_}, std::pair{kRelComment, &comments_}}) {
            for (const std::vector<uint8_t>& text : *texts) {
                std::vector<uint8_t> payload{kind};
                if (!writer_.Text(text.data(), static_cast<uint32_t>(text.size()), kInitialCapital, true, payload)) {
                    return back();
                }
                if (writer_.Record(kRelText, payload.data(), static_cast<uint32_t>(payload.size())) != NLP_RC_OK) {
                    return back();
                }
            }
        }
        if (writer_.Empty(kRelGroupEnds) != NLP_RC_OK) return back();
        // Only words that were really written are remembered. Words hidden by the restriction are
        // left out, so that another related group may still show them.
        if (showWords) {
            for (const ListedWord& l : words_) {
                if (work_.writtenCount < kMaxWritten) work_.written[work_.writtenCount++] = l;
            }
        }
        wrote_ = true;
        return NLP_RC_OK;
    }

    EngineRequest& engine_;
    DictSlot& slot_;
    RelatedWork& work_;
    RecordWriter& writer_;
    const WordGroup& group_;
    uint8_t caseMode_ = 0;
    bool restriction_ = false;
    uint8_t groupClass_ = 0;
    std::vector<ListedWord> words_;
    std::vector<std::vector<uint8_t>> annotations_;
    std::vector<std::vector<uint8_t>> comments_;
    bool restricted_ = false;
    bool wrote_ = false;
};

// The related-entries section of a slot and its page index.
struct Section {
    AnaImage image;
    const uint8_t* first = nullptr;
    uint16_t firstBlock = 0;
    uint16_t indexBlocks = 0;
    // Data pages follow the index blocks directly, so page p is block firstBlock + indexBlocks +
    // p.
    uint32_t pages = 0;
    bool restricting = false;

    bool Open(const DictDescriptor& d) {
        if (!AnaImageOf(d, &image) || d.extent < hdr::kSection3 + 4) return false;
        firstBlock = get16be(d.header + hdr::kSection3);
        indexBlocks = get16be(d.header + hdr::kSection3 + 2);
        const size_t offset = size_t{firstBlock} * image.blockSize;
        if (indexBlocks == 0 || offset + rel::kSecondIndex > d.extent || image.blockSize < rel::kSecondIndex) return false;
        first = d.header + offset;
        const uint32_t p1 = get16be(first + rel::kFirstPages);
        const uint32_t p2 = get16be(first + rel::kSecondPages);
        // The second index part begins at a fixed offset, so a larger first count would make the
        // first part run into it.
        if (p1 > rel::kFirstIndexMax) return false;
        pages = p1 + p2;
        restricting = AnaAnyNonZero(first + rel::kRestriction, 4) != 0;
        return true;
    }
    // The first entry of data page p; false when the index leaves its blocks.
    bool FirstEntry(uint32_t p, uint32_t* entry) const {
        // Both index parts hold 3 bytes per page. With 100 pages in the first part, page 102 is
        // read at kSecondIndex + 6. The offset must lie within the index blocks and within the
        // image.
        const uint32_t p1 = get16be(first + rel::kFirstPages);
        const size_t at = p < p1 ? rel::kFirstIndex + 3 * size_t{p} : rel::kSecondIndex + 3 * size_t{p - p1};
        if (at + 3 > size_t{indexBlocks} * image.blockSize || first + at + 3 > image.header + image.extent) return false;
        *entry = get24be(first + at);
        return true;
    }
};

// Positions the window at the start of entry `entry`'s stream. False when
// the section holds no such entry.
bool Locate(const Section& s, uint32_t entry, PageWindow& w, uint32_t* current) {
    // Relies on first entries that rise with the page number and takes the last page that starts
    // at or before the wanted entry. With first entries 1, 40, 0, 90 and entry 60, this is page 1
    // and *current becomes 40. The caller then has to walk past entries 40 to 59.
    uint32_t chosen = UINT32_MAX;
    uint32_t chosenEntry = 0;
    for (uint32_t p = 0; p < s.pages; ++p) {
        uint32_t e = 0;
        if (!s.FirstEntry(p, &e)) return false;
        if (e == 0) continue;  // no entry starts there: an earlier page holds it
        if (e > entry) break;
        chosen = p;
        chosenEntry = e;
    }
    if (chosen == UINT32_MAX) return false;
    w = PageWindow{};
    w.continuation = AnaContinue::kStream;
    // The last block the stream may continue into. With first block 10, 2 index blocks and 5 pages
    // this is block 16, the last data page.
    w.lastBlock = uint32_t{s.firstBlock} + s.indexBlocks + s.pages - 1;
    if (AnaFetchPage(s.image, uint32_t{s.firstBlock} + s.indexBlocks + chosen, kRuleSetModeAnalysis, w) != NLP_RC_OK) {
        return false;
    }
    w.continuation = AnaContinue::kStream;
    w.lastBlock = uint32_t{s.firstBlock} + s.indexBlocks + s.pages - 1;
    // The page head counts in nibbles where the first entry starts: the upper bits are the byte
    // offset, the lowest bit the half of the byte. 13 means byte 6, second nibble. An offset below
    // 2 would point into the head itself and is refused.
    const uint16_t head = get16be(w.next);
    if (head == rel::kNoEntryStarts || (head >> 1) < 2 || (head >> 1) >= s.image.blockSize) return false;
    w.next += head >> 1;
    w.left = static_cast<uint16_t>(w.left - (head >> 1));
    w.phase = head & 1;
    *current = chosenEntry;
    return true;
}

uint8_t ClassOfGroup(const WordGroup& g) { return g.classCount > 0 ? g.classes[0] : kNoClass; }

// Word groups from a raw analysis result: the input word, then each
// distinct base form with the classes of its analyses.
struct Collect {
    // The input stays separate from the groups because base forms equal to it get no group. It
    // points at the text of group 0.
    RelatedWork* work = nullptr;
    const uint8_t* input = nullptr;
    uint32_t inputLength = 0;
};
bool CollectRecord(const AnaParsedRecord& record, void* context) {
    auto& c = *static_cast<Collect*>(context);
    RelatedWork& w = *c.work;
    auto addClass = [](WordGroup& g, uint8_t cls) {
        for (uint32_t i = 0; i < g.classCount; ++i) {
            if (g.classes[i] == cls) return;
        }
        if (g.classCount < kMaxGroupClasses) g.classes[g.classCount++] = cls;
    };
    // The input word takes the class of each analysis, whatever base forms that analysis names.
    // Group 0 must therefore exist before the analysis is read.
    addClass(w.groups[0], record.cls);
    for (uint32_t f = 0; f < record.formCount; ++f) {
        const uint8_t* base = record.forms[f] + 1;
        // A form is stored with its length in front. The length is cut to kAnaWordSize so that the
        // copy fits the group's text.
        const uint32_t n = record.forms[f][0] < kAnaWordSize ? record.forms[f][0] : kAnaWordSize;
        if (SameFolded(base, n, c.input, c.inputLength)) continue;  // no second group for the word itself
        bool known = false;
        for (uint32_t i = 1; i < w.groupCount && !known; ++i) {
            if (SameFolded(w.groups[i].text, w.groups[i].length, base, n)) {
                addClass(w.groups[i], record.cls);
                known = true;
            }
        }
        // A known base form has just received the new class. Once the table is full, further new
        // forms are dropped, while those already in it can still gain classes.
        if (known || w.groupCount >= kMaxWordGroups) continue;
        WordGroup& g = w.groups[w.groupCount++];
        g = WordGroup{};
        g.kind = kWordKindBase;
        std::memcpy(g.text, base, n);
        g.length = static_cast<uint16_t>(n);
        addClass(g, record.cls);
    }
    return true;
}

// The related lists a user dictionary stores with the word: the word as
// the dictionary spells it (as typed when the dictionary lacks it), the
// list stored with it, and the lists stored with the forms of the base form
// it names.
uint16_t UserRelated(NlpSession& session, EngineRequest& engine, uint32_t listIndex, DictSlot& slot,
                     RecordWriter& writer, const uint8_t* input, uint32_t inputLength) {
    WordEngine& e = *engine.engine;
    const bool capitals = (e.casePattern & kCaseLower) == 0;
    const bool initial = (e.casePattern & kCaseInitialCapital) != 0;
    AnaSearchResult hit;
    uint16_t status = AnaSearchWord(engine, listIndex, false, &hit);
    // A word the dictionary lacks is no error here. Nothing is then read into data, no list is
    // written, and the end of the function answers that there is no entry.
    if (status != NLP_RC_OK && status != NLP_RC_NOT_FOUND) return status;
    const bool held = status == NLP_RC_OK;
    AnaStoredData data;
    if (held) {
        status = AnaReadStoredData(session, slot, e.entry, e.entryLength, &data);
        if (status != NLP_RC_OK && status != NLP_RC_NO_ENTRY && status != NLP_RC_NOT_FOUND) return status;
    }
    AnaOutput& out = writer.out();
    std::vector<uint8_t> word;
    if (held) {
        const WordClass stored = WrdClassifyWord(e.entry, e.entryLength);
        const bool storedLower = !stored.initialCapital && !stored.capitalInside;
        // Capitals as typed win. An initial capital is carried over only to a word stored in small
        // letters, and otherwise the dictionary's own spelling is kept.
        const uint8_t mode = capitals ? kCapitals : (initial && storedLower ? kInitialCapital : kAsStored);
        writer.Text(e.entry, e.entryLength, mode, true, word);
    } else {
        writer.Text(e.folded, e.length, capitals ? kCapitals : (initial ? kInitialCapital : kAsStored), true, word);
    }
    if (writer.Record(kRelWord, word.data(), static_cast<uint32_t>(word.size())) != NLP_RC_OK) return NLP_RC_FULL;
    // Writes one record per piece between separators and skips empty pieces. The codes A B 155 155
    // C give two records, "AB" and "C". A separator at the end adds nothing.
    auto writeList = [&](const uint8_t* list, uint32_t length) {
        for (uint32_t at = 0; at < length;) {
            uint32_t end = at;
            while (end < length && list[end] != kListSeparator) ++end;
            std::vector<uint8_t> piece;
            if (end > at && (!writer.Text(list + at, end - at, kAsStored, false, piece) ||
                             writer.Record(kRelWords, piece.data(), static_cast<uint32_t>(piece.size())) != NLP_RC_OK)) {
                return NLP_RC_FULL;
            }
            at = end + 1;
        }
        return NLP_RC_OK;
    };
    if (writeList(data.listField.data(), static_cast<uint32_t>(data.listField.size())) != NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    if (!data.secondList.empty()) {
        // The base form: analysed in the first compiled dictionary that
        // knows it; the lists stored with each of its forms.
        std::vector<uint8_t> buffer(kUserBaseBuffer);
        for (uint32_t i = 0; i < engine.dictCount; ++i) {
            DictSlot* other = AnaListedSlot(engine, i);
            if (other == nullptr || !AnaIsCompiledKind(other->kind)) continue;
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(data.secondList.size(), kMaxWordCodes));
            // The search works on the engine's word, so the word of the request is overwritten
            // here. AnaServeThesaurus restores it before the next dictionary, and input keeps it
            // for the comparison further down.
            std::memcpy(e.word, data.secondList.data(), n);
            e.length = n;
            WrdRefoldWord(0, e);
            AnaSearchResult hit;
            if (AnaSearchWord(engine, i, false, &hit) != NLP_RC_OK) continue;
            AnaShownWord none;
            AnaWordArgs args = AnaArgsOfHit(engine, *other, hit, none, false);
            args.raw = true;
            AnaOutput scratch{buffer.data(), buffer.data(), kUserBaseBuffer};
            const uint16_t analysed = AnaAnalyseForLookup(engine, args, scratch);
            // Too little room for the analysis is reported as an internal error, since the buffer
            // belongs to this function and not to the caller. Other failures only end the search
            // for further lists.
            if (analysed == NLP_RC_FULL || analysed == NLP_RC_BUFFER_TOO_SMALL) return ErrInternal(session, kBaseFormsFull);
            if (analysed != NLP_RC_OK) break;
            std::vector<std::vector<uint8_t>> forms;
            const uint8_t* head = nullptr;
            struct Forms {
                std::vector<std::vector<uint8_t>>* forms = nullptr;
            } f{&forms};
            AnaReadAnalysis(buffer.data(), scratch.Used(), &head, [](const AnaParsedRecord& r, void* context) {
                auto* fs = static_cast<Forms*>(context)->forms;
                for (uint32_t k = 0; k < r.formCount; ++k) {
                    std::vector<uint8_t> form(r.forms[k] + 1, r.forms[k] + 1 + r.forms[k][0]);
                    bool seen = false;
                    for (const auto& s : *fs) seen = seen || s == form;
                    if (!seen) fs->push_back(form);
                }
                return true;
            }, &f);
            // The forms come from the compiled dictionary, but their lists are read from the user
            // dictionary. The typed word is left out, as its own list has already been written,
            // and a form with no stored data is passed over.
            for (const std::vector<uint8_t>& form : forms) {
                if (SameFolded(form.data(), static_cast<uint32_t>(form.size()), input, inputLength)) continue;
                AnaStoredData stored;
                if (AnaReadStoredData(session, slot, form.data(), static_cast<uint32_t>(form.size()), &stored) == NLP_RC_OK &&
                    writeList(stored.listField.data(), static_cast<uint32_t>(stored.listField.size())) != NLP_RC_OK) {
                    return NLP_RC_FULL;
                }
            }
            break;
        }
    }
    // The word's own record is the first, so a count of 1 means that no list followed. It is then
    // taken back from the start of the output. This is possible because the caller comes here only
    // while no record has been written.
    if (writer.count() <= 1) {
        out.room += out.Used();
        out.cursor = out.start;
        writer.Reset(0);
        return NLP_RC_NO_ENTRY;
    }
    return NLP_RC_OK;
}

// The Chinese engine's related words.
uint16_t ChineseRelated(NlpRequest& request, NlpSession& session, EngineRequest& engine, DictSlot& slot,
                        RecordWriter& writer) {
    const WordEngine& e = *engine.engine;
    AnaZhWord words[kMaxChineseWords];
    uint32_t count = 0;
    const uint16_t status = AnaEngineCalls().chineseRelated(session, slot, e.word, e.length, words,
                                                                    kMaxChineseWords, &count);
    const NlpWordRecord& first = request.words[0];
    const uint8_t relation = kNoClass;
    if (status == NLP_RC_OK && count > 0) {
        // The word is written with the bytes of the request itself, unconverted, and with no
        // class, so the related words form a single group.
        if (writer.Record(kRelWord, reinterpret_cast<const uint8_t*>(first.text), first.length) != NLP_RC_OK ||
            writer.Record(kRelClass, &relation, 1) != NLP_RC_OK || writer.Empty(kRelGroupBegins) != NLP_RC_OK) {
            return NLP_RC_FULL;
        }
        for (uint32_t i = 0; i < count && i < kMaxChineseWords; ++i) {
            if (writer.Record(kRelWords, words[i].text, words[i].length) != NLP_RC_OK) break;
        }
        writer.Empty(kRelGroupEnds);
        // Testing the second end record is enough: both need 3 bytes, so if the first did not fit,
        // the second does not either.
        return writer.Empty(kRelGroupEnds) == NLP_RC_OK ? NLP_RC_OK : NLP_RC_FULL;
    }
    // The single end record brings the count to 1. This ends the caller's loop over the
    // dictionaries, and a count this small makes the caller answer with its fallback status.
    writer.Reset(0);
    writer.Empty(kRelGroupEnds);
    return NLP_RC_NOTHING_FOUND;
}

// ---- The phases of the related-entries walk over one compiled dictionary ----------

// The raw analysis of the work word: the base forms and their classes into
// `scratch`, through the dictionary's engine or its own search; with a hit
// of the search its entry and sense, and the case its records are written
// in (*caseMode). *lastStep receives the analysis's status.
struct RawAnalysis {
    bool found = false;
    bool passedOver = false;  // the engine gives no analyses: the dictionary is skipped
    // Stays 0 when the dictionary's own engine gave the analysis, as there was no search.
    // CollectGroups then takes the work word and looks up its entry itself.
    uint32_t entry = 0;
    uint16_t sense = 0;
};
RawAnalysis AnalyseRaw(NlpRequest& request, NlpSession& session, EngineRequest& engine, DictSlot& slot,
                       uint32_t listIndex, uint8_t index, const AnaShownWord& shown, AnaOutput& scratch,
                       uint8_t& caseMode, uint16_t& lastStep) {
    RawAnalysis raw;
    if (AnaHasEngineRoad(slot, index)) {
        lastStep = AnaEngineAnalysis(request, session, engine, slot, index, scratch, true);
        raw.passedOver = lastStep == kAnaPassedOver;
        // Any status but "not found" counts as found, a failed analysis included. The status stays
        // in lastStep, where WrittenStatus can turn it into an incomplete answer.
        raw.found = !raw.passedOver && lastStep != NLP_RC_NOT_FOUND;
        return raw;
    }
    WordEngine& e = *engine.engine;
    AnaSearchResult hit;
    lastStep = AnaSearchWord(engine, listIndex, false, &hit);
    raw.found = lastStep == NLP_RC_OK;
    if (!raw.found) return raw;
    const WordClass spelled = WrdClassifyWord(e.entry, e.entryLength);
    // The typed case is carried over only to a word the dictionary spells without capitals inside,
    // so a stored spelling with inner capitals is kept. A nibble key must keep its mode, or Text
    // would not turn it back.
    if (caseMode != kNibbleKey && spelled.lowerCase && !spelled.capitalInside) {
        const bool capitals = (e.casePattern & kCaseLower) == 0;
        const bool initial = (e.casePattern & kCaseInitialCapital) != 0;
        if (capitals) caseMode = kCapitals;
        else if ((initial && !spelled.initialCapital) || request.analyseAlternatives == 1) caseMode = kInitialCapital;
    }
    raw.entry = hit.entry;
    raw.sense = hit.sense;
    AnaWordArgs args = AnaArgsOfHit(engine, slot, hit, shown, false);
    args.raw = true;
    // From here on lastStep is the status of the analysis and no longer that of the search. A
    // failure does not clear found, so the entry of the hit can still be shown.
    lastStep = AnaAnalyseForLookup(engine, args, scratch);
    return raw;
}

// The word groups: the word as the dictionary spells it (the hit's entry,
// or the work word), then the base forms of the `analysed` bytes of the
// raw analysis, each looked up again for its entry.
void CollectGroups(EngineRequest& engine, uint32_t listIndex, RelatedWork& work, uint32_t analysed, uint32_t entry,
                   uint16_t sense) {
    WordEngine& e = *engine.engine;
    work.groupCount = 1;
    WordGroup& head = work.groups[0];
    head = WordGroup{};
    head.kind = kWordKindInput;
    // Entry 0 means that no search was made, so the engine's entry does not belong to this word
    // and the work word is used instead.
    const bool hit = entry != 0;
    const uint8_t* spelled = hit ? e.entry : e.word;
    head.length = static_cast<uint16_t>(std::min<uint32_t>(hit ? e.entryLength : e.length, kAnaWordSize));
    // Copied before the searches below, which overwrite both the engine's word and its entry.
    // CollectRecord also compares against this copy.
    std::memcpy(head.text, spelled, head.length);
    head.entry = entry;
    head.sense = sense;
    if (analysed > 0) {
        const uint8_t* word = nullptr;
        Collect c{&work, head.text, head.length};
        AnaReadAnalysis(work.analysis, analysed, &word, CollectRecord, &c);
    }
    // With a hit the entry of group 0 is known and the searches begin with the base forms. Without
    // one, group 0 is looked up as well. A form that is not found keeps entry 0.
    for (uint32_t g = (hit ? 1 : 0); g < work.groupCount; ++g) {
        WordGroup& group = work.groups[g];
        std::memcpy(e.word, group.text, group.length);
        e.length = group.length;
        WrdRefoldWord(0, e);
        AnaSearchResult again;
        if (AnaSearchWord(engine, listIndex, false, &again, true) == NLP_RC_OK) {
            group.entry = again.entry;
            group.sense = again.sense;
        }
    }
}

// Writes the related entries of every word group that has an entry (each
// entry once): the group's word and class, then what its entry shows; a
// group that shows nothing leaves no records. True when the output is full.
bool WriteGroups(NlpSession& session, EngineRequest& engine, DictSlot& slot, RelatedWork& work, RecordWriter& writer,
                 AnaOutput& out, const Section& section, uint8_t caseMode, bool restrictionOn) {
    bool full = false;
    for (uint32_t g = 0; g < work.groupCount && !full; ++g) {
        const WordGroup& group = work.groups[g];
        if (group.entry == 0) continue;
        bool repeated = false;
        // A base form and the input word can lead to the same entry. The first group that has it
        // writes it, with the classes of that group only.
        for (uint32_t k = 0; k < g; ++k) repeated = repeated || work.groups[k].entry == group.entry;
        if (repeated) continue;
        PageWindow w;
        uint32_t current = 0;
        if (!Locate(section, group.entry, w, &current)) continue;
        EntryWalk skip(session, engine, slot, work, writer, group, caseMode, restrictionOn);
        uint16_t walked = NLP_RC_OK;
        // Locate stops at the first entry of a page, so the entries before the wanted one are read
        // past. From 40 to 60 this takes 20 walks. If one of them fails, the position is lost and
        // the word group is passed over.
        for (; current < group.entry && walked == NLP_RC_OK; ++current) walked = skip.Walk(w, false);
        if (walked != NLP_RC_OK) continue;
        uint8_t* start = out.cursor;
        const uint32_t room = out.room;
        const uint32_t count = writer.count();
        std::vector<uint8_t> text;
        writer.Text(group.text, group.length, caseMode, true, text);
        const uint8_t cls = ClassOfGroup(group);
        EntryWalk walk(session, engine, slot, work, writer, group, caseMode, restrictionOn);
        // The order of the conditions is the order of the records: word, class, then the related
        // groups that Walk writes, and the end record only if something was shown. The first one
        // that does not fit ends the chain and marks the output as full.
        if (writer.Record(kRelWord, text.data(), static_cast<uint32_t>(text.size())) != NLP_RC_OK ||
            writer.Record(kRelClass, &cls, 1) != NLP_RC_OK || (walked = walk.Walk(w, true)) == NLP_RC_FULL ||
            (walked == NLP_RC_OK && walk.wrote() && writer.Empty(kRelEntryEnds) != NLP_RC_OK)) {
            full = true;
        }
        // Covers an entry without a matching class as well as a damaged one. In the second case
        // related groups written before the damage are taken back too, along with the word and
        // class records.
        if (!full && (walked != NLP_RC_OK || !walk.wrote())) {
            out.cursor = start;  // the word group showed nothing
            out.room = room;
            writer.Reset(count);
        }
    }
    return full;
}

// The answer when more than two records were written: restricted for a
// restricting section of a language other than English, incomplete when
// the last analysis failed.
uint16_t WrittenStatus(uint16_t languageId, bool restrictionOn, uint16_t lastStep) {
    uint16_t result = NLP_RC_OK;
    if (!IsEnglish(languageId) && restrictionOn) result = NLP_RC_RESTRICTED;
    // A failed analysis outweighs the restriction, so only one of the two is reported. The listed
    // statuses do not count as failures.
    if (lastStep != NLP_RC_OK && lastStep != NLP_RC_NOTHING_FOUND && lastStep != kNoTagList && lastStep != kNoTagKey) {
        result = NLP_RC_ANALYSIS_INCOMPLETE;
    }
    return result;
}

}  // namespace

AnaEntryReference AnaSplitReference(uint32_t bits, uint16_t field66) {
    // The header field gives the width of the index when it is 9 to 11, and other values mean 8
    // bits. For bits 76805, a width of 8 gives block 300 and index 5, while a width of 10 gives
    // block 75 and index 5.
    const int s = field66 > 8 && field66 <= 11 ? field66 - 8 : 0;
    if (s == 0) return AnaEntryReference{static_cast<uint16_t>(bits >> 8), static_cast<uint16_t>(bits & 0xFF)};
    return AnaEntryReference{static_cast<uint16_t>(bits >> (8 + s)), static_cast<uint16_t>(bits & ((1u << (8 + s)) - 1))};
}

// Not symmetric: c is the class in the dictionary, w the class of the word. A word of class 2
// accepts the groups 8, 9 and 13, but a word of class 8 does not accept a group of class 2.
bool AnaClassMatches(uint8_t c, uint8_t w) {
    if (c == w || w == kNoClass) return true;
    if (w == 2) return c == 8 || c == 9 || c == 13;
    if (w == 1) return c == 10 || c == 11 || c == 12;
    return false;
}

uint16_t AnaServeThesaurus(NlpRequest& request, NlpSession& session, uint8_t proofFlag, uint8_t caseFlags) {
    (void)caseFlags;
    uint16_t status = AnaCheckRequest(request);
    if (status != NLP_RC_OK) return status;
    if (session.relatedWorkArea == nullptr) {
        session.relatedWorkArea = static_cast<uint8_t*>(MemCalloc(1, sizeof(RelatedWork)));
        if (session.relatedWorkArea == nullptr) return NLP_RC_NO_MEMORY;
    }
    RelatedWork& work = *reinterpret_cast<RelatedWork*>(session.relatedWorkArea);
    // The area outlives the request, so it is reset here. Words left from an earlier request would
    // otherwise be taken as already written and be missing from this answer.
    work = RelatedWork{};
    request.outputUsed = 0;
    request.count = 0;
    // 255 stands for no dictionary. Otherwise this becomes the position of the answering
    // dictionary, counted from 1.
    request.stopHandle = 255;
    AnaShownWord shown;
    status = AnaBuildRequestWord(session, request, &shown);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = WrdSessionRequest(session);
    WordEngine& e = *engine.engine;
    const CodePageSlot* page = session.currentCodePage;
    // UCS-2 counts as double-byte here only with a CJK variant. The result decides whether Korean
    // and Japanese words are turned into nibble keys below.
    const bool dbcs = page != nullptr && (page->flags & kCpDoubleByte) != 0 &&
                      (page->codePage != NLP_CCSID_UCS2 || CpIsCjkVariant(page->variant));
    AnaOutput out{request.output, request.output, request.outputSize};
    RecordWriter writer(engine, out);
    // The answer when two records or fewer are written: 65 until a
    // dictionary gives a result, 87 not found, 62 analysed, or the status of
    // a user dictionary's lists.
    uint16_t fallback = NLP_RC_NOTHING_FOUND;
    uint16_t lastStep = NLP_RC_OK;
    uint16_t languageId = 0;
    bool restrictionOn = false;
    bool full = false;
    uint8_t input[kWordBufferSize];
    const uint32_t inputLength = e.length;
    const uint32_t inputPattern = e.casePattern;
    std::memcpy(input, e.word, e.length);
    // The first dictionary that leaves a record ends the loop, so results of several dictionaries
    // are not mixed. A dictionary that took its records back leaves the count at 0 and the next
    // one is tried.
    for (uint32_t i = 0; i < request.dictCount && writer.count() == 0 && !full; ++i) {
        DictSlot* slot = AnaListedSlot(engine, i);
        if (slot == nullptr) continue;
        std::memcpy(e.word, input, inputLength);  // each dictionary starts from the word as built
        e.length = inputLength;
        e.casePattern = inputPattern;
        WrdRefoldWord(0, e);
        if (AnaIsUserKind(slot->kind)) {
            if (slot->kind == kKindStw || slot->kind == kKindStb) continue;
            fallback = UserRelated(session, engine, i, *slot, writer, input, inputLength);
            full = fallback == NLP_RC_FULL;
            if (fallback == NLP_RC_OK) request.stopHandle = static_cast<uint8_t>(i + 1);
            continue;
        }
        const uint8_t index = WrdSlotLanguageIndex(*slot);
        const bool chinese = slot->languageId == kLangIdChineseSimplified || slot->languageId == kLangIdChineseTraditional;
        if ((slot->flags & kAnaMarkerRelated) == 0 && !chinese) continue;
        if (chinese && (index == 28 || index == 29) && slot->descriptor != nullptr && slot->descriptor->engineOpen) {
            const uint16_t answer = ChineseRelated(request, session, engine, *slot, writer);
            full = answer == NLP_RC_FULL;
            if (answer == NLP_RC_OK) request.stopHandle = static_cast<uint8_t>(i + 1);
            else if (fallback != NLP_RC_NO_ENTRY) fallback = NLP_RC_NOTHING_FOUND;
            continue;
        }
        uint8_t caseMode = kAsStored;
        if (dbcs && (slot->languageId == kLangIdKorean || slot->languageId == kLangIdJapaneseKeys)) {
            if (WrdToNibbleKey(e) != NLP_RC_OK) {
                // Only the starting status is replaced. A dictionary that already analysed the
                // word has set a stronger answer, which a later miss must not undo.
                if (fallback == NLP_RC_NOTHING_FOUND) fallback = NLP_RC_NOT_FOUND;
                continue;
            }
            caseMode = kNibbleKey;
        }
        AnaOutput scratch{work.analysis, work.analysis, kAnalysisBuffer};
        const RawAnalysis raw = AnalyseRaw(request, session, engine, *slot, i, index, shown, scratch, caseMode, lastStep);
        if (raw.passedOver) continue;
        if (!raw.found) {
            if (fallback == NLP_RC_NOTHING_FOUND) fallback = NLP_RC_NOT_FOUND;
            continue;
        }
        fallback = NLP_RC_NO_ENTRY;
        const DictDescriptor* d = slot->descriptor;
        Section section;
        // The kind and the descriptor are tested before the header is read, and the section is
        // opened last. The later steps may therefore rely on section being filled.
        const bool qualifies = AnaIsCompiledKind(slot->kind) && d != nullptr && d->header[hdr::kVersion] >= kVersionFirst &&
                               d->header[hdr::kVersion] <= kVersionLast && AnaGrammatical(*slot) && section.Open(*d);
        if (!qualifies) {
            // A caller with proofFlag 1 gets its answer from the first dictionary that knows the
            // word, even without a usable section. Otherwise the search goes on, unless the
            // dictionary is not grammatical.
            if (proofFlag == 1 || !AnaGrammatical(*slot)) {
                fallback = NLP_RC_NOTHING_FOUND;
                break;
            }
            continue;
        }
        languageId = slot->languageId;
        restrictionOn = request.restrictOption == kRestrictionOn && section.restricting;
        // Must follow AnalyseRaw with no search in between, because it reads the hit's spelling
        // from the engine's entry. The position is stored afterwards even if nothing gets written,
        // and a later dictionary may replace it.
        CollectGroups(engine, i, work, scratch.Used(), raw.entry, raw.sense);
        request.stopHandle = static_cast<uint8_t>(i + 1);
        full = WriteGroups(session, engine, *slot, work, writer, out, section, caseMode, restrictionOn);
    }
    request.outputUsed = out.Used();
    request.count = writer.count();
    if (full) return NLP_RC_FULL;
    // Word and class alone make two records, and a shown related group adds more. A user
    // dictionary's word with a single list has just two, and then fallback already holds the OK
    // from UserRelated.
    if (writer.count() > 2) return WrittenStatus(languageId, restrictionOn, lastStep);
    return fallback;
}

uint16_t AnaServeRelatedRequest(NlpSession& session, NlpRequest& request) {
    // With proofFlag 0, a grammatical dictionary without a usable related section does not end the
    // search.
    return AnaServeThesaurus(request, session, 0, 0);
}

}  // namespace nlp
