// The word lookup in one dictionary and the search routines and spelling
// transformations around it. DicLookupWord is the one road by which every
// word service reaches a dictionary's contents: a user dictionary goes to
// the user-dictionary search, a dictionary with a language engine to that
// engine (through EngineOps), every other one to its compiled word list.
// The verification, suggestion, hyphenation and the lookup services call
// these routines with the session's EngineRequest; the state they work on
// is the WordEngine's (engine.h).
//
// Files: lookup.cpp (the roads and the retries), lookup_decode.cpp (block
// fetch and decoders, ending lists, the case rules of a match),
// search_routines.cpp (ranges, key narrowing, order check, case class),
// transformations.cpp (elision split, the second spellings).
#ifndef NLP_DICT_LOOKUP_H
#define NLP_DICT_LOOKUP_H

#include <cstddef>
#include <cstdint>

#include "dict/ana_seams.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/lookup_index.h"
#include "dict/word_list.h"
#include "tables/language_forms.h"

namespace nlp {

struct DictSlot;

// ---- The lookup ----------------------------------------------------------

// Looks the work word up in the dictionary at the engine's list position,
// starting the word-list search at `firstCode` (the first folded code, or
// an alternative first letter in candidate mode). The main word list of
// the slot is searched, or its secondary sub-dictionary when
// engine.descriptor names that. Sets the found bit on a hit (exact mode) or
// hands entries to engine.sink (candidate and stem modes). Engine statuses
// 256 and 261 are left in request.status.
void DicLookupWord(uint8_t firstCode, EngineRequest& request);

// A word in Greek capitals has one sigma for both forms, and a word typed
// in small letters may end in the medial one: a Greek dictionary reads the
// sigma (σ or Σ) that ends the word, or a part of it before a part
// separator, as the final sigma ς. Answers whether code `i` of the
// `length` codes is such a sigma.
constexpr uint8_t kCodeGreekSigma = 98;
constexpr uint8_t kCodeGreekFinalSigma = 99;
inline bool DicIsGreekFinalSigma(const uint8_t* codes, uint32_t length, uint32_t i) {
    return kCaseFold[codes[i]] == kCodeGreekSigma && (i + 1 == length || codes[i + 1] == kCodeSeparator);
}

// DicLookupWord for an operation that looks many words up in one slot's
// compiled word list in exact mode: what it reads of the slot once is read
// by DicPrepareListLookup (false when the slot takes another road: a user
// dictionary, a language engine, the Greek sigma rule, the option of
// NLP_FN_SUGGEST_EX), and DicLookupListed then answers each lookup as
// DicLookupWord does, through the word list's exact-lookup index when the
// lookup qualifies. `slot` must be the one at the engine's list position,
// and the lookup is of its main word list (a secondary sub-dictionary goes
// to DicLookupWord).
// (ListLookup is in engine.h, where the listed dictionaries keep theirs.)
bool DicPrepareListLookup(const EngineRequest& request, const DictSlot& slot, uint8_t languageIndex,
                          ListLookup* lookup);
// (DicLookupListed is defined below, inline.)

// The exact-lookup index DicLookupListed asks in exact mode (made on the
// first call), or null.
const ExactIndex* DicListedIndex(ListLookup& lookup);

// What every lookup clears before it starts.
inline void DicClearMatch(WordEngine& e) {
    e.statusWord &= ~kStFound;
    e.caseMatch = false;
    e.exactMatch = false;
    e.variantMatch = false;
    e.alternativeCount = 0;
    e.hasExactAlternative = false;
}

// Whether the word-list search of the current descriptor uses the sync
// trailers of a `dated` list: not in a secondary sub-dictionary, nor in
// candidate or stem mode.
inline bool DicUsesSync(const WordEngine& e, bool dated) {
    return dated && DicKind(*e.descriptor) != kKindSecondary && (e.statusWord & kStCandidates) == 0 &&
           (e.modeWord & kModeStem) == 0;
}

// What ends every lookup: under collect-alternatives the exact spelling
// wins, else the first case alternative stands for a word that was not
// found.
void DicSettleCollected(WordEngine& e);
inline void DicSettleAlternatives(WordEngine& e) {
    if ((e.statusWord & kStCollectAlternatives) != 0) DicSettleCollected(e);
}

// DicLookupListed, inline: a verification of many words reaches the index
// without a call between.
// `foldHash`, when not 0, is the hash of the work word's folded form
// (DicExactIndexFetch's), a form made from the word as DicExactIndexLookUp
// says.
[[gnu::always_inline]] inline void DicLookupListed(uint8_t firstCode, EngineRequest& request, ListLookup& lookup,
                                                   uint64_t foldHash = 0) {
    WordEngine& e = *request.engine;
    DicClearMatch(e);
    e.descriptor = lookup.descriptor;
    if (e.length == 0 || e.length > kMaxWordCodes) {
        DicSettleAlternatives(e);
        return;
    }
    const bool useSync = DicUsesSync(e, lookup.dated);
    if (useSync == lookup.dated) {
        if (!lookup.indexAsked) DicListedIndex(lookup);
        if (lookup.index == nullptr || !DicExactIndexLookUp(request, *lookup.view, *lookup.index, firstCode, foldHash)) {
            DicSearchWordList(request, *lookup.view, firstCode, useSync);
        }
    } else if (!DicExactIndexAnswers(request, *lookup.view, firstCode, useSync)) {
        DicSearchWordList(request, *lookup.view, firstCode, useSync);
    }
    DicSettleAlternatives(e);
}

// The lookup of the word without its elided prefix (l'homme -> homme);
// engine.prefixLength keeps the prefix length (apostrophe included) when
// that finds the word, else 0.
void DicLookupWithPrefix(EngineRequest& request);

// The lookup of a second spelling of the word, by the dictionary's
// language. Answers 3 (Dutch or Afrikaans form found), 4 (Swiss German), 5
// (Portuguese or Brazilian) or 0 (nothing found; the work word is as it
// was).
constexpr uint8_t kRespelledDutch = 3;
constexpr uint8_t kRespelledSwiss = 4;
constexpr uint8_t kRespelledPortuguese = 5;
uint8_t DicLookupRespelled(EngineRequest& request);

// The capital retry of an engine that refused the work word (the indexes of
// lang::RetriesCapitals): fills `forms` and answers how many to try. A word
// with capitals inside and an initial capital is tried with its first
// letter's case inverted and folded; any other word folded; a word with
// capitals inside and no initial capital, or after a lower-case letter,
// has none (0).
uint32_t DicCapitalRetryForms(const WordEngine& e, uint8_t forms[2][kWordBufferSize]);

// DicLookupWord searches a user-dictionary slot with kUserWordOps.search
// (dict/ana_seams.h); tests may put a search of their own in its place.
#ifdef NLP_TEST_HOOKS
void DicSetUserSearch(DicUserSearch search);  // null restores kUserWordOps.search
#endif

// ---- Block fetch and decoders (lookup_decode.cpp) -------------------------

// Copies `block` of the current descriptor (engine.descriptor: a main
// dictionary, or a secondary sub-dictionary whose block numbers count from
// its own header) into `buffer` (kMaxBlockSize bytes). False when the block
// lies outside the image.
bool DicFetchBlock(EngineRequest& request, uint32_t block, uint8_t* buffer);

// The decoders of one block, from engine.cursor to its end: exact mode
// (matching with WrdMatchEntry, ending lists expanded within their growth
// bounds) and the candidate and stem modes (entries offered to the sink).
void DicDecodeBlockExact(EngineRequest& request, const WordListView& view);
void DicDecodeBlockCandidates(EngineRequest& request, const WordListView& view, bool stemMode);

// The plain decoder of the related-entries walk: every entry of the block
// is decoded into engine.entry and engine.base and handed to `visit` (which
// answers false to stop); markers and the 0, 0 padding do not end the block.
using DicEntryVisitor = bool (*)(EngineRequest& request, void* context);
void DicDecodeBlock(EngineRequest& request, const WordListView& view, DicEntryVisitor visit, void* context);

// The generated forms of the entry in engine.base: exact road and
// candidate road (DicExpandCandidateEndings). `list` is the ending-list
// number of the entry.
void DicExpandEndingList(EngineRequest& request, const WordListView& view, uint32_t list);
void DicExpandCandidateEndings(EngineRequest& request, const WordListView& view, uint32_t list, bool stemMode);

// The candidate filter of an entry in engine.entry: hands it to the sink's
// scorer when it may be a correction of the word, and sets the stop bits
// that skip what cannot be.
void DicFilterCandidate(EngineRequest& request, const WordListView& view);

// Compares the result word (engine.entry) with the work word under the
// case rules; sets the found bit and a match flag, or under collect-
// alternatives records the hit as an alternative.
void WrdMatchEntry(EngineRequest& request);

// Positions engine.cursor in the phrase-entry data (section 4) of the
// current descriptor at the values of entry `entryNumber` and form
// `endingCounter`, with the block in buffer B. engine.phraseValue holds
// the entry's value. False when the section is absent or damaged.
bool DicSeekPhraseEntry(EngineRequest& request, uint32_t entryNumber, uint32_t endingCounter);

// ---- Search routines (search_routines.cpp) --------------------------------

// The word-list view of a descriptor, made on its first lookup and kept in
// it (DictDescriptor::wordListView); null when the tables of its header do
// not fit its image. The routines below take the view the lookup made.
const WordListView* DicDescriptorView(DictDescriptor* descriptor);

// A copy of the view of the current descriptor (engine.descriptor); false
// when there is none.
bool DicCurrentView(EngineRequest& request, WordListView* view);

// The range of the words beginning with alphabet code `code`: sets
// engine.firstBlock, lastBlock, blockOffset, entryNumber and keyLength.
// Answers false when the index has no record of the code.
bool DicFirstCharRange(EngineRequest& request, const WordListView& view, uint8_t code);

// Narrows engine.firstBlock .. lastBlock with the block keys.
void DicNarrowBlocks(EngineRequest& request, const WordListView& view);

// Where the decoded entry stands against the work word.
enum class EntryOrder {
    kPass,     // the entry may be the word (or its base)
    kDiffers,  // it cannot be, but later entries may
    kBeyond,   // it sorts after the word: the search range is closed
};
EntryOrder DicCheckEntryOrder(EngineRequest& request, const WordListView& view);
// The same for a decoded word that is not (yet) engine.entry; on kDiffers
// *differsAt (when given) is the position of the code that sorts before the
// work word's, 0 when the entry differs only by its length. An entry that
// keeps more codes than that position from this one differs as well.
EntryOrder DicCheckEntryOrder(EngineRequest& request, const WordListView& view, const uint8_t* entry,
                              uint32_t entryLength, uint32_t* differsAt);

// The prefix filter of the candidate mode: answers true when the entry is
// rejected (too many mismatches on its second to fourth codes).
bool DicPrefixFilter(EngineRequest& request, const WordListView& view);

// Sets the found bit when engine.entry equals the folded work word over the
// entry's length.
void WrdMatchResult(EngineRequest& request);

// The case class (0 to 7) of entry `entryNumber` from the case section of
// the current descriptor (layout in dict_format.h); 0 when there is none.
// Also stored in engine.hitCaseClass.
uint8_t WrdCaseClass(EngineRequest& request, uint32_t entryNumber);

// Case classes with a meaning to the operations.
constexpr uint8_t kCaseClassNeedsSeparator = 2;
constexpr uint8_t kCaseClassRejectedA = 5;
constexpr uint8_t kCaseClassRejectedB = 6;

// ---- Spelling transformations (transformations.cpp) -----------------------

// The built-in table of a language index (an empty one above the table).
const LanguageTable& WrdLanguageTable(uint8_t languageIndex);

// The split of an elided prefix of the work word for `languageIndex`. On
// answers 0 to 2 engine.elisionSplit holds the split position (prefix and
// apostrophe) and engine.elisionCase the case pattern of the remainder.
enum ElisionAnswer : uint8_t {
    kElisionAccepted = 0,
    kElisionLetterRefused = 1,   // the letter after the apostrophe may not follow the prefix
    kElisionException = 2,       // the remainder is an exception word
    kElisionCaseRefused = 3,     // the prefix's capitals do not fit
    kElisionNoApostrophe = 4,
    kElisionNoTable = 5,
    kElisionNoPrefix = 6,
};
ElisionAnswer WrdSplitElision(EngineRequest& request, uint8_t languageIndex);

// Save and restore of the work word's forms, length and status word around
// a transformation; the restore clears transformation bit 0x8000.
void WrdSaveWord(WordEngine& engine);
void WrdRestoreWord(WordEngine& engine);

// The second spellings. Each saves the work word first, changes it in
// place (refolded) and sets transformation bit 0x8000 when it changed.
void WrdTableForm(EngineRequest& request, uint8_t selector);  // the code map of the selector's table
void WrdSwissForm(EngineRequest& request);                   // Ae Oe Ue -> Ä Ö Ü
void WrdGermanForm(EngineRequest& request);                  // SS -> ß in words written in capitals
// The final-letter substitution through the per-language map (no save).
void WrdFinalLetterForm(EngineRequest& request);

// The dictionary form of a Portuguese verb with hyphen-joined clitic
// pronouns (comprá-lo -> comprar). `folded` holds `length` codes; `out`
// receives the form (kWordBufferSize bytes). Answers its length, 0 when the
// word is no such verb.
uint32_t WrdPortugueseForm(const uint8_t* folded, uint32_t length, uint8_t* out, uint8_t languageIndex);

}  // namespace nlp

#endif  // NLP_DICT_LOOKUP_H
