// HeDispatch: every operation of the Hebrew speller is one command of it
// (he_engine.h lists them). The dictionary layer's fronts (he_frame.cpp,
// HeOpen, HeClose) fill a request record and call it; the status is also the
// first field of the result record.
#include <cstring>

#include "morph/he_engine.h"
#include "morph/he_parts.h"
#include "morph/he_userlist.h"

namespace nlp {

namespace {

// Commands 3 and 4: the word through HeCheckWord, into the caller's result
// area for command 3.
uint16_t CheckCommand(HeContext& context, uint16_t command, HeRequest& request, HeResult& result) {
    size_t length = 0;
    while (length < kHeMaxWord && request.word[length] != 0) ++length;
    if (length >= kHeMaxWord) return kHeNotFound;  // 64 characters or more
    HeCommand record{request.mode, command, 0, 0};
    HeResultArea& area =
        command == kHeAnalyse && result.analyses != nullptr ? *result.analyses : context.checkAnalyses;
    area.count = 0;
    const uint16_t status = HeCheckWord(context, record, request.word, area);
    result.count = 0;
    return status;
}

}  // namespace

uint16_t HeDispatch(HeContext& context, uint16_t command, HeRequest& request, HeResult& result) {
    uint16_t status = kHeBadCommand;
    if (command == kHeLoadIndex) {
        status = HeLoadIndex(context);
    } else if (context.loaded == 0 && command >= kHeCloseIndex && command <= kHeFreeUserList) {
        // Not loaded: the result says so as well as the answer.
        result.status = kHeNotLoaded;
        return kHeNotLoaded;
    } else {
        switch (command) {
        case kHeCloseIndex:
            status = HeFreeIndex(context);
            break;
        case kHeAnalyse:
        case kHeVerify:
            status = CheckCommand(context, command, request, result);
            break;
        case kHeSuggestWords:
            status = HeSuggestCore(context, request, result);
            break;
        case kHeVerifyParts:
            status = HeVerifyParts(context, request, result);
            break;
        case kHeLoadUserList:
            status = HeLoadUserList(context, request.path, &result.count);
            break;
        case kHeAddUserWord: {
            size_t n = 0;
            while (n < kHeMaxWord && request.word[n] != 0) ++n;
            status = HeAddUserWord(context, request.slot, request.word, n, request.tag);
            break;
        }
        case kHeNoOperation:
            status = kHeFound;
            break;
        case kHeSaveUserList:
            status = HeSaveUserList(context, request.slot);
            break;
        case kHeNextUserWord:
            status = HeNextUserWord(context, request.slot, request.direction, result.word);
            break;
        case kHeFreeUserList:
            status = HeFreeUserList(context, request.slot);
            break;
        default:  // commands 7 and 8, and any outside 1 to 14
            status = kHeBadCommand;
            break;
        }
    }
    result.status = status;
    return status;
}

}  // namespace nlp
