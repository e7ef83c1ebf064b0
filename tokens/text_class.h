// The content class of token texts for loops that class many (the pieces
// a split makes): the code page's tables are found once, not for every
// character.
#ifndef NLP_TOKENS_TEXT_CLASS_H
#define NLP_TOKENS_TEXT_CLASS_H

#include <cstdint>

#include "base/session.h"
#include "nlp.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {

// What ChrClassOf answers, under the session's current code page: single
// bytes from the code page's class table, two-byte codes from the column's
// lookup table (taken at the first such code), the rest from ChrClassOf.
// Valid while the session's code page, language and delimiter table stay.
class TokClassReader {
public:
    explicit TokClassReader(const NlpSession& session)
        : session_(session),
          page_(session.currentCodePage),
          classes_(page_ != nullptr ? page_->classTable : nullptr),
          wideText_(page_ != nullptr && page_->codePage == NLP_CCSID_UCS2) {}

    uint16_t Of(uint32_t code) {
        if (classes_ == nullptr) return kClassOther;
        if (code < 256 && classes_[code] < kClassLeadByte) return classes_[code];
        return PastByteTable(code);
    }

    // The content class of a text: the classes of its characters reduced to
    // 1, 2 and 4, every other class but kClassNone counted as 8. A character
    // is two bytes (the first high) in UCS-2, in two-byte text (`flags`), or
    // after a lead byte; one byte otherwise.
    [[gnu::always_inline]] uint16_t TextClass(const uint8_t* text, uint32_t length, uint16_t flags) {
        if (text == nullptr) return 0;
        uint16_t mask = 0;
        if (wideText_ || (flags & NLP_TOK_FLAG_TWO_BYTE) != 0) {
            // Every two bytes are a character; most are past the byte table.
            TakeWide();
            uint32_t i = 0;
            for (; i + 1 < length; i += 2) {
                const uint32_t code = uint32_t{text[i]} << 8 | text[i + 1];
                const uint32_t charClass =
                    code >= 256 && wide_.pages != nullptr ? ChrWideClass(wide_, static_cast<uint16_t>(code)) : Of(code);
                if (charClass != kClassNone) mask |= Reduce(charClass);
            }
            if (i < length) {
                const uint32_t charClass = Of(text[i]);
                if (charClass != kClassNone) mask |= Reduce(charClass);
            }
            return mask;
        }
        for (uint32_t i = 0; i < length;) {
            uint32_t code = text[i];
            const bool pair = i + 1 < length && classes_ != nullptr && IsLeadByteOf(classes_, code);
            if (pair) code = code << 8 | text[i + 1];
            const uint32_t charClass = Of(code);
            if (charClass != kClassNone) mask |= Reduce(charClass);
            i += pair ? 2 : 1;
        }
        return mask;
    }

    static uint16_t Reduce(uint32_t charClass) {
        return (charClass == 1 || charClass == 2 || charClass == 4) ? static_cast<uint16_t>(charClass) : 8;
    }

private:
    [[gnu::noinline]] uint16_t PastByteTable(uint32_t code) {
        if (code <= 0xFFFF) {
            TakeWide();
            if (wide_.pages != nullptr) return ChrWideClass(wide_, static_cast<uint16_t>(code));
        }
        return ChrClassOf(session_, code);
    }

    void TakeWide() {
        if (wideTaken_ || classes_ == nullptr) return;
        wide_ = ChrWideClassesOf(session_, page_->column);
        wideTaken_ = true;
    }

    const NlpSession& session_;
    const CodePageSlot* page_ = nullptr;
    const uint8_t* classes_ = nullptr;
    bool wideText_ = false;
    bool wideTaken_ = false;
    ChrWideClasses wide_{};
};

}  // namespace nlp

#endif  // NLP_TOKENS_TEXT_CLASS_H
