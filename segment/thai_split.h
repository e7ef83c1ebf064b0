// Thai splitting: the runs of Thai text that the tokeniser hands over are
// cut into words with the session's Thai automaton.
#ifndef NLP_SEGMENT_THAI_SPLIT_H
#define NLP_SEGMENT_THAI_SPLIT_H

#include <cstdint>

namespace nlp {

struct NlpSession;
struct AutData;
struct AutWorkArea;

// Splits the NUL-terminated letter codes of `text` into at most
// `maxAlternatives` alternatives (0 counts as 1; above 20 answers 0) and
// writes them to `out`, never more than `capacity` bytes: each alternative
// its words separated by the mapped blank and ended by the mapped carriage
// return (the output map of the tool-made automata gives 191 and 255); a
// NUL follows when room is left. Words begin and end only where Thai
// character clusters do (ThClusterStops). When no alternative covers the
// text, it is written as one alternative, stretch by stretch: from where
// the walk can start, the words up to the furthest word boundary it reaches
// (the alternative with the fewest words, the first of equals); where no
// word begins, the clusters up to the next one where a word does (or the
// end) are one word. Characters the automaton has no symbol for are passed
// over so, with their clusters. Answers the number of alternatives
// written; 0 when no word was found anywhere or the words do not fit (the
// text is then copied to `out` unchanged, as far as it fits).
uint32_t ThSegmentText(const AutData& data, AutWorkArea& area, const uint8_t* text, uint32_t maxAlternatives,
                       uint8_t* out, uint32_t capacity);

// Marks in stops[0..count] where the Thai character clusters of the
// `count` letter codes begin (1) and where not (0); stops[0] and
// stops[count] are 1. A letter code that is no Thai character is a cluster
// of its own.
void ThClusterStops(const uint8_t* letters, uint32_t count, uint8_t* stops);

// ThClusterStops of `length` letter codes ended by a 0 byte (text[length]).
void ThClusterStopsOfText(const uint8_t* text, uint32_t length, uint8_t* stops);

// The tokeniser's Thai splitter (TokSegmenters::thaiSplit): ThSegmentText
// over the `count` letter codes with the session's Thai automaton, written
// as the one alternative the tokeniser takes, the one with the fewest words
// (the first of equals).
// NLP_RC_OK with *alternatives, or NLP_RC_NOT_AVAILABLE when the session has
// no Thai automaton dictionary loaded.
uint16_t ThSplitSpan(NlpSession& session, const uint8_t* letters, uint32_t count, uint32_t maxAlternatives,
                     uint8_t* out, uint32_t capacity, uint32_t* alternatives);

}  // namespace nlp

#endif  // NLP_SEGMENT_THAI_SPLIT_H
