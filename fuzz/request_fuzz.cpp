// libFuzzer target: a host that submits whatever the input says through the
// exports. Each input opens a session and a small compiled dictionary, then
// runs its steps (fuzz/request_input.h): tokenisation in any code page and
// language with a walk of every token, component and property through every
// accessor; the word operations on the dictionary; user dictionaries
// created, opened and closed; accessors with any id; requests of any
// function code with any counts and options; the other exports. Every
// address field points at a buffer of exactly the size the request states
// (or is null), so the sanitizers catch any access outside what the caller
// gave, and every call must leave the bytes it reports used within the
// output area. Built with NLP_FUZZ (clang, ASan and UBSan);
// scripts/test-all.sh runs it on the seeds of fuzz/make_request_seeds.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nlp.h"
#include "platform/platform.h"
#include "fuzz/request_input.h"
#include "tools/dict_builder.h"

namespace {

using nlp::fuzz::Reader;

// The position in this table is what an input stores, so reordering it changes what existing seeds
// do. It has 29 entries, and the seed writer counts its raw requests from 0 to 28; a longer table
// needs that bound raised too. The last three entries are plain numbers instead of named codes.
constexpr uint16_t kFunctions[] = {
    NLP_FN_VERIFY, NLP_FN_SUGGEST, NLP_FN_HYPHENATE, NLP_FN_DEHYPHENATE, NLP_FN_RELATED, NLP_FN_DECOMPOSE,
    NLP_FN_OPEN_DICT, NLP_FN_CLOSE_DICT, NLP_FN_CREATE_USER_DICT, NLP_FN_ADD_WORDS, NLP_FN_LOOKUP,
    NLP_FN_WORD_INFO, NLP_FN_ADD_PAIRS, NLP_FN_DELETE_WORDS, NLP_FN_LIST_USER_WORDS, NLP_FN_SAVE_USER_DICT,
    NLP_FN_GET_STORED_DATA, NLP_FN_LOOKUP_INFO, NLP_FN_PHRASE_LOOKUP, NLP_FN_TEXT_CONTINUE, NLP_FN_TOKENIZE,
    NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL, NLP_FN_PROOF, NLP_FN_PROOF_EXTENDED, NLP_FN_SUGGEST_EX, 6, 7, 0x1234,
};
// The seed writer's word steps use indexes 0 to 6 of this table, for instance 3 with "foot-" and
// "ball" for NLP_FN_DEHYPHENATE and 5 with "new" and "york" for NLP_FN_PHRASE_LOOKUP. New entries
// belong at the end, though the modulo in Pick still shifts bytes of 16 and more.
constexpr uint16_t kWordFunctions[] = {
    NLP_FN_VERIFY, NLP_FN_SUGGEST, NLP_FN_HYPHENATE, NLP_FN_DEHYPHENATE, NLP_FN_DECOMPOSE, NLP_FN_PHRASE_LOOKUP,
    NLP_FN_SUGGEST_EX, NLP_FN_ADD_WORDS, NLP_FN_DELETE_WORDS, NLP_FN_LIST_USER_WORDS, NLP_FN_GET_STORED_DATA,
    NLP_FN_ADD_PAIRS, NLP_FN_RELATED, NLP_FN_LOOKUP, NLP_FN_WORD_INFO, NLP_FN_LOOKUP_INFO,
};
// The seed with a lead byte at the end of a segment relies on index 5 being 949, and the one with
// zero bytes in its text on index 9 being 13488.
constexpr uint16_t kCodePages[] = {850, 437, 1252, 819, 500, 949, 932, 936, 950, 13488, 874, 1208, 0, 37, 1051, 1386};
constexpr uint16_t kLanguages[] = {6011, 5991, 4841, 7013, 9771, 3820, 5942, 6156, 10564, 4029, 4030, 11438, 0, 1};

template <typename T, size_t N>
T Pick(const T (&table)[N], uint8_t byte) {
    // The modulo makes any byte a valid index, so no input is rejected. With the 14 languages,
    // byte 200 gives 200 % 14 = 4, which is 9771.
    return table[byte % N];
}

// A block of exactly `size` bytes, filled from `text` (and zeros after it).
std::unique_ptr<uint8_t[]> Exact(size_t size, const std::string& text = std::string()) {
    // make_unique clears the array, which supplies the zeros after the text. Size 0 still gives a
    // non-null address, with no byte behind it that may be read.
    auto block = std::make_unique<uint8_t[]>(size);
    // A text longer than the block is cut. Callers that need a terminated string ask for one byte
    // more than the text and get a zero there.
    std::memcpy(block.get(), text.data(), std::min(size, text.size()));
    return block;
}

// The state that steps hand to each other within one input. The directory lasts for the whole
// process; the rest is reset by OpenSession and CloseSession, so one input doesn't see the handles
// or tokens of another.
struct World {
    std::string directory;                         // the current directory of the run
    uint16_t session = 0;
    // 0 when the dictionary could not be opened or a step has closed it. Later dictionary lists
    // then carry the 0 as a handle.
    uint8_t dictionary = 0;                        // the compiled dictionary's handle
    // Handles from successful create and open requests, removed again when a close succeeds. Raw
    // requests that open or close dictionaries do not update it.
    std::vector<uint8_t> userHandles;
    uint16_t firstToken = 0;                       // of the last tokenisation
    // What results and continuations may point into (output buffers, the
    // records and their texts), kept until the session closes, as a host
    // keeps the blocks of a request it may continue.
    std::vector<std::unique_ptr<uint8_t[]>> alive;
    // A vector is not resized once GiveRecords has taken its data(), so request.words and
    // lastWords stay valid until CloseSession clears this list.
    std::vector<std::unique_ptr<std::vector<NlpWordRecord>>> records;
    // The records of the last tokenisation, which a continuation comes with.
    NlpWordRecord* lastWords = nullptr;
    uint16_t lastWordCount = 0;

    // Takes ownership and returns the plain address. When the list grows only the owning pointers
    // move, so addresses handed out earlier stay good.
    uint8_t* Keep(std::unique_ptr<uint8_t[]> block) {
        alive.push_back(std::move(block));
        return alive.back().get();
    }
};

World g_world;

// Submits the request; the used bytes must lie within the output area.
void Submit(NlpRequest& request) {
    // Size and address are noted before the call, so the check holds the result against what was
    // given even if the call changes these fields.
    const uint32_t size = request.outputSize;
    const uint8_t* output = request.output;
    NlpEntry(&request);
    if (request.outputUsed > size || (output == nullptr && request.outputUsed != 0)) {
        std::fprintf(stderr, "function %#x: %u bytes used of an output area of %u\n", request.function,
                     request.outputUsed, size);
        // Aborting makes libFuzzer report a crash and keep the input, as it does for a sanitizer
        // finding.
        std::abort();
    }
}

// Starts from all zeros, so any pointer or count a step doesn't set is null or 0. The handle is
// the current session's, which is 0 while none is open; that is the case when OpenSession calls
// this.
NlpRequest NewRequest(uint16_t function) {
    NlpRequest request;
    std::memset(&request, 0, sizeof request);
    request.function = function;
    request.handle = g_world.session;
    request.codePage = 850;
    return request;
}

// Gives the request an output area of exactly `size` bytes (none for 0
// when `nullWhenEmpty`).
void GiveOutput(NlpRequest& request, uint16_t size, bool nullWhenEmpty) {
    // Bounds the area to 8191 bytes: 8000 stays as it is, 8192 becomes 0. Size 0 then means either
    // a null address or a non-null block of no bytes, as the caller chooses.
    size %= 8192;
    if (size == 0 && nullWhenEmpty) return;
    request.output = g_world.Keep(Exact(size));
    request.outputSize = size;
}

// Reads a different number of bytes for each kind: none more for 0 to 2, one for 3 and 4, 21 for
// the rest. What follows in the input shifts accordingly, so the seed writer has to match it.
void GiveDictionaries(Reader& in, NlpRequest& request) {
    const uint8_t kind = in.Byte() % nlp::fuzz::kDictListKinds;
    std::vector<uint8_t> list;
    switch (kind) {
        case 0: break;
        case 1: list = {g_world.dictionary}; break;
        case 2:
            list = {g_world.dictionary};
            list.insert(list.end(), g_world.userHandles.begin(), g_world.userHandles.end());
            break;
        case 3: list = {in.Byte()}; break;
        case 4: list = {g_world.dictionary, in.Byte()}; break;
        default:
            for (int i = 0; i < 20; ++i) list.push_back(in.Byte());
            // Gives a count of 20 to 22 over 20 handles. The early return keeps this count from
            // being replaced by the list's size at the end.
            request.dictCount = static_cast<uint16_t>(20 + in.Byte() % 3);  // more than the list holds
            std::memcpy(request.dicts, list.data(), list.size());
            return;
    }
    // Kind 2 adds every open user handle, which can be more than the request has room for, so the
    // list is cut before it is copied.
    list.resize(std::min<size_t>(list.size(), sizeof request.dicts));
    if (!list.empty()) std::memcpy(request.dicts, list.data(), list.size());
    request.dictCount = static_cast<uint16_t>(list.size());
}

// Records over texts in exactly-sized blocks; texts read as
// {length, bytes, flags} (tokenisation segments: {kind, length, bytes}). A
// tokenisation that continues the last one comes with that one's records.
void GiveRecords(Reader& in, NlpRequest& request, size_t count, bool segments, bool tokenises) {
    // Sized once at the start, so the loop fills the records in place and their address can go
    // into the request.
    auto records = std::make_unique<std::vector<NlpWordRecord>>(count);
    for (NlpWordRecord& record : *records) {
        const uint8_t kind = segments ? in.Byte() : 0;
        const std::string text = in.Bytes(in.Byte());
        // The block ends with the text's last byte and has no terminating zero, so a read beyond
        // the stated length is caught.
        record.text = reinterpret_cast<const char*>(g_world.Keep(Exact(text.size(), text)));
        // Taken from the text obtained, not from the length asked for, so it matches the block
        // even if the input ends early.
        record.length = static_cast<uint16_t>(text.size());
        // Most bytes give kind 1, the one the seeds use. Only multiples of 8 choose another way:
        // 16 gives 16 / 8 % 7 = 2, and 56 gives 7 % 7 = 0.
        record.kind = segments ? static_cast<uint8_t>(kind % 8 == 0 ? kind / 8 % 7 : 1) : 0;
        if (!segments) record.groupFlags = in.Byte();
    }
    request.words = records->empty() ? nullptr : records->data();
    request.wordCount = static_cast<uint16_t>(count);
    g_world.records.push_back(std::move(records));
    if (!tokenises) return;
    // The new records have been read and kept by now, so a continuation uses up the same input as
    // a fresh request; they just aren't submitted. Only the value 1 counts here: a raw request
    // with 2, or one after a tokenisation without records, goes in with its own.
    if (request.continuation == 1 && g_world.lastWords != nullptr) {
        request.words = g_world.lastWords;
        request.wordCount = g_world.lastWordCount;
    } else {
        g_world.lastWords = request.words;
        g_world.lastWordCount = request.wordCount;
    }
}

// ---- Reading chains back --------------------------------------------------------

void ReadToken(uint16_t token, int depth) {
    // Return codes are mostly ignored, since the token may be any id. The results start at 0, so a
    // call that fails without setting one leaves a usable value.
    const uint16_t h = g_world.session;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uintptr_t address = 0;
    NlpGetTokenType(h, token, &u16);
    for (uint32_t filter : {255u, 254u, 1u, 2u, 8u}) NlpGetTokenLen(h, token, filter, &u16);
    NlpGetContent(h, token, &u16);
    NlpGetStringAddr(h, token, &address);
    NlpGetStringFlag(h, token, &u16);
    NlpGetNumTrail(h, token, &u16);
    NlpGetBeginType(h, token, &u32);
    uint16_t length = 0;
    NlpGetTokenLen(h, token, 255, &length);
    // Buffers of no bytes, too few, exactly the length and three more, each with several filters.
    // Every one is a block of its own, so writing one byte too many is caught.
    for (uint32_t size : {0u, 1u, 3u, static_cast<uint32_t>(length), static_cast<uint32_t>(length) + 3u}) {
        for (uint32_t filter : {255u, 254u, 1u}) {
            auto buffer = Exact(size);
            NlpGetString(h, token, reinterpret_cast<char*>(buffer.get()), size, filter);
        }
    }
    uint32_t count = 0;
    NlpGetNumComponent(h, token, &count);
    // Goes one past the reported count, so a count of 3 asks for 0 to 4 and both ends are tried
    // whether numbering starts at 0 or 1. The limit of 64 bounds the work when the count is large.
    for (uint32_t n = 0; n <= count + 1 && n < 64; ++n) {
        uint16_t component = 0;
        // A token that names itself is not followed, and the depth stops at 3, so components that
        // form a loop cannot recurse without end.
        if (NlpGetComponent(h, token, n, &component) == NLP_RC_OK && component != token && depth < 3) {
            ReadToken(component, depth + 1);
        }
    }
    for (uint32_t code : {0u, 0x2001u, 0x3012u}) {
        uint16_t property = 0;
        if (NlpGetFirstProperty(h, token, code, &property) != NLP_RC_OK) continue;
        // The limit ends the walk even if the properties form a ring.
        for (int k = 0; k < 256 && property != 0; ++k) {
            uint16_t found = 0;
            uintptr_t value = 0;
            NlpGetPval(h, property, &found, &value);
            uint16_t next = 0;
            // Asks for the next property with the same code just to exercise the call. The walk
            // goes on with the result of the following call, which passes 0 as the code.
            NlpGetNextProperty(h, property, found, &next);
            if (NlpGetNextProperty(h, property, 0, &next) != NLP_RC_OK) break;
            property = next;
        }
    }
}

// Follows the chain forward from firstToken, reading each token, then goes back from the last
// token read. An id of 0 ends either direction, and with firstToken 0 neither loop runs. The 4000
// steps bound a chain that loops.
void WalkChain() {
    const uint16_t h = g_world.session;
    uint16_t token = g_world.firstToken;
    uint16_t last = 0;
    for (int steps = 0; token != 0 && steps < 4000; ++steps) {
        ReadToken(token, 0);
        last = token;
        uint16_t next = 0;
        if (NlpGetNextToken(h, token, &next) != NLP_RC_OK) break;
        token = next;
    }
    for (int steps = 0; last != 0 && steps < 4000; ++steps) {
        uint16_t prev = 0;
        if (NlpGetPrevToken(h, last, &prev) != NLP_RC_OK) break;
        last = prev;
    }
}

// ---- Steps ------------------------------------------------------------------------

void Tokenise(Reader& in) {
    // The seeds use index 1 for words and 2 for the full function. The bytes below are read in the
    // order in which Tokenise in make_request_seeds.cpp writes them, so both must change together.
    static constexpr uint16_t kTokenise[] = {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL};
    NlpRequest request = NewRequest(Pick(kTokenise, in.Byte()));
    request.codePage = Pick(kCodePages, in.Byte());
    request.languageId = Pick(kLanguages, in.Byte());
    // Bit 0 is the abbreviation check, bit 1 continuation, bits 2 to 4 the step limit and bit 7
    // the input form. The seed value 2 | 4 means continue with a step limit of 1.
    const uint8_t flags = in.Byte();
    request.abbrevCheck = flags & 1;
    request.continuation = (flags >> 1) & 1;
    request.stepLimit = (flags >> 2) & 7;
    request.inputForm = flags >> 7;
    GiveOutput(request, in.U16(), true);
    GiveDictionaries(in, request);
    // Has to come after continuation is set, since that decides whose records the request gets.
    // The count is 0 to 6 segments.
    GiveRecords(in, request, in.Byte() % 7, true, true);
    Submit(request);
    // Stored whatever the status, so WalkChain and later accessor steps also work with the id a
    // failed request leaves.
    g_world.firstToken = request.chainId;
    WalkChain();
}

// One request on a list of up to four words. Its options are packed into a few bytes, read in the
// order in which Word in make_request_seeds.cpp writes them.
void WordOperation(Reader& in) {
    NlpRequest request = NewRequest(Pick(kWordFunctions, in.Byte()));
    request.codePage = Pick(kCodePages, in.Byte());
    request.languageId = Pick(kLanguages, in.Byte());
    request.inputForm = in.Byte() % 4 == 0 ? NLP_FORM_TEXT : NLP_FORM_WORD_LIST;
    const uint8_t switches = in.Byte();
    // Inverted: a zero switches byte, as in the seeds, turns verifying on.
    request.verifySwitch = (switches & 1) == 0;
    request.nextWordClassSwitch = (switches >> 1) & 1;
    request.nextWordOption = (switches >> 2) & 1;
    request.continuation = (switches >> 3) & 1;
    request.fetchOption = (switches >> 4) & 1;
    // The same byte fills the separate options and the combined field: 6 gives option 1 off,
    // option 2 on, option 3 equal to 1 and suggestOptions 6.
    const uint8_t suggest = in.Byte();
    request.suggestOption1 = suggest & 1;
    request.suggestOption2 = (suggest >> 1) & 1;
    request.suggestOption3 = suggest >> 2;
    request.suggestOptions = suggest;
    const uint8_t hyphen = in.Byte();
    request.hyphenFlag1 = hyphen & 1;
    request.hyphenFlag2 = (hyphen >> 1) & 1;
    request.decomposeOption = (hyphen >> 2) & 1;
    request.addWordsParam = hyphen >> 3;
    request.hyphenParam = in.Byte();
    request.hyphenPosition = in.Byte();
    GiveOutput(request, in.U16(), false);
    GiveDictionaries(in, request);
    // Continuation may be set here too, but with tokenises false the request keeps its own records
    // and lastWords stays untouched.
    GiveRecords(in, request, in.Byte() % 5, false, false);
    Submit(request);
}

// Names of user dictionaries, all inside the run's directory.
std::string UserName(uint8_t which) {
    // The bare names rely on the current directory being the run's. They cover a name without
    // extension, the compiled dictionary itself, a file that is absent unless an earlier step made
    // it, and a directory that doesn't exist.
    switch (which % 7) {
        case 0: return "u0";
        case 1: return "u1.adb";
        case 2: return g_world.directory + "/u2.adb";
        case 3: return "en.dic";
        case 4: return "missing.adb";
        case 5: return "no-such-dir/x.adb";
        default: return g_world.directory + "/u3";
    }
}

// Action 0 creates, 1 opens, 2 closes a handle known to be open and 3 closes whatever number the
// input gives. All fields are read before the action is looked at, so the step takes the same six
// bytes each time.
void UserDictionary(Reader& in) {
    const uint8_t action = in.Byte() % 4;
    const std::string name = UserName(in.Byte());
    const uint16_t language = Pick(kLanguages, in.Byte());
    const uint16_t size = in.U16();
    const uint8_t handle = in.Byte();
    NlpRequest request = NewRequest(action == 0 ? NLP_FN_CREATE_USER_DICT
                                    : action == 1 ? NLP_FN_OPEN_DICT
                                                  : NLP_FN_CLOSE_DICT);
    request.fileName = reinterpret_cast<const char*>(g_world.Keep(Exact(name.size() + 1, name)));
    request.languageId = language;
    if (action == 2 || action == 3) {
        request.dictCount = 1;
        // Without open user dictionaries action 2 uses the raw number, which also avoids a modulo
        // by zero.
        request.dicts[0] = action == 2 && !g_world.userHandles.empty()
                               ? g_world.userHandles[handle % g_world.userHandles.size()]
                               : handle;
    }
    GiveOutput(request, static_cast<uint16_t>(size % 64), false);
    Submit(request);
    // The handle is the first output byte, so it is read only if the request reports at least one
    // byte used. With a size of 0 there is none to read.
    if ((action == 0 || action == 1) && request.status == NLP_RC_OK && request.outputUsed >= 1) {
        g_world.userHandles.push_back(request.output[0]);
    }
    if (action >= 2 && request.status == NLP_RC_OK) {
        std::erase(g_world.userHandles, request.dicts[0]);
        // Action 3 can hit the compiled dictionary. Its handle is then forgotten, so later lists
        // don't name it as if it were open.
        if (request.dicts[0] == g_world.dictionary) g_world.dictionary = 0;
    }
}

// Makes up to 31 calls of five bytes each: accessor, id and argument. Ids may be stale or
// invented; the calls just have to stay within bounds.
void Accessors(Reader& in) {
    const uint16_t h = g_world.session;
    for (int calls = in.Byte() % 32; calls > 0; --calls) {
        const uint8_t which = in.Byte();
        uint16_t id = in.U16();
        const uint16_t argument = in.U16();
        // Bit 7 turns the id into an offset of 0 to 255 from the last chain's first token. The bit
        // still counts in the modulo below: 0x80 alone is 128 % 15 = 8, NlpGetNumTrail.
        if ((which & 0x80) != 0) id = static_cast<uint16_t>(g_world.firstToken + (id & 0xFF));  // near real nodes
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        uintptr_t address = 0;
        switch (which % 15) {
            case 0: NlpGetNextToken(h, id, &u16); break;
            case 1: NlpGetPrevToken(h, id, &u16); break;
            case 2: NlpGetTokenType(h, id, &u16); break;
            case 3: NlpGetTokenLen(h, id, argument, &u16); break;
            case 4: NlpGetContent(h, id, &u16); break;
            case 5: {
                // One argument gives both size and filter: 1000 means 100 bytes and filter 1000 >>
                // 9 = 1.
                const uint32_t size = argument % 300;
                auto buffer = Exact(size);
                NlpGetString(h, id, reinterpret_cast<char*>(buffer.get()), size, argument >> 9);
                break;
            }
            case 6: NlpGetStringAddr(h, id, &address); break;
            case 7: NlpGetStringFlag(h, id, &u16); break;
            case 8: NlpGetNumTrail(h, id, &u16); break;
            case 9: NlpGetBeginType(h, id, &u32); break;
            case 10: NlpGetComponent(h, id, argument, &u16); break;
            case 11: NlpGetNumComponent(h, id, &u32); break;
            case 12: NlpGetFirstProperty(h, id, argument, &u16); break;
            case 13: NlpGetNextProperty(h, id, argument, &u16); break;
            default: NlpGetPval(h, id, &u16, &address); break;
        }
    }
}

void RawRequest(Reader& in) {
    const uint16_t choice = in.U16();
    // With bit 15 set the whole value is the function code; otherwise its low byte picks from the
    // table. Bit 14 separately chooses the segment layout for the records, so 0x4014 is entry 20,
    // NLP_FN_TOKENIZE, with segments.
    NlpRequest request = NewRequest((choice & 0x8000) != 0 ? choice : Pick(kFunctions, static_cast<uint8_t>(choice)));
    request.continuation = in.Byte() % 3;
    request.stepLimit = in.Byte() % 4;
    request.inputForm = in.Byte() % 3;
    // Only the count is read here; the records themselves come last in the step.
    const size_t records = in.Byte() % 5;
    // An odd byte is followed by a free 16-bit value, an even one by a table index, so the two
    // cases differ in length by one byte.
    request.languageId = (in.Byte() & 1) != 0 ? in.U16() : Pick(kLanguages, in.Byte());
    request.codePage = (in.Byte() & 1) != 0 ? in.U16() : Pick(kCodePages, in.Byte());
    request.hyphenPosition = in.Byte();
    request.hyphenParam = in.Byte();
    request.suggestOptions = in.U16();
    request.addWordsParam = in.Byte();
    request.saveOption1 = in.Byte();
    request.saveOption2 = in.Byte();
    request.saveOption3 = in.U16();
    request.openOption = in.Byte();
    request.abbrevCheck = in.Byte() & 1;
    request.verifySwitch = in.Byte() & 1;
    request.dictCount2 = in.Byte() % 22;
    request.proofLevel = in.Byte();
    request.analyseAlternatives = in.Byte() & 1;
    request.restrictOption = in.Byte() & 1;
    const std::string name = UserName(in.Byte());
    request.fileName = reinterpret_cast<const char*>(g_world.Keep(Exact(name.size() + 1, name)));
    const std::string second = in.Bytes(in.Byte() % 32);
    // Like record texts, this has no terminating zero; secondFormLength alone marks its end.
    request.secondForm = reinterpret_cast<const char*>(g_world.Keep(Exact(second.size(), second)));
    request.secondFormLength = static_cast<uint16_t>(second.size());
    for (uint8_t& handle : request.dicts2) handle = in.Byte() % 24;
    GiveOutput(request, in.U16(), true);
    GiveDictionaries(in, request);
    // Relies on the three tokenising codes being consecutive, as the seed writer lists them (0x101
    // to 0x103). Only these set chainId for the walk and take part in the handling of lastWords.
    const bool tokenises = request.function >= NLP_FN_TOKENIZE && request.function <= NLP_FN_TOKENIZE_FULL;
    GiveRecords(in, request, records, (choice & 0x4000) != 0, tokenises);
    Submit(request);
    if (tokenises) {
        g_world.firstToken = request.chainId;
        WalkChain();
    }
}

// Every case starts with the same five bytes; the delimiter table then reads up to 299 more and
// the code page table 256.
void OtherExports(Reader& in) {
    const uint16_t h = g_world.session;
    const uint8_t which = in.Byte();
    const uint16_t a = in.U16();
    const uint16_t b = in.U16();
    uint32_t state = a & 1;
    switch (which % 10) {
        case 0: NlpIsDelimiter(h, a, b, static_cast<uint32_t>(a) ^ b, 0, &state); break;
        case 1: NlpMixedMode(h, a & 3); break;
        case 2: {
            const std::string bytes = in.Bytes(a % 300);
            auto table = Exact(bytes.size(), bytes);
            // Passes the number of bytes obtained, so the stated size matches the block.
            NlpSetDelimTable(h, table.get(), static_cast<uint32_t>(bytes.size()));
            break;
        }
        case 3: {
            auto buffer = Exact(a % 300);
            NlpQryDelimTable(h, buffer.get(), a % 300);
            break;
        }
        case 4: {
            std::vector<uint16_t> table(256);
            for (uint16_t& entry : table) entry = in.Byte();
            NlpRegisterCodePage(h, b, table.data());
            break;
        }
        case 5: {
            const std::string paths[] = {g_world.directory, g_world.directory + ";" + g_world.directory + "/tmp",
                                         "", "no-such-dir;" + g_world.directory};
            const std::string& path = paths[a % 4];
            // An odd b passes null in place of a path, and the query after it reads the result
            // back.
            NlpSetSearchPath(h, (b & 1) != 0 ? nullptr : path.c_str());
            char* current = nullptr;
            NlpQrySearchPath(h, &current);
            break;
        }
        case 6: {
            const uint16_t size = a % 2048;
            auto out = Exact(size);
            uint32_t used = 0, count = 0;
            NlpFindDicts(h, static_cast<uint8_t>(b & 1), out.get(), size, &used, &count);
            // This export reports its used bytes through a pointer of its own and doesn't go
            // through Submit, so the same check is made here.
            if (used > size) std::abort();
            break;
        }
        case 7: {
            const std::string name = UserName(static_cast<uint8_t>(b));
            const int size = a % 300;
            auto out = Exact(static_cast<size_t>(size));
            RuxSearchPath(g_world.directory.c_str(), name.c_str(), reinterpret_cast<char*>(out.get()), size);
            break;
        }
        case 8: {
            const char* const defaults[11] = {"dic", "dic", "med", "leg", "cpt", "adb", "add", "stb", "stw", "abb", "abr"};
            const char* const odd[11] = {"x", "", "dic", "adb", "", "", "", "", "", "", ""};
            NlpSetDictDef(h, (a & 1) != 0 ? odd : defaults);
            break;
        }
        default: NlpEntry(nullptr); break;
    }
}

// Opens the compiled dictionary by its bare name and returns its handle, or 0 on failure. The
// output may lie on the stack because only its first byte is needed, right after the call.
uint8_t OpenDictionary() {
    NlpRequest request = NewRequest(NLP_FN_OPEN_DICT);
    uint8_t output[16];
    request.fileName = "en.dic";
    request.output = output;
    request.outputSize = sizeof output;
    Submit(request);
    return request.status == NLP_RC_OK ? output[0] : 0;
}

void OpenSession() {
    NlpRequest request = NewRequest(NLP_FN_OPEN_SESSION);
    Submit(request);
    // Must be stored before OpenDictionary runs, because NewRequest takes the handle from here.
    g_world.session = request.status == NLP_RC_OK ? request.handle : 0;
    g_world.dictionary = OpenDictionary();
    g_world.userHandles.clear();
    g_world.firstToken = 0;
}

void CloseSession() {
    NlpRequest request = NewRequest(NLP_FN_CLOSE_SESSION);
    // The close request goes first, while the blocks the session may still point to exist; they
    // are freed below. lastWords points into records, so it is reset along with them.
    Submit(request);
    g_world.session = 0;
    g_world.alive.clear();
    g_world.records.clear();
    g_world.lastWords = nullptr;
    g_world.lastWordCount = 0;
}

void RemoveDirectory() {
    std::error_code ignored;
    // The error_code form doesn't throw on a file system error, which matters because this also
    // runs as an exit handler.
    std::filesystem::remove_all(g_world.directory, ignored);
}

// The run's directory: the compiled dictionary, temporary copies and locks
// of this process; everything else a run made goes at its end, the
// directory itself when the process exits.
bool SetUp() {
    // The process id keeps fuzzing processes that run side by side apart. Anything left under the
    // same name is removed before use.
    g_world.directory = "/tmp/nlp-request-fuzz-" + std::to_string(getpid());
    RemoveDirectory();
    // Registered after g_world was constructed, so the handler runs before g_world is destroyed
    // and can still read the directory name.
    std::atexit(RemoveDirectory);
    std::filesystem::create_directories(g_world.directory + "/tmp");
    nlp::tools::DictRecipe recipe;
    // Holds the words the seeds ask about, among them "dog" for the misspelt "dgo", "foot" and
    // "ball" for "football", and "new" and "york" for the phrase.
    recipe.words = {{"apple", {"apples"}}, {"cat", {}},      {"dog", {}},   {"house", {}}, {"walk", {"walks", "walked"}},
                    {"Paris", {}},         {"can't", {}},    {"x-ray", {}}, {"Mr", {}},    {"new", {}},
                    {"york", {}},          {"football", {}}, {"foot", {}},  {"ball", {}}};
    if (!nlp::tools::BuildDictionary(recipe).Write(g_world.directory + "/en.dic")) return false;
    // The environment and lock directory are set before the first session opens, so temporary
    // files and dictionary searches are directed to the run's directory.
    setenv("TMPDIR", (g_world.directory + "/tmp").c_str(), 1);
    setenv("DICTPATH", g_world.directory.c_str(), 1);
    nlp::platform::SetLockDirectoryForTest((g_world.directory + "/locks").c_str());
    return true;
}

// Removes what one input left behind, so that the next starts from the same files and a finding
// can be repeated from its input alone. The three names kept are made once or still pointed to by
// the settings of SetUp.
void CleanUp() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(g_world.directory, ignored)) {
        const std::string name = entry.path().filename();
        if (name != "en.dic" && name != "tmp" && name != "locks") std::filesystem::remove_all(entry.path(), ignored);
    }
    for (const auto& entry : std::filesystem::directory_iterator(g_world.directory + "/tmp", ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static local, so the set-up runs on the first input only. If it fails, each input returns
    // at once without testing anything.
    static const bool ready = SetUp();
    if (!ready) return 0;
    // Bare names are created in the current directory: the run's, for the
    // length of one input (libFuzzer itself works in its own).
    const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Going on in the wrong directory would create files there, so a failure stops the process.
    // The open descriptor is the way back at the end.
    if (home < 0 || chdir(g_world.directory.c_str()) != 0) std::abort();
    Reader in(data, size);
    // Has to follow the chdir, as the dictionary is opened by its bare name.
    OpenSession();
    // Ends with the input or after 64 steps, which bounds the time and the memory kept alive for
    // one session.
    for (int steps = 0; !in.done() && steps < 64; ++steps) {
        switch (in.Byte() % nlp::fuzz::kStepCount) {
            case nlp::fuzz::kStepTokenise: Tokenise(in); break;
            case nlp::fuzz::kStepWord: WordOperation(in); break;
            case nlp::fuzz::kStepUser: UserDictionary(in); break;
            case nlp::fuzz::kStepAccessors: Accessors(in); break;
            case nlp::fuzz::kStepRaw: RawRequest(in); break;
            case nlp::fuzz::kStepExports: OtherExports(in); break;
            // Reopening the session within an input lets later steps meet ids and handles from the
            // closed one. The world's own lists start empty again.
            default:
                CloseSession();
                OpenSession();
                break;
        }
    }
    // The session is closed before its files are removed, and the directory is changed back last
    // because bare names belong to the run's directory until then.
    CloseSession();
    CleanUp();
    if (fchdir(home) != 0) std::abort();
    close(home);
    return 0;
}
