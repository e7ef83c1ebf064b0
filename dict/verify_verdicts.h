// The verdicts of one verification of running text (verify.cpp): each
// record verified so far, by its bytes and following character, with
// whether the verification accepted it.
#pragma once

#include <cstdint>

namespace nlp {

struct WordEngine;
struct WrdVerdicts;

// Where a word's verdict is kept or would be.
struct WrdVerdictProbe {
    uint32_t hash = 0;
    uint32_t slot = 0;
    bool open = false;  // the slot is free for the word's verdict
};

// The engine's verdicts made empty for a new operation (made at the first
// one); null when they cannot be made.
WrdVerdicts* WrdOpenVerdicts(WordEngine& engine);
void WrdFreeVerdicts(WordEngine& engine);

// The kept verdict of the word of `length` bytes at `text` followed by the
// byte `following`: true with *accepted; false with where it would go.
bool WrdFindVerdict(const WrdVerdicts& verdicts, const uint8_t* text, uint32_t length, uint8_t following,
                    WrdVerdictProbe* probe, bool* accepted);

// Keeps the verdict of a word just verified where `probe` found room;
// nothing when there is none.
void WrdKeepVerdict(WrdVerdicts& verdicts, const WrdVerdictProbe& probe, const uint8_t* text, uint32_t length,
                    uint8_t following, bool accepted);

}  // namespace nlp
