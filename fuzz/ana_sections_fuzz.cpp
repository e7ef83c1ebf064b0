// libFuzzer target: loads arbitrary bytes as a compiled dictionary and runs
// the grammar-section decoders (hit lists, hit positions, rule sets, class
// records, tag lists, the related-entries section) and the lookup services
// (codes 17, 18, 5 and 25) on it through NlpEntry, with words taken from
// its own word list. Hit lists read through the descriptor's hit marks
// must equal those read from their page's start. Built with NLP_FUZZ; scripts/test-all.sh runs it on
// the seeds fuzz/make_ana_seeds.cpp writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_sections.h"
#include "dict/dict_load.h"
#include "dict/word_list.h"
#include "nlp.h"

namespace {

constexpr uint32_t kEntries = 48;
// The loop over this bound is inclusive, so rule sets 0 to 24 are tried, 25 numbers in all.
constexpr uint16_t kRuleSets = 24;
constexpr size_t kWords = 8;

// A failed open returns 0, so the entry point has to test what SesLookup gives before it uses the
// session.
uint16_t OpenSession() {
    NlpRequest r{};
    r.function = NLP_FN_OPEN_SESSION;
    NlpEntry(&r);
    return r.status == NLP_RC_OK ? r.handle : 0;
}

// Takes two views of the same descriptor, one with its hit marks cleared and one fetched after
// AnaPrepareHitMarks has run, and aborts when they disagree. The other decoders run on the first
// view only.
void Decoders(nlp::DictDescriptor& d) {
    nlp::AnaImage image;
    if (!nlp::AnaImageOf(d, &image)) return;
    image.hitMarks = nullptr;  // read from the page's start
    nlp::AnaPrepareHitMarks(d);
    nlp::AnaImage marked;
    nlp::AnaImageOf(d, &marked);
    nlp::AnaReference refs[nlp::kMaxReferences];
    nlp::AnaReference again[nlp::kMaxReferences];
    nlp::AnaPositions positions[nlp::kMaxReferences];
    for (uint32_t entry = 0; entry < kEntries; ++entry) {
        for (uint16_t sense = 0; sense < 3; ++sense) {
            uint16_t count = 0;
            uint16_t marks = 0;
            nlp::AnaReadHitList(image, entry, sense, refs, &count);
            nlp::AnaReadHitList(marked, entry, sense, again, &marks);
            // The counts are compared first, so memcmp covers only entries that both reads report;
            // two empty lists compare zero bytes and pass. Read results are not tested, as both
            // counts start at 0.
            if (marks != count || std::memcmp(refs, again, count * sizeof refs[0]) != 0) std::abort();
            nlp::AnaReadHitPositions(image, entry, sense, positions, count);
        }
    }
    static std::vector<uint8_t> buffer(8192);
    for (uint16_t n = 0; n <= kRuleSets; ++n) {
        const nlp::AnaRuleSet* set = nullptr;
        // The parity of n picks the mode: 0, 2 and 4 use load mode, 1, 3 and 5 analysis mode, so
        // one number is never read in both.
        nlp::AnaReadRuleSet(image, n, n % 2 == 0 ? nlp::kRuleSetModeLoad : nlp::kRuleSetModeAnalysis, buffer.data(),
                            buffer.size(), &set);
        uint16_t cls = 0;
        nlp::AnaFindRuleSetClass(image, n, &cls);
        const uint8_t* record = nlp::AnaClassRecord(image, n);
        const uint8_t* values = nullptr;
        const uint8_t* end = nullptr;
        // The null test must come first, and values and end are used only after an OK result.
        if (record != nullptr && nlp::AnaFindTagList(image, record, &values, &end) == NLP_RC_OK) {
            uint8_t out[64];
            uint8_t* cursor = out;
            // Cursor and room are passed by address, so both are set afresh for each record to
            // match the empty 64-byte array.
            uint32_t room = sizeof out;
            uint8_t count = 0;
            nlp::AnaCollectTagValues(values, end, &count, nullptr, n, &cursor, &room);
        }
    }
}

// Words of the image's own word list, in code page 850 bytes (a-z only).
std::vector<std::string> WordsOf(const nlp::DictDescriptor& d) {
    std::vector<std::string> words;
    nlp::WordListView view;
    if (!nlp::DicMakeWordListView(d.header, d.extent, &view)) return words;
    nlp::DicWalkWordList(view, true, [&](const nlp::WalkedEntry& entry) {
        std::string word;
        for (uint32_t i = 0; i < entry.word->length; ++i) {
            const uint8_t c = entry.word->codes[i];
            // Code 3 becomes 'a' + 3 - 1 = 'c', 27 an apostrophe, and any other code outside 1 to
            // 26 an 'x', so a word with such a code may differ from its entry.
            word += c >= 1 && c <= 26 ? static_cast<char>('a' + c - 1) : (c == 27 ? '\'' : 'x');
        }
        if (!word.empty()) words.push_back(word);
        // False ends the walk once eight words are held; empty words are not counted.
        return words.size() < kWords;
    });
    return words;
}

void Services(uint16_t session, const std::vector<std::string>& words) {
    static uint8_t output[4096];
    for (const std::string& word : words) {
        for (uint16_t function : {NLP_FN_LOOKUP, NLP_FN_WORD_INFO, NLP_FN_RELATED, NLP_FN_LOOKUP_INFO}) {
            NlpWordRecord records[2] = {};
            for (NlpWordRecord& r : records) {
                // The record borrows the string's bytes, so the word list must outlive the
                // NlpEntry call.
                r.text = word.c_str();
                r.length = static_cast<uint16_t>(word.size());
                r.following = ' ';
            }
            NlpRequest r{};
            r.function = function;
            r.handle = session;
            r.codePage = 850;
            r.inputForm = NLP_FORM_WORD_LIST;
            r.dictCount = 1;
            r.dicts[0] = 1;
            r.words = records;
            // NLP_FN_LOOKUP_INFO gets both records, which hold the same word; the other functions
            // see only the first.
            r.wordCount = function == NLP_FN_LOOKUP_INFO ? 2 : 1;
            r.output = output;
            r.outputSize = sizeof output;
            // Set for words of odd length: 1 for three letters, 0 for four.
            r.analyseAlternatives = static_cast<uint8_t>(word.size() & 1);
            NlpEntry(&r);
        }
    }
}

}  // namespace

// One session serves every input in the process, so each run has to leave slot 0 empty and the
// error cleared for the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint16_t handle = OpenSession();
    nlp::NlpSession* session = nlp::SesLookup(handle);
    if (size == 0 || session == nullptr) return 0;
    nlp::DictSlot& slot = session->dicts[0];
    slot = nlp::DictSlot{};
    slot.image = static_cast<uint8_t*>(nlp::MemAlloc(size));
    slot.descriptor = static_cast<nlp::DictDescriptor*>(nlp::MemCalloc(1, sizeof(nlp::DictDescriptor)));
    if (slot.image != nullptr && slot.descriptor != nullptr) {
        std::memcpy(slot.image, data, size);
        bool dated = false;
        if (nlp::DicAcceptImage(slot, size, 0, *session, &dated) == NLP_RC_OK) {
            nlp::DictDescriptor& d = *slot.descriptor;
            Decoders(d);
            // Services reaches the dictionary through the session handle, so the slot's fields are
            // filled in before it runs; Decoders needs only the descriptor.
            slot.open = nlp::kSlotOpen;
            // The low four bits give the kind: a first byte of 0x12 gives 2, which still passes
            // the test for Services below.
            slot.kind = d.header[0] & 0x0F;
            slot.flags = d.header[1] | 0x20 | nlp::kSlotHeaderBlocks | (dated ? nlp::kSlotDated : 0);
            slot.languageIndex = d.header[3];
            slot.languageId = nlp::DicLanguageId(slot.languageIndex);
            if (slot.kind <= 2) Services(handle, WordsOf(d));
        }
    }
    // Reached on every path from the allocations on, including a failed allocation or a refused
    // image.
    slot.open = 0;
    nlp::DicUnloadSlot(slot, 0, *session);
    slot = nlp::DictSlot{};
    session->error = nlp::ErrorLocation{};
    return 0;
}
