// The Hungarian route: the filter that decides which requests dictionary
// handles 50 to 69 serve, and the request handler over the process-wide
// tables of engines and user dictionaries (codes 9 and 10 open and close
// engines; 11 creates a user dictionary, 13 and 21 add and delete its
// words, 10 closes it; codes 1 and 24 verify words and running text, code
// 2 suggests). NlpEntry (core/entry.cpp) offers it the requests the Java
// route declined.
//
// The handles belong to the process, and sessions on any thread use them at
// once. One mutex guards the tables; it is held only to find, take or clear
// a slot, never while an engine works or a lexicon is read. Each engine and
// each user dictionary has a lock of its own: a request holds its engine's
// lock while it uses the engine (the analyser keeps the state of the word it
// works on, and a request attaches a user dictionary to the engine), and a
// user dictionary's lock while it adds or deletes words or an engine
// consults the dictionary; an engine's lock is always taken before a user
// dictionary's. Requests on different handles run side by side; requests on
// one handle take turns. A close takes the handle out of the table at once;
// a request still running on it keeps the engine (or dictionary) until it
// ends.
//
// The caller's UTF-16 text is read big-endian into a copy of our own; the
// caller's buffers are never written except for the records and statuses
// a request returns. Records of unknown words point into the caller's text.
#include "hungarian/hu_route.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/bytes.h"
#include "base/route_filter.h"
#include "dict/dictionary.h"
#include "hungarian/hu_engine.h"
#include "hungarian/hu_userdict.h"

namespace nlp {

namespace {

using hu::HungarianChecker;
using hu::XJUserDict;

// An engine with its lock.
struct Engine {
    explicit Engine(const char* fileName) : checker(fileName, "hu", 0) {}
    std::mutex mutex;
    HungarianChecker checker;
};

// A user dictionary with its lock; the dictionary's owner is shared with
// the engines it is attached to for a request.
struct UserDict {
    std::mutex mutex;
    std::shared_ptr<XJUserDict> dict;
};

std::mutex g_tableMutex;  // guards the three tables below

// The engines on the even indexes (handle - 50), and the indexes whose
// engine is being opened; released when the library unloads.
std::shared_ptr<Engine> g_engines[kHuHandles];
bool g_opening[kHuHandles];

// The user dictionaries on the odd indexes. Closing clears the slot; the
// last owner deletes the dictionary.
std::shared_ptr<UserDict> g_userDicts[kHuHandles];

constexpr uint16_t kUcs2 = NLP_CCSID_UCS2;
constexpr uint16_t kCodePage1250 = 1250;
constexpr size_t kMaxHandles = kRouteMaxHandles;
constexpr size_t kWordRecordSize = sizeof(NlpWordRecord);

bool IsRouteHandle(uint8_t handle) { return handle >= NLP_DICT_ID_HU_FIRST && handle <= kHuDictIdLast; }

size_t HandleCount(const NlpRequest& request) {
    return request.dictCount < kMaxHandles ? request.dictCount : kMaxHandles;
}

// The open engine at `index`, or null (an odd, closed or out-of-range index).
std::shared_ptr<Engine> EngineAt(int index) {
    if (index < 0 || index >= static_cast<int>(kHuHandles) || index % 2 != 0) return nullptr;
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    return g_engines[index];
}

// The caller's big-endian UTF-16 units of a record, in host order.
std::vector<char16_t> Units(const NlpWordRecord& record) {
    std::vector<char16_t> units(record.text != nullptr ? record.length / 2 : 0);
    const auto* p = reinterpret_cast<const uint8_t*>(record.text);
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(get16be(p + 2 * i));
    return units;
}

// Checks the request's first word record with `engine` (UTF-16 for code
// page 13488, bytes otherwise) and writes its status: NLP_RC_OK or
// NLP_RC_NOT_FOUND.
uint16_t CheckFirstWord(HungarianChecker& engine, NlpRequest& request, bool utf16) {
    NlpWordRecord& record = request.words[0];
    int start = 0, end = 0;
    int result;
    if (utf16) {
        const std::vector<char16_t> units = Units(record);
        result = engine.check_utf16(units.data(), static_cast<int>(units.size()), &start, &end);
    } else {
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.text);
        result = engine.check(bytes, bytes != nullptr ? record.length : 0, &start, &end);
    }
    record.status = result < hu::kHuCheckAcceptedBelow ? NLP_RC_OK : NLP_RC_NOT_FOUND;
    return record.status;
}

uint16_t HuCheckWord(int index, NlpRequest& request, bool utf16) {
    const std::shared_ptr<Engine> engine = EngineAt(index);
    if (engine == nullptr) return NLP_RC_BAD_DICT;
    const std::lock_guard<std::mutex> lock(engine->mutex);
    return CheckFirstWord(engine->checker, request, utf16);
}

uint16_t HuAcceptUserDict() { return NLP_RC_OK; }

// The open user dictionary at `index`, or null (an even, closed, never-made
// or out-of-range index).
std::shared_ptr<UserDict> UserDictAt(int index) {
    if (index < 0 || index >= static_cast<int>(kHuHandles) || index % 2 == 0) return nullptr;
    const std::lock_guard<std::mutex> guard(g_tableMutex);
    return g_userDicts[index];
}

// Attaches the open user dictionary of the request's first odd route
// handle, if any, to an engine whose lock the caller holds, for one
// request; holds the dictionary's lock meanwhile and detaches it on every
// exit.
class AttachedUserDict {
public:
    AttachedUserDict(HungarianChecker& engine, const NlpRequest& request) : engine_(engine) {
        for (size_t i = 0; i < HandleCount(request); ++i) {
            const uint8_t h = request.dicts[i];
            if (!IsRouteHandle(h) || h % 2 == 0) continue;
            dict_ = UserDictAt(h - NLP_DICT_ID_HU_FIRST);
            if (dict_ != nullptr) {
                lock_ = std::unique_lock<std::mutex>(dict_->mutex);
                engine_.attach(dict_->dict);
            }
            break;
        }
    }
    ~AttachedUserDict() {
        if (dict_ != nullptr) engine_.detach(dict_->dict);
    }
    AttachedUserDict(const AttachedUserDict&) = delete;
    AttachedUserDict& operator=(const AttachedUserDict&) = delete;

private:
    HungarianChecker& engine_;
    std::shared_ptr<UserDict> dict_;
    std::unique_lock<std::mutex> lock_;  // released after the detach
};

// Writes the open record of a new handle: NLP_RC_NO_OUTPUT or
// NLP_RC_BUFFER_TOO_SMALL (nothing written) when the output cannot hold it.
uint16_t CheckOpenRecordRoom(const NlpRequest& request) {
    if (request.output == nullptr) return NLP_RC_NO_OUTPUT;
    if (request.outputSize < kOpenRecordSize) return NLP_RC_BUFFER_TOO_SMALL;
    return NLP_RC_OK;
}

void WriteOpenRecord(NlpRequest& request, int index, uint16_t languageId) {
    uint8_t* out = request.output;
    out[0] = static_cast<uint8_t>(NLP_DICT_ID_HU_FIRST + index);
    out[1] = kHuOpenRecordKind;
    put16le(out + 4, languageId);
    request.outputUsed = kOpenRecordSize;
}

uint16_t CreateUserDict(NlpRequest& request) {
    const uint16_t room = CheckOpenRecordRoom(request);
    if (room != NLP_RC_OK) return room;
    int index = -1;
    {
        const std::lock_guard<std::mutex> guard(g_tableMutex);
        for (int i = 1; i < static_cast<int>(kHuHandles); i += 2) {
            if (g_userDicts[i] == nullptr) {
                index = i;
                break;
            }
        }
        if (index < 0) return NLP_RC_NO_FREE_SLOT;
        auto made = std::make_shared<UserDict>();
        made->dict = hu::make_userdict("hu", hu::kHuUserDictCodePage);
        g_userDicts[index] = std::move(made);
    }
    WriteOpenRecord(request, index, request.languageId);
    return NLP_RC_OK;
}

// The word of a record for codes 13 and 21: its whole units (an odd last
// byte is dropped), up to the first zero unit.
std::u16string RecordWord(const NlpWordRecord& record) {
    const std::vector<char16_t> units = Units(record);
    size_t n = 0;
    while (n < units.size() && units[n] != 0) ++n;
    return std::u16string(units.data(), n);
}

// Codes 13 and 21: every word record added to or deleted from the user
// dictionary; whether a word was there is not reported.
uint16_t ChangeWords(NlpRequest& request, bool add) {
    if (request.dictCount != 1) return NLP_RC_BAD_DICT_COUNT;
    if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_NO_WORDS;
    const std::shared_ptr<UserDict> slot = UserDictAt(request.dicts[0] - NLP_DICT_ID_HU_FIRST);
    if (slot == nullptr) return NLP_RC_BAD_DICT;
    const std::lock_guard<std::mutex> lock(slot->mutex);
    XJUserDict& dict = *slot->dict;
    for (size_t i = 0; i < request.wordCount; ++i) {
        const std::u16string word = RecordWord(request.words[i]);
        if (add) {
            dict.insert(word);
        } else {
            dict.remove(word);
        }
    }
    return NLP_RC_OK;
}

// Keeps an even index taken while its engine opens, outside the table's
// lock (the lexicon is read meanwhile); gives it back on every exit but the
// one that stores the engine.
class OpeningSlot {
public:
    // Takes the first even index that holds no engine and is not being
    // opened; taken() is false when there is none.
    OpeningSlot() {
        const std::lock_guard<std::mutex> guard(g_tableMutex);
        for (int i = 0; i < static_cast<int>(kHuHandles); i += 2) {
            if (g_engines[i] == nullptr && !g_opening[i]) {
                index_ = i;
                g_opening[i] = true;
                return;
            }
        }
    }
    ~OpeningSlot() {
        if (index_ < 0) return;
        const std::lock_guard<std::mutex> guard(g_tableMutex);
        g_opening[index_] = false;
    }
    OpeningSlot(const OpeningSlot&) = delete;
    OpeningSlot& operator=(const OpeningSlot&) = delete;

    bool taken() const { return index_ >= 0; }
    int index() const { return index_; }
    void Store(std::shared_ptr<Engine> engine) {
        const std::lock_guard<std::mutex> guard(g_tableMutex);
        g_engines[index_] = std::move(engine);
        g_opening[index_] = false;
        index_ = -1;
    }

private:
    int index_ = -1;
};

uint16_t OpenEngine(NlpRequest& request) {
    const uint16_t room = CheckOpenRecordRoom(request);
    if (room != NLP_RC_OK) return room;
    OpeningSlot slot;
    if (!slot.taken()) return NLP_RC_NO_FREE_SLOT;
    const int index = slot.index();
    const char* fileName = request.fileName;  // the request is packed: no reference to its field
    auto engine = std::make_shared<Engine>(fileName);
    if (!engine->checker.is_ready()) {
        return engine->checker.out_of_memory() ? NLP_RC_NO_MEMORY : NLP_RC_BAD_FORMAT;
    }
    slot.Store(std::move(engine));
    WriteOpenRecord(request, index, kHuEngineLanguageId);
    putPtr(request.output + kOpenRecordPath, reinterpret_cast<uintptr_t>(fileName));
    return NLP_RC_OK;
}

uint16_t Close(NlpRequest& request) {
    if (request.dictCount != 1) return NLP_RC_BAD_DICT_COUNT;
    const int index = request.dicts[0] - NLP_DICT_ID_HU_FIRST;
    if (index < 0 || index >= static_cast<int>(kHuHandles)) return NLP_RC_BAD_DICT;
    // Moved out under the lock, released after it: a request still running
    // on the handle releases it last.
    std::shared_ptr<UserDict> dict;
    std::shared_ptr<Engine> engine;
    {
        const std::lock_guard<std::mutex> guard(g_tableMutex);
        if (index % 2 != 0) {
            dict = std::move(g_userDicts[index]);  // nothing consults a closed dictionary
        } else {
            engine = std::move(g_engines[index]);
        }
    }
    return dict != nullptr || engine != nullptr ? NLP_RC_OK : NLP_RC_BAD_DICT;
}

uint16_t CheckWithHandles(NlpRequest& request) {
    if (request.codePage != kCodePage1250) return NLP_RC_NOT_AVAILABLE;
    if (request.dictCount < 1 || request.dictCount > kMaxHandles) return NLP_RC_BAD_DICT_COUNT;
    if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_NO_WORDS;
    for (size_t i = 0; i < request.dictCount; ++i) {
        const int index = request.dicts[i] - NLP_DICT_ID_HU_FIRST;
        if (index > 0 && index % 2 != 0) return HuAcceptUserDict();
        const uint16_t status = HuCheckWord(index, request, false);
        if (status != NLP_RC_NOT_FOUND) return status;
    }
    return NLP_RC_NOT_FOUND;
}

bool IsTextSeparator(char16_t u) { return u == 0x20 || (u >= 9 && u <= 13); }

// Running text of code 1: one unknown-word record per word the engine does
// not accept. NLP_RC_FULL when a record no longer fits.
uint16_t VerifyText(HungarianChecker& engine, NlpRequest& request) {
    if (request.codePage != kUcs2) return NLP_RC_NOT_AVAILABLE;
    const NlpWordRecord& text = request.words[0];
    const std::vector<char16_t> units = Units(text);
    const size_t room = request.output != nullptr ? request.outputSize : 0;
    size_t from = 0;
    while (from < units.size()) {
        size_t to = from;
        while (to < units.size() && !IsTextSeparator(units[to])) ++to;
        if (to > from) {
            int start = 0, end = 0;
            const int result = engine.check_utf16(units.data() + from, static_cast<int>(to - from), &start, &end);
            if (result >= hu::kHuCheckAcceptedBelow) {
                if (room < kWordRecordSize || request.outputUsed > room - kWordRecordSize) return NLP_RC_FULL;
                uint8_t* out = request.output + request.outputUsed;
                putPtr(out + offsetof(NlpWordRecord, text),
                       reinterpret_cast<uintptr_t>(text.text + 2 * (from + static_cast<size_t>(start))));
                put16le(out + offsetof(NlpWordRecord, length), static_cast<uint16_t>(2 * (end - start)));
                put16le(out + offsetof(NlpWordRecord, status), NLP_RC_NOT_FOUND);
                out[offsetof(NlpWordRecord, following)] = 0;
                request.count += 1;
                request.outputUsed += kWordRecordSize;
            }
        }
        from = to + 1;
    }
    return NLP_RC_OK;
}

uint16_t Verify(NlpRequest& request) {
    request.count = 0;
    request.outputUsed = 0;
    if (request.dictCount < 1 || request.dictCount > kMaxHandles) return NLP_RC_BAD_DICT_COUNT;
    if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_NO_WORDS;
    const bool utf16 = request.codePage == kUcs2;
    std::shared_ptr<Engine> engine;
    bool userDictOnly = false;
    if (request.dictCount == 1) {
        const int index = request.dicts[0] - NLP_DICT_ID_HU_FIRST;
        if (index < 0 || index >= static_cast<int>(kHuHandles)) return NLP_RC_BAD_DICT;
        if (index % 2 != 0) {
            userDictOnly = true;
        } else {
            engine = EngineAt(index);
        }
        if (request.inputForm != NLP_FORM_TEXT) {
            return userDictOnly ? HuAcceptUserDict() : HuCheckWord(index, request, utf16);
        }
    } else {
        for (size_t i = 0; i < request.dictCount; ++i) {
            if (IsRouteHandle(request.dicts[i]) && request.dicts[i] % 2 == 0) {
                engine = EngineAt(request.dicts[i] - NLP_DICT_ID_HU_FIRST);
                if (engine == nullptr) return NLP_RC_BAD_DICT;
                break;
            }
        }
        if (engine == nullptr) return NLP_RC_BAD_DICT;
        const std::lock_guard<std::mutex> lock(engine->mutex);
        const AttachedUserDict attached(engine->checker, request);
        if (request.inputForm != NLP_FORM_TEXT) return CheckFirstWord(engine->checker, request, utf16);
        return VerifyText(engine->checker, request);
    }
    if (engine == nullptr) return NLP_RC_BAD_DICT;
    const std::lock_guard<std::mutex> lock(engine->mutex);
    return VerifyText(engine->checker, request);
}

// Code 2: the suggestion block {u8 L; the word as given; u8 engine handle;
// three zero bytes; u8 count; the suggestions}. NLP_RC_NO_ENTRY without a
// suggestion, NLP_RC_OK with some, NLP_RC_FULL when the output filled up.
uint16_t Suggest(NlpRequest& request) {
    request.count = 0;
    if (request.dictCount < 1 || request.dictCount > kMaxHandles) return NLP_RC_BAD_DICT_COUNT;
    if (request.wordCount != 1 || request.words == nullptr) return NLP_RC_NO_WORDS;
    if (request.inputForm != NLP_FORM_WORD_LIST) return NLP_RC_BAD_INPUT_FORM;
    request.outputUsed = 0;
    const NlpWordRecord& word = request.words[0];
    const size_t length = word.text != nullptr ? word.length : 0;
    if (length > kHuMaxSuggestionBytes) return NLP_RC_NO_ENTRY;
    if (request.output == nullptr) return NLP_RC_NO_OUTPUT;
    const size_t header = 1 + length + 5;
    if (request.outputSize < header) return NLP_RC_BUFFER_TOO_SMALL;
    uint8_t* out = request.output;
    out[0] = static_cast<uint8_t>(length);
    if (length > 0) std::memcpy(out + 1, word.text, length);
    request.status = NLP_RC_NO_ENTRY;
    request.moreToCome = 0;
    std::shared_ptr<Engine> engine;
    uint8_t engineHandle = 0;
    for (size_t i = 0; i < request.dictCount; ++i) {
        const uint8_t h = request.dicts[i];
        if (IsRouteHandle(h) && h % 2 == 0) {
            engine = EngineAt(h - NLP_DICT_ID_HU_FIRST);
            engineHandle = h;
            break;
        }
    }
    if (engine == nullptr) return NLP_RC_BAD_DICT;
    out[1 + length] = engineHandle;
    std::memset(out + 2 + length, 0, 3);
    const size_t countAt = 1 + length + 4;
    out[countAt] = 0;
    size_t position = header;
    {
        const std::lock_guard<std::mutex> lock(engine->mutex);
        const AttachedUserDict attached(engine->checker, request);
        const std::vector<char16_t> units = Units(word);
        CorrectionTarget sink(request, position, countAt);
        engine->checker.suggest_utf16(units.data(), static_cast<int>(units.size()), &sink);
    }
    request.outputUsed = static_cast<uint32_t>(position);
    return request.status;
}

uint16_t Serve(NlpRequest& request) {
    switch (request.function) {
        case NLP_FN_OPEN_DICT: return OpenEngine(request);
        case NLP_FN_CLOSE_DICT: return Close(request);
        case NLP_FN_GET_STORED_DATA: return CheckWithHandles(request);
        case NLP_FN_VERIFY: return Verify(request);
        case NLP_FN_CREATE_USER_DICT: return CreateUserDict(request);
        case NLP_FN_ADD_WORDS: return ChangeWords(request, true);
        case NLP_FN_DELETE_WORDS: return ChangeWords(request, false);
        case NLP_FN_SUGGEST: return Suggest(request);
        default:
            return NLP_RC_BAD_FUNCTION;
    }
}

}  // namespace

bool CorrectionTarget::accept(const char16_t* text, int count) {
    uint8_t* out = request_.output;
    if (full_ || out[countAt_] >= kHuMaxSuggestions) return false;
    const size_t bytes = 2 * static_cast<size_t>(count);
    if (bytes > kHuMaxSuggestionBytes) return true;
    if (1 + bytes > request_.outputSize - position_) {
        request_.status = NLP_RC_FULL;
        full_ = true;
        return false;
    }
    request_.status = NLP_RC_OK;
    request_.count += 1;
    out[countAt_] += 1;
    out[position_] = static_cast<uint8_t>(bytes);
    for (int i = 0; i < count; ++i) put16be(out + position_ + 1 + 2 * static_cast<size_t>(i), text[i]);
    position_ += 1 + bytes;
    return out[countAt_] < kHuMaxSuggestions;
}

uint16_t HuCheckFileHeader(const char* path) { return RouteProbeFile(path, 2, 0, "XJ", 2); }

uint16_t HuFilterRequest(NlpRequest& request) {
    static constexpr RouteFilter kHuRoute{NLP_DICT_ID_HU_FIRST, kHuDictIdLast, HuCheckFileHeader};
    return RouteFilterRequest(request, kHuRoute);
}

uint16_t HuDispatch(NlpRequest& request) {
    try {
        return Serve(request);
    } catch (const std::bad_alloc&) {
        return NLP_RC_NO_MEMORY;
    } catch (...) {
        return NLP_RC_INTERNAL;
    }
}

}  // namespace nlp
