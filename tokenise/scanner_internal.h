// What the two halves of the tokeniser share: the general scan, which reads
// the text character by character through the cursor's call-backs
// (tokenise/scanner.cpp), and the cut of a whole token straight from the
// bytes of the text segment the cursor stands in (tokenise/scanner_segment.cpp),
// which TokScanToken tries first. Not for use outside the tokeniser.
#ifndef NLP_TOKENISE_SCANNER_INTERNAL_H
#define NLP_TOKENISE_SCANNER_INTERNAL_H

#include <cstdint>

#include "text/codepage.h"
#include "text/text_source.h"
#include "tokenise/scanner.h"

namespace nlp {

// Passed to the boundary rule as the character after a delimiter when
// nothing follows: no code page has it, so its class lets nothing join.
constexpr uint32_t kTokNoCharacter = 0x10000;

// TokScanInSegment's answer when the token needs the general scan: it runs
// into the next text segment, a character of another width lies on its way,
// or the pending slot holds a piece that it cannot join at once. The cursor
// has not moved.
constexpr uint16_t kTokScanDeclined = 0x8101;

// Cuts the token at the cursor from the bytes of its text segment in one
// pass, moves the cursor past the token's blanks (onto the next record when
// they end the segment) and hands the token to `create`, answering its
// status; or declines (above). With a token in the pending slot only a run
// of blanks is cut, to be joined to it.
uint16_t TokScanInSegment(const TokSegmentScan& scan, TextSource& source, TokCreateFn create, TokPending* pending);

// Thai text: the span goes to the Thai splitter (TokSegmenters::thaiSplit)
// of the session's Thai automaton, and the words of the alternative with
// the fewest words go to `create` one by one, each but the last appended to
// the chain at once in token mode (the last stays pending with the span's
// blanks); the whole span goes to `create` when the splitter declines or
// the span's characters have no letter codes. Answers the last status of
// `create` or of the append, or NLP_RC_NO_MEMORY when the splitter's area
// cannot be had.
uint16_t TokSplitThaiSpan(NlpSession& session, const TokSpan& span, TokCreateFn create, TokPending* pending);

// TokSplitThaiSpan in token mode (TokNewToken) with `pending` empty, the
// last word appended to the chain too when the chain can be appended to:
// NLP_RC_OK with *last and its node as it stands in the chain, or the
// append's failure. *last stays 0 when the words went to `create` as in
// TokSplitThaiSpan (the last one then pending).
uint16_t TokAppendThaiSpan(NlpSession& session, const TokSpan& span, TokPending* pending, TokenId* last,
                           TokenNode* node);

// Whether the cut inside a segment decides tokens of the current code page
// as the general scan would (see TokSegmentScan), and what it needs for it.
// `classTable` is TokScanToken's (null: the current code page's).
bool TokPlanSegmentScan(NlpSession& session, const SegmentCursor& cursor, const uint8_t* classTable,
                        TokSegmentScan* scan);

// False while a test has turned the cuts inside a segment off
// (TokUseFastScanForTest): every token then comes from the general scan.
bool TokSegmentScanOn();

// Code pages the general scan treats apart.
inline bool TokIsUcs2Page(const CodePageSlot* page) { return page != nullptr && page->codePage == NLP_CCSID_UCS2; }

// Spans of these go to the Chinese path in Chinese mode.
inline bool TokIsChinesePage(const CodePageSlot* page) {
    if (page == nullptr) return false;
    switch (page->codePage) {
        case 935: case 937: case 948: case 950: case 1370: case 1371: case 1381: case 1386: case 1388: return true;
        case NLP_CCSID_UCS2: return page->variant == kVariantSimplifiedChinese || page->variant == kVariantTraditionalChinese;
        default: return false;
    }
}

// Spans of these go to the Thai splitter.
inline bool TokIsThaiPage(const CodePageSlot* page) {
    if (page == nullptr) return false;
    switch (page->codePage) {
        case 838: case 874: case 1160: case 1161: case 1162: return true;
        case NLP_CCSID_UCS2: return page->variant == kVariantThai;
        default: return false;
    }
}

}  // namespace nlp

#endif  // NLP_TOKENISE_SCANNER_INTERNAL_H
