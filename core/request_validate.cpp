// Request validation and language selection: what every request but session
// open and close does to the session before its worker runs (NlpEntry), and
// SesSetLanguage, which derives the language's class table, post-processor,
// handler row and session buffers.
#include "base/languages.h"
#include "base/session.h"
#include "core/request.h"
#include "segment/post_processors.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/delimiters.h"
#include "tokenise/language_handlers.h"
#include "tokenise/post_process.h"

namespace nlp {

namespace {

// Languages that get the built-in language class table.
bool HasLanguageClasses(uint16_t id) {
    switch (id) {
        case 0: case 2168: case 3820: case 4365: case 4714: case 4839: case 4841: case 5942: case 5991:
        case 5992: case 5997: case 6009: case 6011: case 6153: case 6156: case 7011: case 7012: case 7013:
        case 7029: case 8914: case 9771: case 9789: case 14032: case 14034: case 14122: case 14134:
        case 14138: case 15840: case 16072: case 16077: case 17919: case 18835: case 19621:
            return true;
        default:
            return false;
    }
}

// Codes whose request selects the session language.
bool SelectsLanguage(uint16_t code) {
    return code == NLP_FN_CREATE_USER_DICT || code == NLP_FN_TOKENIZE_WORDS || code == NLP_FN_TOKENIZE_FULL ||
           code == NLP_FN_PROOF || code == NLP_FN_PROOF_EXTENDED;
}

}  // namespace

uint16_t SesSetLanguage(uint16_t handle, uint16_t languageId) {
    NlpSession* found = SesLookup(handle);
    if (found == nullptr) return NLP_RC_BAD_SESSION;
    NlpSession& session = *found;
    if (session.postProcessor != nullptr && session.languageId == languageId) {
        // A buffer whose creation failed before is tried again, so that the
        // Chinese and Japanese post-processors never run without it.
        if (LangIsChinese(languageId) && (session.segBuffers == nullptr || session.segBuffers->capacity == 0)) {
            return SesCreateSegBuffers(session);
        }
        if (languageId == NLP_LANG_JAPANESE && session.textBuffer == nullptr) return SesCreateTextBuffer(session);
        return NLP_RC_OK;
    }

    session.languageId = languageId;
    session.languageClassTable = nullptr;
    if (session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2) {
        CpActivate(session, NLP_CCSID_UCS2);  // the UCS-2 variant follows the language
    }
    session.questionMarkSymbol = kSymbolQuestionMark;
    session.postProcessor = TokPostProcess;

    uint16_t status = NLP_RC_OK;
    if (HasLanguageClasses(languageId)) {
        session.languageClassTable = ChrDefaultDelimTable()->classOf;
        if (languageId == NLP_LANG_GREEK) session.questionMarkSymbol = kSymbolSemicolon;
    } else if (LangIsChinese(languageId)) {
        status = SesCreateSegBuffers(session);
        session.postProcessor = ZhPostProcessTokens;
    } else if (languageId == NLP_LANG_JAPANESE) {
        status = SesCreateTextBuffer(session);
        session.postProcessor = JaPostProcessTokens;
    }
    session.handlerIndex = TokHandlerIndex(languageId);
    return status;
}

uint16_t ReqValidate(NlpSession& session, NlpRequest& request) {
    SesSetTokenArea(session, kTokenAreaA, request.output, request.outputSize);
    if (SelectsLanguage(request.function) || request.codePage == NLP_CCSID_UCS2) {
        uint16_t status = SesSetLanguage(session.handle, request.languageId);
        if (status != NLP_RC_OK) return status;
    }
    if (request.function == NLP_FN_CLOSE_DICT || request.function == NLP_FN_CREATE_USER_DICT) return NLP_RC_OK;
    return CpSelect(session, request.codePage);
}

}  // namespace nlp
