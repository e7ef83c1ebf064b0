// The object layer of the Hungarian engine: the engine interface
// Magvon9xBase, its implementation Magvon95 (character tables and word
// analyser over one lexicon), the factory create_engine that reads a
// locale string, and the adapter HungarianChecker that the request
// handler (hungarian/hu_route.cpp) keeps per engine handle and that
// converts UTF-16 to and from the engine's byte code.
#ifndef NLP_HUNGARIAN_HU_ENGINE_H
#define NLP_HUNGARIAN_HU_ENGINE_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "hungarian/hu_analyzer.h"
#include "hungarian/hu_chartables.h"
#include "hungarian/hu_suggest.h"
#include "hungarian/hu_userdict.h"

namespace nlp::hu {

// Results of a check: 0 to 4 accepted, 5 and above not.
constexpr int kHuCheckFlagged = 0;      // found, with analysis flag bit 0; also an empty word
constexpr int kHuCheckFound = 1;
constexpr int kHuCheckPeriod = 2;       // found, the core ends in a period
constexpr int kHuCheckUserDict = 3;     // found in an attached user dictionary
constexpr int kHuCheckTooLong = 4;      // longer than 64 bytes: not analysed
constexpr int kHuCheckUnmapped = 5;     // a letter without a canonical code, or a unit without an engine byte
constexpr int kHuCheckRejected = 7;     // a segmentation rejection mark
constexpr int kHuCheckUnknown = 8;      // not found, or the analyser failed
constexpr int kHuCheckAcceptedBelow = 5;

constexpr uint32_t kHuWindowsLanguageHungarian = 1038;
constexpr uint32_t kHuEngineModeCodePage1852 = 1;
constexpr size_t kHuMaxCheckLength = 64;

// A user dictionary attached to an engine: an owner of the dictionary and
// its flags. A hit counts only when flags & 0x11 is 1.
struct UserDictRef {
    std::shared_ptr<XJUserDict> dict;
    uint32_t flags = 0;
};
using UserDictList = std::deque<UserDictRef>;
constexpr uint32_t kHuUserDictAttached = 1;
constexpr uint32_t kHuUserDictFlagMask = 0x11;

// The engine's two lists of attached dictionaries: UTF-16 words, and words
// in the engine code page (kept empty: no dictionary of that kind exists).
struct UserDictLists {
    UserDictList* utf16 = nullptr;
    UserDictList* bytes = nullptr;
};

// Asks every dictionary of `list` in turn with its case rules; when one or
// more know `word`, the last of them decides by its flags.
bool lookup_user_dicts(const UserDictList& list, const std::u16string& word);

// The sink of a suggestion call: takes one suggestion (UTF-16, host order)
// and answers whether the engine should go on producing candidates.
class CorrectionTargetBaseW {
public:
    virtual ~CorrectionTargetBaseW() = default;
    virtual bool accept(const char16_t* text, int count) {
        (void)text;
        (void)count;
        return false;
    }
};

class Magvon9xBase {
public:
    virtual ~Magvon9xBase() = default;
    virtual bool is_ready() const = 0;
    // True when the engine is not ready because memory ran out while it opened.
    virtual bool out_of_memory() const = 0;
    virtual uint32_t mode() const = 0;
    // Checks a word in the engine code page; result 0 to 8 with the core.
    virtual int check_word(const uint8_t* word, int length, int* core_start, int* core_end) = 0;
    // The same, with 7 for any of the analysis flags 0xE0.
    virtual int check_word_ex(const uint8_t* word, int length, int* core_start, int* core_end, uint32_t extra) = 0;
    // Suggestions for a word in the engine code page that the engine does
    // not know, into `sink`.
    virtual void suggest(const uint8_t* word, int length, CorrectionTargetBaseW* sink) = 0;
};

class Magvon95 final : public Magvon9xBase {
public:
    Magvon95(const char* lexicon_path, uint32_t language_id, const char* language_name, uint32_t mode,
             UserDictLists lists = {});
    ~Magvon95() override;
    Magvon95(const Magvon95&) = delete;
    Magvon95& operator=(const Magvon95&) = delete;

    bool is_ready() const override { return ready_; }
    bool out_of_memory() const override { return out_of_memory_; }
    uint32_t mode() const override { return mode_; }
    int check_word(const uint8_t* word, int length, int* core_start, int* core_end) override;
    int check_word_ex(const uint8_t* word, int length, int* core_start, int* core_end, uint32_t extra) override;
    void suggest(const uint8_t* word, int length, CorrectionTargetBaseW* sink) override;

private:
    int check(const uint8_t* word, int length, int* core_start, int* core_end, bool any_mark);

    UserDictLists lists_;
    uint32_t mode_ = 0;
    bool ready_ = false;
    bool out_of_memory_ = false;
    CharTables* tables_ = nullptr;
    Analyzer* analyzer_ = nullptr;
    Suggester* suggester_ = nullptr;
};

// An engine for `locale` ("hu", "hun_HU", "hu_HU.LAT#95", ...): language
// hu or hun, country empty, HU or HUN, script empty or LAT, no variant,
// edition empty or 95. Null for a malformed or other locale string; the
// engine may not be ready.
std::unique_ptr<Magvon9xBase> create_engine(const char* lexicon_path, const char* locale, uint32_t mode,
                                            UserDictLists lists = {});

class HungarianChecker {
public:
    HungarianChecker(const char* lexicon_path, const char* locale, uint32_t mode);
    HungarianChecker(const HungarianChecker&) = delete;
    HungarianChecker& operator=(const HungarianChecker&) = delete;

    bool is_ready() const { return engine_ != nullptr && engine_->is_ready(); }
    // True when the engine is not ready because memory ran out while it opened.
    bool out_of_memory() const { return engine_ != nullptr && engine_->out_of_memory(); }
    // Adds a reference to `owner`'s dictionary to the UTF-16 list: 1 when
    // it is there already, else 0. A null owner is never attached (1).
    int attach(const std::shared_ptr<XJUserDict>& owner);
    // Removes the reference to `owner`'s dictionary; false when none.
    bool detach(const std::shared_ptr<XJUserDict>& owner);
    // A word in the engine code page; result 0 to 8 with the core.
    int check(const uint8_t* word, int length, int* core_start, int* core_end);
    // A UTF-16 word (host order): 5 when a unit has no engine byte.
    int check_utf16(const char16_t* units, int count, int* core_start, int* core_end);
    // Suggestions for a UTF-16 word (host order) into `sink`; none when a
    // unit has no engine byte.
    void suggest_utf16(const char16_t* units, int count, CorrectionTargetBaseW* sink);

private:
    // Declared before the engine, which keeps pointers to them.
    UserDictList utf16_dicts_;
    UserDictList byte_dicts_;
    std::unique_ptr<Magvon9xBase> engine_;
};

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_ENGINE_H
